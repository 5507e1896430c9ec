// SPDX-License-Identifier: GPL-3.0-or-later
// The window-level state: what the user set, what is on show. The per-point
// working values live as locals of each computation.
#pragma once

#include "profile/profile.h"
#include "reflectance/reflectance.h"

#include <array>
#include <cstdint>

struct FormState {
    float mapScale = 0;                    // pixels of the map per unit of gradient
    std::array<float, 7> isoLevel{};       // middle of band k
    std::array<float, 7> isoTolerance{};   // half-width of band k
    float specularFraction = 0;            // s
    float peakSharpness = 0;               // n
    reflectance::Model shownModel = reflectance::ModelNone;
    profile::Axis profileAxis = profile::AxisGradient;
    int16_t profileSection = profile::SectionGlossy; // the code in the model's row
    float sourceSlopeP = 0;                // tangents of the two source angles
    float sourceSlopeQ = 0;
    double sourceP = 0;                    // source gradient of the map on show (q downward)
    double sourceQ = 0;
    double sourceZ = 0;
    double normalZ = 0;
};
