// SPDX-License-Identifier: GPL-3.0-or-later
// What the map shows at one position, step by step: pixel offsets, their
// gradient, cos i, the model's brightness and the colour. Every computation
// that needs one point asks here; the map renderer does the same for all of
// them at once and is checked against these functions.
#pragma once

#include "reflectance/models.h"
#include "reflectance/pixelcolour.h"
#include "reflectance/reflectance.h"

#include <QPointF>

#include <array>
#include <cmath>

namespace reflectance {

// The window's map is a square of this many pixels a side.
inline constexpr int MapSide = 297;

// A position of the map: its offsets from the centre in pixels and the
// gradient it stands for (q downward), each a float.
struct MapPosition {
    float centredX = 0, centredY = 0;
    float pointP = 0, pointQ = 0;
};

// Position (x, y) of a surface width x height at mapScale pixels per unit of
// gradient; raises at the first step that fails.
inline MapPosition PositionAt(double x, double y, float width, float height, float mapScale)
{
    MapPosition at;
    at.centredX = rt::storeFloat(x - double(width) / 2.0);
    at.centredY = rt::storeFloat(y - double(height) / 2.0);
    at.pointP = rt::storeFloat(rt::checkedDivide(at.centredX, mapScale));
    at.pointQ = rt::storeFloat(rt::checkedDivide(at.centredY, mapScale));
    return at;
}

// The unrounded position (x, y) where gradient (p, q) stands on a map of
// width x height at mapScale, q downward as in the map's frame.
inline QPointF MapPointOf(double p, double q, double mapScale, double width, double height)
{
    return {p * mapScale + width / 2.0, q * mapScale + height / 2.0};
}

// An orientation where no map position stands for it, as ShadeAt takes it:
// its gradient also as the offsets, at scale 1, so that e = arctan(sqrt(p^2 + q^2)).
inline MapPosition OrientationAt(float p, float q) { return {p, q, p, q}; }

// Where the brightness is wanted. The map evaluates the model only where the
// point is lit and hands the matte model cos i itself; the probe evaluates it
// everywhere and hands every model the cosine of the incidence angle.
enum class Evaluation { MapPixel, Probe };

// The model's brightness at a point of cos i = c, incidence angle i and the
// cosine of its emission angle.
template <Model M>
inline double BrightnessOf(const Lighting &light, double c, double i, double cosE, Evaluation how)
{
    constexpr auto brightness = EntryOf(M).brightness;
    return brightness(light, EntryOf(M).takesIncidenceAngle || how == Evaluation::Probe ? std::cos(i) : c, cosE);
}

struct Shading {
    double cosIncidence = 0;
    double incidence = 0;
    double emission = 0;   // 0 where it is not needed
    double brightness = 0; // 0 where the model is not evaluated
    bool lit() const { return cosIncidence > 0.0; }
};

// The photometric values of a position under the light, in the order the
// steps are taken: e (where needed), cos i, i, the brightness.
inline Shading ShadeAt(const Lighting &light, const MapPosition &at, float mapScale, Evaluation how)
{
    return ForModel(light.model, [&](auto model) {
        constexpr Model M = decltype(model)::value;
        constexpr bool needsEmission = EntryOf(M).needsEmission;
        Shading s;
        if (needsEmission || how == Evaluation::Probe)
            s.emission = EmissionAngleOf(at.centredX, at.centredY, mapScale);
        s.cosIncidence =
            CosIncidenceOf(at.pointP, at.pointQ, light.sourceP, light.sourceQ, light.normalZ, light.sourceZ);
        s.incidence = IncidenceAngleOf(s.cosIncidence);
        if (s.lit() || how == Evaluation::Probe)
            s.brightness = BrightnessOf<M>(light, s.cosIncidence, s.incidence,
                                           needsEmission ? std::cos(s.emission) : 1.0, how);
        return s;
    });
}

// The colour of a shaded position, on an axis or not: lit, or in self-shadow.
inline Colour MapColourOf(const Shading &s, bool axis, const Bands &bands)
{
    if (s.lit())
        return LitColour(s.brightness, rt::storeFloat(s.brightness * 255.0), axis, bands);
    return ShadowColour(s.cosIncidence, axis);
}

inline Colour MapColourOf(const Shading &s, const MapPosition &at, const Bands &bands)
{
    return MapColourOf(s, onAxis(at.centredX, at.centredY), bands);
}

// The colour of orientation (p, q) itself, its emission angle from that
// gradient: the one-point rule of a picture with no map position behind its
// pixels, such as the sphere.
inline Colour OrientationColourOf(const Lighting &light, const Bands &bands, float p, float q, bool axis)
{
    return MapColourOf(ShadeAt(light, OrientationAt(p, q), 1.0f, Evaluation::MapPixel), axis, bands);
}

// Everything a map is drawn from.
struct MapInputs {
    Model model = ModelMatte;
    float width = MapSide; // the surface's size as it reports it
    float height = MapSide;
    float mapScale = 50;
    double sourceP = 0; // the source gradient in the map's frame (q downward)
    double sourceQ = 0;
    float specularFraction = 0.5f;
    float peakSharpness = 16;
    std::array<float, BandCount> levels{};
    std::array<float, BandCount> tolerances{};
    int threads = 0; // for the renderer: rows spread over this many threads; 0: as many as pay (ThreadsFor)

    Lighting lighting() const { return Lighting::of(model, sourceP, sourceQ, specularFraction, peakSharpness); }
    Bands bands() const { return Bands::from(levels, tolerances); }
};

// What the map of these inputs shows at pixel (x, y); raises where the map's
// arithmetic fails there.
inline Colour MapPixelAt(const MapInputs &in, int x, int y)
{
    const MapPosition at = PositionAt(x, y, in.width, in.height, in.mapScale);
    return MapColourOf(ShadeAt(in.lighting(), at, in.mapScale, Evaluation::MapPixel), at, in.bands());
}

} // namespace reflectance
