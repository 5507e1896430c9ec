// SPDX-License-Identifier: GPL-3.0-or-later
// The window's controls as tests and benchmarks reach them, by their roles
// (controls.bandLevel[5]): found on the form by their object names, the
// design names of formcontrols.h, never through the window's members.
#pragma once

#include "app/formcontrols.h"

#include <array>
#include <string>

class Form1;
class QObject;

struct Controls : FormControls {
    // Finds every control of the form; a missing one stops the program with its name.
    explicit Controls(const Form1 &form);

    // The design name of one of these controls, such as "Text4(2)"; empty for anything else.
    std::string nameOf(const QObject *control) const;
    std::string nameOf(const LineControl *line) const;

    // The source's cross: its left, right, upper and lower stroke.
    std::array<LineControl *, 4> marker() const { return {markerLeft, markerRight, markerUp, markerDown}; }
    // The first and the second source angle.
    std::array<TextField *, 2> sourceAngles() const { return {sourceAngleA, sourceAngleB}; }
};
