// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/colour.h"

#include <QGuiApplication>

QColor Colour::toQColor(const QPalette &palette) const
{
    if (!isSystem())
        return QColor(red(), green(), blue());
    switch (SystemColour(value_ & 0xFFu)) {
    case SystemColour::WindowBackground:
        return palette.color(QPalette::Base);
    case SystemColour::WindowText:
        return palette.color(QPalette::Text);
    case SystemColour::HighlightText:
        return palette.color(QPalette::HighlightedText);
    case SystemColour::ButtonFace:
        return palette.color(QPalette::Button);
    case SystemColour::ButtonShadow:
        return palette.color(QPalette::Dark);
    case SystemColour::Highlight3D:
        return palette.color(QPalette::Light);
    }
    return palette.color(QPalette::Text);
}

QColor Colour::resolved() const { return toQColor(QGuiApplication::palette()); }
