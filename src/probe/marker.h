// The blinking cross at the source's gradient.
#pragma once

class Form1;

void PlaceSourceMarker(Form1 &form);
void Timer1Tick(Form1 &form);
