// SPDX-License-Identifier: GPL-3.0-or-later
// Live checks of the parameter fields while the user types.
#pragma once

#include "app/formstate.h"

#include <QObject>
#include <QString>

#include <array>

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

// The parameter fields: their live checks while the user types, and the
// values s, n and the scale stored from them as they change.
class ParameterFields : public QObject {
    Q_OBJECT
public:
    struct Fields {
        TextField *first, *second;    // the source angles
        TextField *share, *sharpness; // s and n
        TextField *scale;             // points per degree
        std::array<TextField *, 7> levels, tolerances;
    };
    ParameterFields(FormState &state, const Fields &fields, QObject *parent);

    // Gives the source, level and tolerance fields their white background back.
    void clearTints();

signals:
    // s or n was stored from its field: the profile is to be drawn again.
    void profileInputsChanged();

private:
    void onSourceAngleAChanged();
    void onSourceAngleBChanged();
    void onSpecularShareChanged();
    void onPeakSharpnessChanged();
    void onScaleChanged();

    FormState &state_;
    Fields f_;
};
