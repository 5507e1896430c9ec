// SPDX-License-Identifier: GPL-3.0-or-later
// The range of every number a user gives the laboratory, one per quantity,
// for the windows and the command line alike. The side of a shape's image is
// surface::MinSide .. MaxSide and the height scale surface::HeightScaleAccepted.
#pragma once

#include <cmath>
#include <cstdint>

namespace inputranges {

// A source's slope angle in degrees, either of the two: strictly between
// -90 and 90, where its tangent is finite and no angle stands for another.
inline constexpr double SourceAngleLimit = 90;
inline bool SourceAngleAllowed(double degrees) { return std::fabs(degrees) < SourceAngleLimit; }

// The standard deviation of the noise on a brightness, 1 the brightest.
inline constexpr double MaxNoise = 1;
inline bool NoiseAllowed(double sigma) { return sigma >= 0 && sigma <= MaxNoise; }

// The noise's seed.
inline constexpr uint32_t MinSeed = 1, MaxSeed = uint32_t(1) << 30;
inline bool SeedAllowed(uint64_t seed) { return seed >= MinSeed && seed <= MaxSeed; }

// The most iterations a single-image method is asked for, and its tolerance:
// a change above 0 and finite.
inline constexpr int MinIterations = 1, MaxIterations = 1000000;
inline bool IterationsAllowed(long long count) { return count >= MinIterations && count <= MaxIterations; }
inline bool ToleranceAllowed(double tolerance) { return tolerance > 0 && std::isfinite(tolerance); }

} // namespace inputranges
