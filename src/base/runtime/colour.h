// SPDX-License-Identifier: GPL-3.0-or-later
// Colour values as the program keeps them: a composed 24-bit value
// red + 256 * green + 65536 * blue, or one of the desktop's system colours
// (0x800000nn), which stands for whatever the desktop shows and never equals a
// composed colour.
#pragma once

#include <QColor>
#include <QPalette>

#include <cstdint>

enum class SystemColour : uint32_t {
    WindowBackground = 0x05,
    WindowText = 0x08,
    HighlightText = 0x0E,
    ButtonFace = 0x0F,
    ButtonShadow = 0x10,
    Highlight3D = 0x14,
};

class Colour {
public:
    constexpr Colour() = default;

    // Composition from whole-number components: above 255 counts as 255,
    // below 0 as 0.
    static constexpr Colour rgb(int red, int green, int blue)
    {
        return Colour(uint32_t(clampComponent(red)) | uint32_t(clampComponent(green)) << 8
                      | uint32_t(clampComponent(blue)) << 16);
    }
    static constexpr Colour fromValue(uint32_t value) { return Colour(value); }
    static constexpr Colour system(SystemColour index) { return Colour(0x80000000u | uint32_t(index)); }

    constexpr uint32_t value() const { return value_; }
    constexpr bool isSystem() const { return (value_ & 0x80000000u) != 0; }
    constexpr int red() const { return int(value_ & 0xFF); }
    constexpr int green() const { return int(value_ >> 8 & 0xFF); }
    constexpr int blue() const { return int(value_ >> 16 & 0xFF); }

    // The 0xAARRGGBB pixel of a composed colour (QImage::Format_RGB32).
    constexpr uint32_t argb() const
    {
        return 0xFF000000u | uint32_t(red()) << 16 | uint32_t(green()) << 8 | uint32_t(blue());
    }

    // What the colour shows as now; system colours resolve through the palette.
    QColor toQColor(const QPalette &palette) const;
    // The same through the application's palette.
    QColor resolved() const;

    friend constexpr bool operator==(Colour a, Colour b) { return a.value_ == b.value_; }

private:
    constexpr explicit Colour(uint32_t value) : value_(value) {}
    static constexpr int clampComponent(int c) { return c > 255 ? 255 : (c < 0 ? 0 : c); }

    uint32_t value_ = 0;
};

namespace colours {
inline constexpr Colour White = Colour::rgb(255, 255, 255);
inline constexpr Colour Black = Colour::rgb(0, 0, 0);
inline constexpr Colour Red = Colour::rgb(255, 0, 0);
inline constexpr Colour Pink = Colour::rgb(255, 200, 200);
inline constexpr Colour WindowBackground = Colour::system(SystemColour::WindowBackground);
inline constexpr Colour WindowText = Colour::system(SystemColour::WindowText);
inline constexpr Colour ButtonFace = Colour::system(SystemColour::ButtonFace);
} // namespace colours
