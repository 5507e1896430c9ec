// SPDX-License-Identifier: GPL-3.0-or-later
// The window's pointer shapes, by their codes.
#pragma once

enum class MousePointer : int {
    Default = 0,
    Hourglass = 11,
};
