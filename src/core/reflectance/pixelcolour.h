// SPDX-License-Identifier: GPL-3.0-or-later
// The colour of one map pixel: grey by brightness, seven tinted bands, the
// axes, the self-shadowed zone and its boundary.
#pragma once

#include "runtime/colour.h"
#include "runtime/runtime.h"

#include <array>
#include <cstdint>

namespace reflectance {

inline constexpr int BandCount = 7;

// Band k holds the brightness in [low[k], high[k]], both bounds in 64 bits
// from the 32-bit level and tolerance.
struct Bands {
    std::array<double, BandCount> low{};
    std::array<double, BandCount> high{};

    static Bands from(const std::array<float, BandCount> &levels, const std::array<float, BandCount> &tolerances)
    {
        Bands bands;
        for (int k = 0; k < BandCount; ++k) {
            bands.low[k] = double(levels[k]) - double(tolerances[k]);
            bands.high[k] = double(levels[k]) + double(tolerances[k]);
        }
        return bands;
    }
};

// Offsets added to the grey level for each band's tint (red, green, blue).
inline constexpr std::array<std::array<int, 3>, BandCount> BandTint{{
    {40, 0, 0},   // red
    {40, 20, 0},  // orange
    {37, 40, 0},  // yellow
    {0, 40, 0},   // green
    {0, 30, 40},  // light blue
    {0, 0, 40},   // blue
    {25, 0, 40},  // violet
}};

inline constexpr Colour ShadowBoundary = Colour::rgb(220, 10, 220);
inline constexpr Colour ShadowAxis = Colour::rgb(0, 0, 0);
inline constexpr Colour ShadowZone = Colour::rgb(80, 0, 60);

// One pixel wide: column and row whose offset is 0.5 from the centre
// (docs/design-rules.md).
inline bool onAxis(float centredX, float centredY)
{
    return (-0.5f < centredX && centredX <= 0.5f) || (-0.5f < centredY && centredY <= 0.5f);
}

inline Colour greyComponents(double red, double green, double blue)
{
    return Colour::rgb(rt::toInt16(red), rt::toInt16(green), rt::toInt16(blue));
}

// The first band whose range holds the brightness; BandCount for none.
inline int BandOf(double brightness, const Bands &bands)
{
    for (int k = 0; k < BandCount; ++k) {
        if (bands.low[k] <= brightness && brightness <= bands.high[k])
            return k;
    }
    return BandCount;
}

// Grey level g off the axes, with the tint of band k (none for BandCount).
inline Colour BandGrey(double g, int band)
{
    if (band == BandCount)
        return greyComponents(g, g, g);
    const auto &tint = BandTint[std::size_t(band)];
    return greyComponents(g + tint[0], g + tint[1], g + tint[2]);
}

// A lit pixel (cos i > 0), on an axis or not.
inline Colour LitColour(double brightness, float grayLevel, bool axis, const Bands &bands)
{
    const double g = grayLevel;
    if (axis) {
        const double axisGrey = 0.4 * g + 76.5;
        return greyComponents(axisGrey, axisGrey, axisGrey);
    }
    return BandGrey(g, BandOf(brightness, bands));
}

inline Colour LitColour(double brightness, float grayLevel, float centredX, float centredY, const Bands &bands)
{
    return LitColour(brightness, grayLevel, onAxis(centredX, centredY), bands);
}

// A self-shadowed pixel (cos i <= 0), on an axis or not.
inline Colour ShadowColour(double cosIncidence, bool axis)
{
    if (cosIncidence > -0.002)
        return ShadowBoundary;
    return axis ? ShadowAxis : ShadowZone;
}

inline Colour ShadowColour(double cosIncidence, float centredX, float centredY)
{
    return ShadowColour(cosIncidence, onAxis(centredX, centredY));
}

} // namespace reflectance
