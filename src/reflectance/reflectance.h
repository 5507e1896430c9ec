// SPDX-License-Identifier: GPL-3.0-or-later
// Photometric angles and the three brightness models, in the exact order and
// precision the map, the probe and the profile all rely on: 64-bit arithmetic
// throughout; the 32-bit roundings are the callers' (p, q, offsets, s, n, scale).
#pragma once

#include "runtime/runtime.h"

#include <cmath>
#include <cstdint>

namespace reflectance {

// pi to nine digits, as every angle of the program is converted.
inline constexpr double Pi = 3.14159265;
// The incidence angle of a point the source does not light; cos of it is 1.7948965e-9.
inline constexpr double HalfPi = Pi / 2;

enum Model : int32_t { ModelNone = 0, ModelMatte = 1, ModelGlossy = 2, ModelRocky = 3 };

// The length of the vector (p, q, z), summed in this order.
inline double NormOf(double p, double q, double z) { return std::sqrt((p * p + q * q) + z * z); }

// cos i from its numerator's terms and the two lengths NormOf gives for the
// normal and the source; the same bits as CosIncidenceOf.
inline double CosIncidenceWithNorms(float p, float q, double ps, double qs, double zn, double zs, double normalLength,
                                    double sourceLength)
{
    const double pd = p, qd = q;
    const double numerator = (pd * ps + qd * qs) + zs * zn;
    return numerator / (normalLength * sourceLength);
}

// cos i between the normal (-p, -q, zn) and the source direction (-ps, -qs, zs).
inline double CosIncidenceOf(float p, float q, double ps, double qs, double zn, double zs)
{
    return CosIncidenceWithNorms(p, q, ps, qs, zn, zs, NormOf(p, q, zn), NormOf(ps, qs, zs));
}

// Whether IncidenceAngleOf(c) can fail: only where sqrt(1 - c^2) / c leaves
// the double range, for a c > 0 far below any that a map meets. A caller that
// does not use i may take it only then.
inline bool IncidenceAngleMayFail(double c) { return c > 0.0 && c < 0x1p-1000; }

// i from cos i; a point in self-shadow (c <= 0) gets half of pi.
inline double IncidenceAngleOf(double c)
{
    if (!(c > 0.0))
        return HalfPi;
    const double square = c * c;
    // Rounding can put c an ulp above 1 where normal and source coincide.
    if (square >= 1.0)
        return 0.0;
    return std::atan(rt::checked(std::sqrt(1.0 - square) / c));
}

// e from the point's offsets from the map centre, in pixels.
inline double EmissionAngleOf(float xc, float yc, float mapScale)
{
    const double x = xc, y = yc;
    return std::atan(rt::checkedDivide(std::sqrt(x * x + y * y), mapScale));
}

inline double PhaseAngleOf(double ps, double qs) { return std::atan(std::sqrt(ps * ps + qs * qs)); }

inline double MatteBrightness(double cosI) { return cosI > 1.0 ? 1.0 : cosI; }

inline double GlossyBrightness(double cosI, double cosE, double cosG, float s, float n)
{
    const double base = (cosI + cosI) * cosE - cosG;
    const double share = s, sharpness = n;
    double phi;
    if (base >= 0.0)
        phi = rt::checked(rt::checkedPow(base, sharpness) * share * (sharpness + 1.0) / 2.0 + (1.0 - share) * cosI);
    else
        phi = (1.0 - share) * cosI;
    return phi > 1.0 ? 1.0 : phi;
}

// cos i / cos e, folded back below 1 by its reciprocal.
inline double RockyBrightness(double cosI, double cosE)
{
    const double phi = cosI / cosE;
    return phi > 1.0 ? 1.0 / phi : phi;
}

} // namespace reflectance
