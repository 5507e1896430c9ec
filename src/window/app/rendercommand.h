// SPDX-License-Identifier: GPL-3.0-or-later
// The command behind the three model buttons.
#pragma once

#include "reflectance/mappoint.h"

#include <QString>

class Form1;

// Whether the render shows the wait pointer: the button's render does, a step
// of the source by pointer or keys, taken at pointer speed, does not.
enum class WaitPointer { Shown, NotShown };

// Returns whether the map was completed; a failure has shown its message.
bool RenderMapCommand(Form1 &form, reflectance::Model model, WaitPointer wait = WaitPointer::Shown);

// What the map renderer takes from the window: the map's size and the form
// state as it stands.
reflectance::MapInputs MapInputsOf(const Form1 &form, reflectance::Model model);

