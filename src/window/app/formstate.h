// SPDX-License-Identifier: GPL-3.0-or-later
// The window-level state: what the user set, what is on show. The per-point
// working values live as locals of each computation.
#pragma once

#include "profile/profile.h"
#include "reflectance/reflectance.h"

#include <array>
#include <cstdint>

struct FormState {
    float MapScale = 0;                    // pixels of the map per unit of gradient
    std::array<float, 7> IsoLevel{};       // middle of band k
    std::array<float, 7> IsoTolerance{};   // half-width of band k
    float SpecularFraction = 0;            // s
    float PeakSharpness = 0;               // n
    int32_t ShownModel = reflectance::ModelNone;
    int16_t ProfileAxisMode = profile::AxisGradient;
    int16_t ProfileModel = profile::SectionGlossy;
    float SourceSlopeP = 0;                // tangents of the two source angles
    float SourceSlopeQ = 0;
    double SourceP = 0;                    // source gradient of the map on show (q downward)
    double SourceQ = 0;
    double SourceZ = 0;
    double NormalZ = 0;
};
