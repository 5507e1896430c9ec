// SPDX-License-Identifier: GPL-3.0-or-later
// The colour of a shaded position as a pixel, fast for the common one.
#pragma once

#include "reflectance/mappoint.h"

#include <cstdint>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace reflectance {

// The brightness at a position of cos i = c, as ShadeAt gives it for a map
// pixel, from a cos e computed beforehand; 0 in self-shadow.
template <Model M>
inline double LitBrightnessOf(const Lighting &light, double c, double cosE)
{
    if constexpr (M == ModelMatte) {
        // The matte map does not use i: it is taken only where taking it fails.
        if (IncidenceAngleMayFail(c)) [[unlikely]]
            IncidenceAngleOf(c);
        return c > 0.0 ? MatteBrightness(c) : 0.0;
    } else {
        const double i = IncidenceAngleOf(c);
        return c > 0.0 ? BrightnessOf<M>(light, c, i, cosE, Evaluation::MapPixel) : 0.0;
    }
}

// The map's colour rules as pixels, with a short way for the common pixel:
// lit, off the axes, and of a grey level that no brightness in a band rounds
// to. Every other pixel is coloured by MapColourOf itself.
class PixelColouring {
public:
    explicit PixelColouring(const Bands &bands) : bands_(bands)
    {
        for (int v = 0; v <= 255; ++v) {
            // A brightness whose level rounds to v lies within half a level of
            // it, give or take the float rounding of the level, far less than
            // the margin taken here.
            const double low = (v - 0.5 - 1e-4) / 255.0, high = (v + 0.5 + 1e-4) / 255.0;
            bool nearBand = false;
            for (int k = 0; k < BandCount; ++k)
                nearBand |= !(bands.high[k] < low || bands.low[k] > high);
            plainGrey_[v] = nearBand ? 0 : Colour::rgb(v, v, v).argb();
        }
    }

    uint32_t pixel(float centredX, float centredY, double cosIncidence, double brightness, bool axis) const
    {
        if (!(cosIncidence > 0.0))
            return ShadowColour(cosIncidence, axis).argb();
        if (!axis) {
            const float level = float(brightness * 255.0);
            if ((level >= 0.0f) & (level < 255.5f)) [[likely]] {
                if (const uint32_t grey = plainGrey_[nearest(level)])
                    return grey;
                // Near a band: LitColour's own steps, which cannot fail
                // for a level in this range.
                return BandGrey(level, BandOf(brightness, bands_)).argb();
            }
        }
        return byTheRules(centredX, centredY, cosIncidence, brightness);
    }

private:
    // Half to even, as rt::roundHalfEven; level lies within 0 .. 255.5.
    static int nearest(float level)
    {
#if defined(__SSE2__)
        return _mm_cvtss_si32(_mm_set_ss(level));
#else
        return int(rt::roundHalfEven(level));
#endif
    }

    [[gnu::noinline]] uint32_t byTheRules(float centredX, float centredY, double cosIncidence, double brightness) const
    {
        MapPosition at;
        at.centredX = centredX;
        at.centredY = centredY;
        Shading shading;
        shading.cosIncidence = cosIncidence;
        shading.brightness = brightness;
        return MapColourOf(shading, at, bands_).argb();
    }

    Bands bands_;
    uint32_t plainGrey_[256]; // 0 where a band may be near
};

} // namespace reflectance
