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

inline Point pointAt(const Scene &sc, int x, int y)
{
    Point pt;
    pt.cx = float(LD(x) - LD(sc.width) / 2);
    pt.cy = float(LD(y) - LD(sc.height) / 2);
    pt.axis = onAxis(pt.cx, pt.cy);
    const LD p = float(LD(pt.cx) / sc.scale), q = float(LD(pt.cy) / sc.scale);
    pt.cosI = cosIncidence(p, q, sc.ps, sc.qs);
    pt.cosISize = (std::fabs(p * sc.ps) + std::fabs(q * sc.qs) + 1) / (std::sqrt(1 + p * p + q * q) * std::sqrt(1 + sc.ps * sc.ps + sc.qs * sc.qs));
    pt.cosE = inverseNorm(LD(pt.cx) / sc.scale, LD(pt.cy) / sc.scale);
    pt.cosG = inverseNorm(sc.ps, sc.qs);
    pt.base = glossyBase(pt.cosI, pt.cosE, pt.cosG);
    switch (sc.surface) {
    case Surface::Glossy: pt.phi = glossy(pt.cosI, pt.cosE, pt.cosG, sc.s, sc.n); break;
    case Surface::Rocky: pt.phi = rocky(pt.cosI, pt.cosE); break;
    case Surface::Matte: pt.phi = matte(pt.cosI); break;
    }
    return pt;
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

// The colour of pixel (x, y), or nothing where a nudge far beyond the rounding
// of the program's 64-bit arithmetic, and far below anything else, would
// change it (a band's end, the shadow's edge, a half in a component).
inline std::optional<Rgb> expectedPixel(const Scene &sc, int x, int y)
{
    const Point pt = pointAt(sc, x, y);
    const Rgb centre = colourOf(sc, pt.axis, pt.cosI, pt.phi);
    constexpr LD Nudge = 1e-11L;
    const LD nc = Nudge * pt.cosISize, nphi = Nudge * (std::fabs(pt.phi) + pt.cosISize);
    for (LD dc : {-nc, nc})
        for (LD dphi : {-nphi, nphi})
            if (!(colourOf(sc, pt.axis, pt.cosI + dc, pt.phi + dphi) == centre))
                return std::nullopt;
    return centre;
}

} // namespace oracle
