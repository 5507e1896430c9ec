// SPDX-License-Identifier: GPL-3.0-or-later
// Reference values worked out independently of the program: cos i from the vectors
// of normal and source in long double, cos e and cos g as inverse norms, the
// three models from their formulas and a map pixel's colour from the colouring
// rules. Only the float stores the program must make are copied: the pixel
// offsets, the gradient of a pixel and the grey level.
#pragma once

#include "common.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace oracle {

using LD = long double;

enum class Surface { Matte, Glossy, Rocky };

inline constexpr int BandCount = 7;

// Added to the grey level of a pixel in band k (red, green, blue).
inline constexpr int BandTint[BandCount][3] = {
    {40, 0, 0}, {40, 20, 0}, {37, 40, 0}, {0, 40, 0}, {0, 30, 40}, {0, 0, 40}, {25, 0, 40},
};

inline constexpr Rgb ShadowBoundary{220, 10, 220};
inline constexpr Rgb ShadowAxis{0, 0, 0};
inline constexpr Rgb ShadowZone{80, 0, 60};

// --- geometry and the models ---------------------------------------------------

inline LD cosIncidence(LD p, LD q, LD ps, LD qs, LD zn = 1, LD zs = 1)
{
    return (p * ps + q * qs + zn * zs) / (std::sqrt(p * p + q * q + zn * zn) * std::sqrt(ps * ps + qs * qs + zs * zs));
}

inline LD inverseNorm(LD p, LD q) { return 1 / std::sqrt(1 + p * p + q * q); }

inline LD matte(LD cosI) { return std::min<LD>(cosI, 1); }

// The peak's base 2 cos i cos e - cos g.
inline LD glossyBase(LD cosI, LD cosE, LD cosG) { return 2 * cosI * cosE - cosG; }

inline LD glossy(LD cosI, LD cosE, LD cosG, LD s, LD n)
{
    const LD base = glossyBase(cosI, cosE, cosG);
    LD peak = 0;
    if (base >= 0 && n + 1 != 0) // with n = -1 the peak is times 0, whatever the power
        peak = std::pow(base, n) * s * (n + 1) / 2;
    return std::min<LD>(peak + (1 - s) * cosI, 1);
}

inline LD rocky(LD cosI, LD cosE)
{
    const LD phi = cosI / cosE;
    return phi > 1 ? 1 / phi : phi;
}

// --- a map ------------------------------------------------------------------------

// What a map is drawn from.
struct Scene {
    Surface surface = Surface::Matte;
    int width = 297, height = 297;
    float scale = 50;
    LD ps = 0, qs = 0; // the source gradient, q downward
    float s = 0.5f, n = 16;
    std::array<float, BandCount> levels{0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.4f, 0.3f};
    std::array<float, BandCount> tolerances{0.005f, 0.005f, 0.005f, 0.005f, 0.005f, 0.005f, 0.005f};
};

// One position of the map.
struct Point {
    float cx, cy; // offsets from the centre, as floats
    bool axis;    // the column and the row whose offset is 0.5
    LD cosI, cosE, cosG;
    LD cosISize; // the size of the terms of cos i over the norms: how far its rounding reaches
    LD base;     // of the glossy peak
    LD phi;  // meaningful where cos i > 0
};

inline bool onAxis(float cx, float cy) { return (cx > -0.5f && cx <= 0.5f) || (cy > -0.5f && cy <= 0.5f); }

// The values of orientation (p, q) drawn at offsets (cx, cy), with its cos e.
inline Point shade(const Scene &sc, float cx, float cy, LD p, LD q, LD cosE)
{
    Point pt;
    pt.cx = cx;
    pt.cy = cy;
    pt.axis = onAxis(pt.cx, pt.cy);
    pt.cosI = cosIncidence(p, q, sc.ps, sc.qs);
    pt.cosISize = (std::fabs(p * sc.ps) + std::fabs(q * sc.qs) + 1) / (std::sqrt(1 + p * p + q * q) * std::sqrt(1 + sc.ps * sc.ps + sc.qs * sc.qs));
    pt.cosE = cosE;
    pt.cosG = inverseNorm(sc.ps, sc.qs);
    pt.base = glossyBase(pt.cosI, pt.cosE, pt.cosG);
    switch (sc.surface) {
    case Surface::Glossy: pt.phi = glossy(pt.cosI, pt.cosE, pt.cosG, sc.s, sc.n); break;
    case Surface::Rocky: pt.phi = rocky(pt.cosI, pt.cosE); break;
    case Surface::Matte: pt.phi = matte(pt.cosI); break;
    }
    return pt;
}

inline Point pointAt(const Scene &sc, int x, int y)
{
    const float cx = float(LD(x) - LD(sc.width) / 2), cy = float(LD(y) - LD(sc.height) / 2);
    const LD p = float(LD(cx) / sc.scale), q = float(LD(cy) / sc.scale);
    return shade(sc, cx, cy, p, q, inverseNorm(LD(cx) / sc.scale, LD(cy) / sc.scale));
}

// --- the sphere -------------------------------------------------------------------

// Pixel (x, y) of a sphere of the given radius drawn on the scene's width:
// on it where u^2 + v^2 < R^2, with the outward normal's gradient (u, v) / z.
struct SphereSpot {
    float u, v;
    bool inside;
    LD p, q; // stored as floats, as the program stores them
};

inline SphereSpot sphereSpotAt(const Scene &sc, LD radius, LD x, LD y)
{
    SphereSpot at{float(x - LD(sc.width) / 2), float(y - LD(sc.width) / 2), false, 0, 0};
    const LD u = at.u, v = at.v;
    at.inside = u * u + v * v < radius * radius;
    if (at.inside) {
        const LD z = std::sqrt(radius * radius - u * u - v * v);
        at.p = float(u / z);
        at.q = float(v / z);
    }
    return at;
}

// Where orientation (p, q) lies on the sphere, as a pixel position.
inline std::array<LD, 2> spherePositionOf(const Scene &sc, LD radius, LD p, LD q)
{
    const LD k = radius / std::sqrt(1 + p * p + q * q);
    return {p * k + LD(sc.width) / 2, q * k + LD(sc.width) / 2};
}

inline Point spherePointAt(const Scene &sc, LD radius, int x, int y)
{
    const SphereSpot at = sphereSpotAt(sc, radius, x, y);
    return shade(sc, at.u, at.v, at.p, at.q, inverseNorm(at.p, at.q));
}

// --- the colouring rules ----------------------------------------------------------

// A colour component: to the nearest, halves to even, shown within 0 .. 255.
inline int component(LD v) { return int(std::clamp<LD>(std::nearbyint(v), 0, 255)); }

inline Rgb grey(LD v) { return {component(v), component(v), component(v)}; }

// The grey level of a brightness, stored as a float.
inline LD greyLevel(LD phi) { return float(phi * 255); }

inline LD axisGrey(LD g) { return 0.4L * g + 76.5L; }

inline Rgb tinted(LD g, int band)
{
    const int *t = BandTint[band];
    return {component(g + t[0]), component(g + t[1]), component(g + t[2])};
}

// The first band whose level +- tolerance holds phi, or -1.
inline int bandOf(const Scene &sc, LD phi)
{
    for (int k = 0; k < BandCount; ++k) {
        const LD low = LD(sc.levels[k]) - sc.tolerances[k], high = LD(sc.levels[k]) + sc.tolerances[k];
        if (low <= phi && phi <= high)
            return k;
    }
    return -1;
}

inline Rgb shadowColour(LD cosI, bool axis)
{
    if (cosI > -0.002L)
        return ShadowBoundary;
    return axis ? ShadowAxis : ShadowZone;
}

inline Rgb litColour(const Scene &sc, LD phi, bool axis)
{
    const LD g = greyLevel(phi);
    if (axis)
        return grey(axisGrey(g));
    const int band = bandOf(sc, phi);
    return band < 0 ? grey(g) : tinted(g, band);
}

inline Rgb colourOf(const Scene &sc, bool axis, LD cosI, LD phi)
{
    return cosI > 0 ? litColour(sc, phi, axis) : shadowColour(cosI, axis);
}

// The colour of a point, or nothing where a nudge far beyond the rounding
// of the program's 64-bit arithmetic, and far below anything else, would
// change it (a band's end, the shadow's edge, a half in a component).
inline std::optional<Rgb> stableColour(const Scene &sc, const Point &pt)
{
    const Rgb centre = colourOf(sc, pt.axis, pt.cosI, pt.phi);
    constexpr LD Nudge = 1e-11L;
    const LD nc = Nudge * pt.cosISize, nphi = Nudge * (std::fabs(pt.phi) + pt.cosISize);
    for (LD dc : {-nc, nc})
        for (LD dphi : {-nphi, nphi})
            if (!(colourOf(sc, pt.axis, pt.cosI + dc, pt.phi + dphi) == centre))
                return std::nullopt;
    return centre;
}

inline std::optional<Rgb> expectedPixel(const Scene &sc, int x, int y) { return stableColour(sc, pointAt(sc, x, y)); }

// The same for pixel (x, y) of the sphere; background outside its disc.
inline std::optional<Rgb> expectedSpherePixel(const Scene &sc, LD radius, int x, int y, Rgb background)
{
    if (!sphereSpotAt(sc, radius, x, y).inside)
        return background;
    return stableColour(sc, spherePointAt(sc, radius, x, y));
}

} // namespace oracle
