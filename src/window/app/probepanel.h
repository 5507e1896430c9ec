// SPDX-License-Identifier: GPL-3.0-or-later
// The source marker on the map and the read-out under the pointer.
#pragma once

#include "probe/probe.h"

class Form1;

// The probe's inputs as the form state stands: the map on show, s and n now.
probe::ProbeInputs ProbeInputsOf(const Form1 &form);

void PlaceSourceMarker(Form1 &form);
void Timer1Tick(Form1 &form);
void GrafikMouseMove(Form1 &form, float x, float y);

// Shows the read-out's captions and the bar box, as a completed map does.
void ShowReadOut(Form1 &form);
