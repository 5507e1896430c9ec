// SPDX-License-Identifier: GPL-3.0-or-later
// The colour of a shaded position as a pixel, fast for the common one.
#pragma once

#include "reflectance/mappoint.h"

#include <cmath>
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
    if constexpr (!EntryOf(M).takesIncidenceAngle) {
        // A model handed cos i itself does not use i: it is taken only where taking it fails.
        if (IncidenceAngleMayFail(c)) [[unlikely]]
            IncidenceAngleOf(c);
        constexpr auto brightness = EntryOf(M).brightness;
        return c > 0.0 ? brightness(light, c, cosE) : 0.0;
    } else {
        const double i = IncidenceAngleOf(c);
        return c > 0.0 ? BrightnessOf<M>(light, c, i, cosE, Evaluation::MapPixel) : 0.0;
    }
}

// The bounds of the brightness that LitBrightnessOf gives at a lit point
// where taking the incidence angle cannot fail; a model that has none gives
// empty bounds.
template <Model M>
inline BrightnessBounds LitBrightnessBoundsOf(const Lighting &light, double c, double cosE)
{
    constexpr auto bounds = EntryOf(M).bounds;
    if constexpr (EntryOf(M).hasBounds)
        return bounds(light, c, cosE);
    else
        return {};
}

// The map's colour rules as pixels, with a short way for the common pixel:
// lit, off the axes, and of a grey level that no brightness in a band rounds
// to. Every other pixel is coloured by MapColourOf itself.
class PixelColouring {
public:
    explicit PixelColouring(const Bands &bands) : bands_(bands)
    {
        for (int v = 0; v <= 255; ++v)
            plainGrey_[v] = Colour::rgb(v, v, v).argb();
        // A brightness whose level rounds to v lies within half a level of
        // it, give or take the float rounding of the level, far less than the
        // margin taken here.
        for (int k = 0; k < BandCount; ++k) {
            double from = bands.low[k] * 255.0 - 1.0, to = bands.high[k] * 255.0 + 1.0;
            if (std::isnan(from) || std::isnan(to))
                from = 0, to = 255;
            const int first = from <= 0.0 ? 0 : from >= 256.0 ? 256 : int(std::floor(from));
            const int last = to >= 255.0 ? 255 : to < 0.0 ? -1 : int(std::ceil(to));
            for (int v = first; v <= last; ++v) {
                plainGrey_[v] = 0;
                bandsNear_[v] |= uint8_t(1u << k);
            }
        }
    }

    uint32_t pixel(double cosIncidence, double brightness, bool axis) const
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
        return byTheRules(cosIncidence, brightness, axis);
    }

    // The grey of level v where no band is near it, else 0.
    uint32_t plainGrey(int v) const { return plainGrey_[v]; }
    // The bands near level v, bit k for band k: the only ones that can hold
    // a brightness of that level.
    uint8_t bandsNear(int v) const { return bandsNear_[v]; }

    // The same for a position given by its offsets, axis being onAxis of them.
    uint32_t pixel(float, float, double cosIncidence, double brightness, bool axis) const
    {
        return pixel(cosIncidence, brightness, axis);
    }

    // The pixel of a position of cos i = c, as pixel() colours the
    // brightness LitBrightnessOf<M> gives there. Where the brightness's
    // bounds decide the colour, the incidence angle is never taken.
    template <Model M>
    uint32_t shaded(const Lighting &light, double c, double cosE, bool axis) const
    {
        if constexpr (EntryOf(M).hasBounds) {
            if (c > 0.0 && !axis && !IncidenceAngleMayFail(c)) {
                if (const uint32_t decided = within(LitBrightnessBoundsOf<M>(light, c, cosE)))
                    return decided;
            }
        }
        return pixel(c, LitBrightnessOf<M>(light, c, cosE), axis);
    }

    // The colour of a lit pixel off the axes whose brightness lies within
    // the bounds, where every brightness there gives the same one; else 0.
    uint32_t within(const BrightnessBounds &b) const
    {
        if (!b.known())
            return 0;
        const float low = float(b.low * 255.0), high = float(b.high * 255.0);
        if (!((low >= 0.0f) & (high < 255.5f)))
            return 0;
        // Strictly within half a level, so that no tinted component can
        // round the other way.
        const int v = nearest(low);
        if (!((low > float(v) - 0.5f) & (high < float(v) + 0.5f)))
            return 0;
        if (const uint32_t grey = plainGrey_[v])
            return grey;
        int band = BandCount;
        for (int k = 0; k < BandCount; ++k) {
            if (b.high < bands_.low[k] || b.low > bands_.high[k])
                continue;
            if (!(bands_.low[k] <= b.low && b.high <= bands_.high[k]))
                return 0;
            band = k;
            break;
        }
        return BandGrey(v, band).argb();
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

    [[gnu::noinline]] uint32_t byTheRules(double cosIncidence, double brightness, bool axis) const
    {
        Shading shading;
        shading.cosIncidence = cosIncidence;
        shading.brightness = brightness;
        return MapColourOf(shading, axis, bands_).argb();
    }

    Bands bands_;
    uint32_t plainGrey_[256]; // 0 where a band may be near
    uint8_t bandsNear_[256] = {};
    static_assert(BandCount <= 8);
};

} // namespace reflectance
