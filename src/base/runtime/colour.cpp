// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/colour.h"

#include <QGuiApplication>

namespace {

// The palette role that stands for each system colour.
QPalette::ColorRole roleOf(SystemColour colour)
{
    switch (colour) {
    case SystemColour::WindowBackground: return QPalette::Base;
    case SystemColour::WindowText: return QPalette::Text;
    case SystemColour::HighlightText: return QPalette::HighlightedText;
    case SystemColour::ButtonFace: return QPalette::Button;
    case SystemColour::ButtonShadow: return QPalette::Dark;
    case SystemColour::Highlight3D: return QPalette::Light;
    }
    // Reached for a value outside the enumerators, which the cast from a raw low byte in toQColor
    // can produce.
    return QPalette::Text;
}

} // namespace

QColor Colour::toQColor(const QPalette &palette) const
{
    if (!isSystem())
        return QColor(red(), green(), blue());
    // The low byte gives back the index: 0x8000000F becomes 0x0F, ButtonFace, and so the palette's
    // Button role.
    return palette.color(roleOf(SystemColour(value_ & 0xFFu)));
}

// The palette is read at each call, so a result kept by a caller does not follow a later palette
// change.
QColor Colour::resolved() const { return toQColor(QGuiApplication::palette()); }
