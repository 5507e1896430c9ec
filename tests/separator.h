// SPDX-License-Identifier: GPL-3.0-or-later
// Sets the decimal separator for the life of the object.
#pragma once

#include "runtime/runtime.h"

class DecimalSeparator {
public:
    explicit DecimalSeparator(QChar separator) : previous_(rt::decimalSeparator()) { rt::setDecimalSeparator(separator); }
    ~DecimalSeparator() { rt::setDecimalSeparator(previous_); }

private:
    QChar previous_;
};
