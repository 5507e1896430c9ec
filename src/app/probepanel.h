// The source marker on the map and the read-out under the pointer.
#pragma once

class Form1;

void PlaceSourceMarker(Form1 &form);
void Timer1Tick(Form1 &form);
void GrafikMouseMove(Form1 &form, float x, float y);

// Shows the read-out's captions and the bar box, as a completed map does.
void ShowReadOut(Form1 &form);
