// SPDX-License-Identifier: GPL-3.0-or-later
// The brightness section of the side panel: along the p axis for a source in
// the viewer's direction, over gradient or angle space.
#pragma once

#include "reflectance/models.h"
#include "runtime/raster.h"

#include <cstdint>

namespace profile {

// The panel's outer size as it reports it; it draws inside a one-pixel border.
inline constexpr int ProfileWidth = 260;
inline constexpr int ProfileHeight = 145;

// What the panel plots against, and which surface's section it shows, by the
// codes the window keeps; each model's code is in its row of the table.
enum Axis : int16_t { AxisGradient = 0, AxisAngle = 1 };
inline constexpr int16_t SectionGlossy = reflectance::EntryOf(reflectance::ModelGlossy).profileSection;
inline constexpr int16_t SectionMatte = reflectance::EntryOf(reflectance::ModelMatte).profileSection;

// The model whose section the panel shows for this code; the glossy paint's,
// with which the panel starts, for a code no model has.
inline reflectance::Model SectionModel(int16_t section)
{
    return reflectance::ModelOfProfileSection(section).value_or(reflectance::ModelGlossy);
}

struct ProfileInputs {
    Axis axis = AxisGradient;
    int16_t section = SectionGlossy;
    float mapScale = 50; // gradient space only
    float specularFraction = 0.5f;
    float peakSharpness = 16;
    float width = ProfileWidth; // the panel's size as it reports it
    float height = ProfileHeight;
};

// Clears the target and draws the section. An arithmetic failure stops the
// drawing at that column and raises rt::RuntimeError.
void DrawProfile(const ProfileInputs &inputs, DrawingTarget &target);

} // namespace profile
