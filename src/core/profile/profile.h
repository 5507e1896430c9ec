// SPDX-License-Identifier: GPL-3.0-or-later
// The brightness section of the side panel: along the p axis for a source in
// the viewer's direction, over gradient or angle space.
#pragma once

#include "runtime/raster.h"

#include <cstdint>

namespace profile {

// What the panel plots against, and which surface's section it shows, by the
// codes the window keeps.
inline constexpr int16_t AxisGradient = 0;
inline constexpr int16_t AxisAngle = 1;
inline constexpr int16_t SectionGlossy = 0;
inline constexpr int16_t SectionMatte = 1;

struct ProfileInputs {
    int16_t axis = AxisGradient;
    int16_t section = SectionGlossy;
    float mapScale = 50; // gradient space only
    float specularFraction = 0.5f;
    float peakSharpness = 16;
    float width = 260; // the panel's size as it reports it
    float height = 145;
};

// Clears the target and draws the section. An arithmetic failure stops the
// drawing at that column and raises rt::RuntimeError.
void DrawProfile(const ProfileInputs &inputs, DrawingTarget &target);

} // namespace profile
