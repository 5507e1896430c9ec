// The command behind the three model buttons.
#pragma once

#include "reflectance/reflectance.h"

class Form1;

void RenderMapCommand(Form1 &form, reflectance::Model model);
