// The command behind the three model buttons.
#pragma once

#include "reflectance/mappixels.h"
#include "reflectance/reflectance.h"

#include <QImage>

class Form1;

void RenderMapCommand(Form1 &form, reflectance::Model model);

// What the pixel walk takes from the window: the map's size and the form
// state as it stands.
reflectance::MapInputs MapInputsOf(const Form1 &form, reflectance::Model model);

// A picture's stored image as the pixel walk writes it.
reflectance::PixelTarget PixelTargetOf(QImage &image);
