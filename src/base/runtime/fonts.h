// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>

// Fonts of the window; where a face is missing a sans with Cyrillic stands in.
namespace fonts {
QFont regular();        // the window's own font, 8 points
QFont bold10();         // the source line
QFont italic11();       // the axis letters
QFont sigma14();        // the Greek sigma of the read-out
} // namespace fonts
