// SPDX-License-Identifier: GPL-3.0-or-later
// The profile panel: Picture1, its two options and the angle captions.
#pragma once

#include "reflectance/reflectance.h"

class Form1;

// Redraws Picture1 from the form state. An arithmetic failure stops the
// drawing at that column and raises rt::RuntimeError to the caller.
void ПрорисовкаПрофиля(Form1 &form);

void Option1Click(Form1 &form);
void Option2Click(Form1 &form);

// Shows the panel as a map of this model wants it: hidden with its options
// disabled for the rocky surface, shown otherwise.
void ShowProfilePanelFor(Form1 &form, reflectance::Model model);
