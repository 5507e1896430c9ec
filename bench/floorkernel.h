// SPDX-License-Identifier: GPL-3.0-or-later
// The arithmetic floor of a map: the model's brightness from cos i itself and
// its grey made, on the widest lanes there are, with no bands, no axes,
// no incidence angle and no failures to watch for. What a kernel of the same
// formulas could not do faster; the renderer is measured against it.
#pragma once

#include "reflectance/grid.h"

#include <cstdint>

namespace floorkernel {

// Every position of the grid under the light, its grey into out (one per
// position, row by row): the plain grey of the level, black in self-shadow.
void Draw(const reflectance::OrientationGrid &grid, const reflectance::Lighting &light, uint32_t *out);

} // namespace floorkernel
