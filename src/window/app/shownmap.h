// SPDX-License-Identifier: GPL-3.0-or-later
// The last completed map, as the render command keeps it for every window
// that shows or saves it.
#pragma once

#include "figures/mapfigure.h"

#include <QString>

#include <array>
#include <functional>

struct ShownMap {
    figures::MapFigure figure;
    QString stem; // its file name: velinora-glossy-30-20
    std::array<float, 2> sourceDegrees{}; // the source's angles as the fields gave them
};

// The map on show as its keeper gives it; none before the first completed map.
using MapOnShow = std::function<const ShownMap *()>;
