// The read-out under the pointer.
#pragma once

class Form1;

void GrafikMouseMove(Form1 &form, float x, float y);
