// SPDX-License-Identifier: GPL-3.0-or-later
// Heights as the eye takes them: each pixel lit by the matte rule from the
// slopes of the heights themselves, and the offset that lines recovered
// heights up with true ones.
#pragma once

#include "heights/integrate.h"
#include "reflectance/models.h"

#include <QImage>

#include <cstdint>
#include <span>

namespace recovery {

// cos i of a surface element with slopes ∂z/∂x, ∂z/∂y (y down) under the
// light's source, clipped at 0: the matte brightness whatever the light's model.
double MatteShade(const reflectance::Lighting &light, double dzdx, double dzdy);

// The slopes of heights at pixel (c, r) of the domain from their own
// differences: central where both neighbours lie in the domain, one-sided
// where only one does, 0 along an axis with none.
struct Slopes {
    double dzdx = 0, dzdy = 0;
};
Slopes SlopesAt(const HeightMap &heights, int c, int r);

// The grey of a shade from 0 to 1: round(255·shade).
int ShadeGrey(double shade);

// The heights' relief, an image of their size: every pixel of the domain grey
// by MatteShade of SlopesAt, the others background.
QImage ShadedRelief(const HeightMap &heights, const reflectance::Lighting &light, QRgb background);

// The mean of truth − recovered over the domain, what Compare takes away
// before it measures; 0 for an empty domain.
double MeanDifference(std::span<const double> truth, std::span<const double> recovered,
                      std::span<const uint8_t> inside);

} // namespace recovery
