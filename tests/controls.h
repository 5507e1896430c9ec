// SPDX-License-Identifier: GPL-3.0-or-later
// The window's controls as tests and benchmarks reach them: found on the form
// by their design names, never through the window's members.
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
};
