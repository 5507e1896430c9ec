// SPDX-License-Identifier: GPL-3.0-or-later
// The values a map is drawn from, as the window's fields and the command line
// both turn their texts into them, so that the same texts draw the same map.
#pragma once

#include "reflectance/reflectance.h"

#include <cmath>
#include <optional>
#include <utility>

namespace reflectance {

// The gradient of a one-degree slope, with pi as the program takes it.
inline double OneDegreeGradient() { return std::tan(Pi / 180.0); }

// The tangent of an angle in degrees, stored as a 32-bit float.
inline float SlopeOfDegrees(float degrees) { return rt::storeFloat(std::tan(double(degrees) * Pi / 180.0)); }

// The angle in degrees of a slope: its arctangent, with pi as the program takes it.
inline double DegreesOfSlope(double slope) { return std::atan(slope) * 180.0 / Pi; }

// The source gradient in the map's frame, where q grows downward.
inline std::pair<double, double> SourceInMapFrame(float slopeP, float slopeQ, double sourceZ)
{
    return {double(slopeP) * sourceZ, -double(slopeQ) * sourceZ};
}

// MapScale for a scale in points per degree; none for a value the scale field
// refuses. Underflowing the float range is leaving it as much as overflowing:
// a scale of 0 would divide every map, profile and probe by zero.
inline std::optional<float> MapScaleOfPointsPerDegree(double pointsPerDegree)
{
    if (pointsPerDegree == 0)
        return std::nullopt;
    const float scale = static_cast<float>(pointsPerDegree / OneDegreeGradient());
    if (!std::isnormal(scale))
        return std::nullopt;
    return scale;
}

// The share s that the field of s accepts.
inline bool IsSpecularFractionAllowed(float s) { return !(s > 2 || s < 0); }

// The isoline bands at start: levels 0.9 down to 0.3, each within 0.005.
inline float StartLevel(int k) { return rt::storeFloat(0.9 - k * 0.1); }
inline float StartTolerance() { return rt::storeFloat(0.005); }

} // namespace reflectance
