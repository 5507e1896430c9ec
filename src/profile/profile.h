// The brightness section in the side panel, for a source in the viewer's
// direction, over gradient or angle space.
#pragma once

class Form1;

// Redraws Picture1 from the form state. An arithmetic failure stops the
// drawing at that column and raises rt::RuntimeError to the caller.
void ПрорисовкаПрофиля(Form1 &form);

void Option1Click(Form1 &form);
void Option2Click(Form1 &form);
