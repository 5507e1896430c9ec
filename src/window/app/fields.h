// SPDX-License-Identifier: GPL-3.0-or-later
// Live checks of the parameter fields while the user types.
#pragma once

#include <QString>

class Form1;
class TextField;

// The characters a number field may hold.
enum class NumberCharacters {
    Signed,   // ',', '-', '.', the digits
    Unsigned, // ',', '.', the digits: no minus sign
};

// Colours the field's text red at the first character outside the set and
// returns false; otherwise sets the window-text colour (unless told not to)
// and returns true.
bool CheckNumberCharacters(TextField &field, NumberCharacters allowed, bool colourOnSuccess = true);

void Text1Change(Form1 &form);
void Text2Change(Form1 &form);
void Text5Change(Form1 &form);
void Text6Change(Form1 &form);
void Text7Change(Form1 &form);

// Gives the source, level and tolerance fields their white background back.
void ClearFieldTints(Form1 &form);
