// SPDX-License-Identifier: GPL-3.0-or-later
// Photometric angles and the three brightness models, in the exact order and
// precision the map, the probe and the profile all rely on: 64-bit arithmetic
// throughout; the 32-bit roundings are the callers' (p, q, offsets, s, n, scale).
#pragma once

#include "runtime/runtime.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace reflectance {

// pi to nine digits, as every angle of the program is converted (a rule of
// the design: docs/design-rules.md).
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

// Bounds on a model's brightness at a lit point of cos i = c, found without
// the incidence angle: cos(IncidenceAngleOf(c)) lies within a few units in
// the last place of c, which CosIncidenceSlack covers many times over, and
// RoundingSlack covers the formula's own roundings, relative to its terms.
// The brightness the model gives from cos(IncidenceAngleOf(c)) lies within
// [low, high]; where so short a way cannot promise that (close to a power's
// zero base or to an overflow), the bounds are empty.
struct BrightnessBounds {
    double low = 1, high = 0;
    bool known() const { return low <= high; }
};

inline constexpr double CosIncidenceSlack = 4e-15;
inline constexpr double RoundingSlack = 0x1p-50;

// Widened by twice the slack, then clamped as the models clamp; empty for a
// NaN.
inline BrightnessBounds BoundsAround(double value, double slack, double top)
{
    const double wide = 2.0 * slack + 0x1p-1000;
    if (!(std::fabs(value) < 1e300 && wide < 1.0))
        return {};
    return {std::min(value - wide, top), std::min(value + wide, top)};
}

inline BrightnessBounds GlossyBrightnessBounds(double c, double cosE, double cosG, float s, float n)
{
    const double share = s, sharpness = n;
    const double doubled = (c + c) * cosE;
    const double base = doubled - cosG;
    const double baseSlack = 2.0 * CosIncidenceSlack * cosE + RoundingSlack * (std::fabs(doubled) + std::fabs(cosG));
    const double diffuse = (1.0 - share) * c;
    const double diffuseSlack = std::fabs(1.0 - share) * CosIncidenceSlack + RoundingSlack * std::fabs(diffuse);
    if (base < -baseSlack)
        return BoundsAround(diffuse, diffuseSlack, 1.0);
    // base^n moves by a factor within 1 +- 2|n| r where base moves by r of
    // itself, for r and |n| r below about 1e-3.
    if (!(base * 1e-3 > baseSlack * std::max(1.0, std::fabs(sharpness))))
        return {};
    const double r = baseSlack / base;
    const double specular = std::pow(base, sharpness) * share * (sharpness + 1.0) / 2.0;
    if (!(std::fabs(specular) < 1e300))
        return {};
    const double phi = specular + diffuse;
    const double slack = std::fabs(specular) * (2.0 * std::fabs(sharpness) * r + 2.0 * RoundingSlack) + diffuseSlack
                         + RoundingSlack * std::fabs(phi);
    return BoundsAround(phi, slack, 1.0);
}

inline BrightnessBounds RockyBrightnessBounds(double c, double cosE)
{
    const double phi = c / cosE;
    const double slack = CosIncidenceSlack / cosE + RoundingSlack * std::fabs(phi);
    const BrightnessBounds around = BoundsAround(phi, slack, HUGE_VAL);
    if (!around.known() || !(around.low > 0.0))
        return {};
    // Folded below 1 by the reciprocal, rounded once more.
    if (around.high <= 1.0)
        return around;
    const double low = std::min(around.low, 1.0 / around.high) * (1.0 - RoundingSlack);
    const double high = around.low >= 1.0 ? 1.0 / around.low * (1.0 + RoundingSlack) : 1.0;
    return {low, std::min(high, 1.0)};
}

// --- the brightness as a function of the gradient, with its derivatives ----------

// cos i and cos e at the gradient (p, q) under a source (ps, qs) whose
// (ps, qs, 1) is sourceLength long, each with its derivatives in p and q, and
// their ratio cos i / cos e = (p ps + q qs + 1) / sourceLength, linear in the
// gradient. Beyond the shadow line cos i runs on below 0.
struct GradientTerms {
    double cosI = 1, cosIp = 0, cosIq = 0;
    double cosE = 1, cosEp = 0, cosEq = 0;
    double ratio = 1, ratioP = 0, ratioQ = 0;
};

inline GradientTerms GradientTermsOf(double p, double q, double ps, double qs, double sourceLength)
{
    const double square = 1.0 + p * p + q * q;
    const double length = std::sqrt(square);
    const double numerator = p * ps + q * qs + 1.0;
    const double inverse = 1.0 / (length * sourceLength);
    GradientTerms g;
    g.cosI = numerator * inverse;
    g.cosIp = (ps - numerator * p / square) * inverse;
    g.cosIq = (qs - numerator * q / square) * inverse;
    g.cosE = 1.0 / length;
    g.cosEp = -p / (square * length);
    g.cosEq = -q / (square * length);
    g.ratio = numerator / sourceLength;
    g.ratioP = ps / sourceLength;
    g.ratioQ = qs / sourceLength;
    return g;
}

// A brightness and its derivatives in p and q.
struct BrightnessSlope {
    double value = 0, dp = 0, dq = 0;
};

// base^n, for a whole n up to 64 by squaring: a few roundings more than pow
// at a fraction of its time, for the search, which needs only the value.
inline double WholePowerOf(double base, double n)
{
    if (!(n >= 0.0 && n <= 64.0 && n == std::floor(n)))
        return std::pow(base, n);
    double result = 1.0, square = base;
    for (int e = int(n); e > 0; e >>= 1) {
        if (e & 1)
            result *= square;
        square *= square;
    }
    return result;
}

inline BrightnessSlope MatteBrightnessSlope(const GradientTerms &g)
{
    if (g.cosI > 1.0)
        return {1.0, 0.0, 0.0};
    return {g.cosI, g.cosIp, g.cosIq};
}

inline BrightnessSlope GlossyBrightnessSlope(const GradientTerms &g, double cosG, double s, double n)
{
    const double base = 2.0 * g.cosI * g.cosE - cosG;
    const double diffuse = 1.0 - s;
    BrightnessSlope r{diffuse * g.cosI, diffuse * g.cosIp, diffuse * g.cosIq};
    if (base >= 0.0) {
        const double amplitude = s * (n + 1.0) / 2.0;
        const double power = WholePowerOf(base, n);
        r.value += amplitude * power;
        if (base > 0.0) {
            const double d = amplitude * n * power / base;
            r.dp += d * 2.0 * (g.cosIp * g.cosE + g.cosI * g.cosEp);
            r.dq += d * 2.0 * (g.cosIq * g.cosE + g.cosI * g.cosEq);
        }
    }
    if (r.value > 1.0)
        return {1.0, 0.0, 0.0};
    return r;
}

inline BrightnessSlope RockyBrightnessSlope(const GradientTerms &g)
{
    const double t = g.ratio;
    if (t > 1.0)
        return {1.0 / t, -g.ratioP / (t * t), -g.ratioQ / (t * t)};
    return {t, g.ratioP, g.ratioQ};
}

} // namespace reflectance
