// SPDX-License-Identifier: GPL-3.0-or-later
// The slopes the integration benchmarks and their peer integrate: a shape's
// true slopes, beyond the largest built-in side those at that side with each
// pixel made a block of pixels, the pitch divided alike.
#pragma once

#include "heights/integrate.h"
#include "surface/surface.h"

#include <algorithm>

namespace slopes {

inline recovery::GradientField slopesOf(surface::Shape shape, int side)
{
    const int built = std::min(side, surface::MaxSide), times = side / built;
    const recovery::GradientField coarse = recovery::TrueGradients(surface::BuiltInField(shape, built, 1.0));
    if (times == 1)
        return coarse;
    recovery::GradientField f;
    f.columns = f.rows = built * times;
    f.pitch = coarse.pitch / times;
    f.dzdx.resize(f.size());
    f.dzdy.resize(f.size());
    f.inside.resize(f.size());
    for (int r = 0; r < f.rows; ++r) {
        for (int c = 0; c < f.columns; ++c) {
            const std::size_t from = coarse.at(c / times, r / times), to = f.at(c, r);
            f.dzdx[to] = coarse.dzdx[from];
            f.dzdy[to] = coarse.dzdy[from];
            f.inside[to] = coarse.inside[from];
        }
    }
    return f;
}

} // namespace slopes
