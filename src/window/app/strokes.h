// SPDX-License-Identifier: GPL-3.0-or-later
// The strokes of a cross drawn over a picture box, placed from the end
// points the probe works out.
#pragma once

#include "probe/marker.h"
#include "ui/controls.h"

#include <array>

inline void PlaceStrokes(const std::array<LineControl *, 4> &lines, const std::array<probe::StrokeEnds, 4> &ends)
{
    for (std::size_t k = 0; k < lines.size(); ++k) {
        lines[k]->setX1(ends[k].x1);
        lines[k]->setX2(ends[k].x2);
        lines[k]->setY1(ends[k].y1);
        lines[k]->setY2(ends[k].y2);
    }
}
