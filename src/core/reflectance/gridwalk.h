// SPDX-License-Identifier: GPL-3.0-or-later
// What the grid renderer's row walks share: one drawing's light, grid and
// target, and the one-pixel rule that any pixel the lanes leave falls back to.
#pragma once

#include "reflectance/grid.h"
#include "reflectance/pixelcolouring.h"

#include <array>
#include <cstdint>

namespace reflectance {

struct Walk {
    const OrientationGrid &grid;
    const GridLook &look;
    const PixelTarget &target;
    double sourceLength; // of the source vector, z = 1
    PixelColouring colours;
    // The grey levels that PixelColouring colours by the rules, near a band:
    // level v is bit v % 32 of word v / 32, the eight words padded with
    // zeros to the widest vector.
    alignas(64) std::array<uint32_t, 16> nearBands{};
    // The bands near each level, as PixelColouring::bandsNear gives them.
    std::array<uint8_t, 256> bandsNear{};
    // The glossy paint's sharpness as the whole power the lanes square to,
    // or -1 where it is none they take.
    int wholeSharpness = -1;
    // How far inside half of a grey level the glossy paint's brightness on
    // lanes must lie to decide its pixel alone (GlossyPlainLanes); at most 0
    // where it never does.
    double glossyPlainMargin = 0;

    Walk(const OrientationGrid &g, const GridLook &l, const PixelTarget &t);

    // cos i at position i of the grid, as the map takes it.
    double cosIncidenceAt(std::size_t i) const
    {
        return CosIncidenceWithNorms(grid.p[i], grid.q[i], look.light.sourceP, look.light.sourceQ, 1.0, 1.0,
                                     grid.normalLength[i], sourceLength);
    }

    // Position (x, y), i in the grid, by itself; raises where it fails.
    template <Model M>
    uint32_t pixelAt(int x, int y, std::size_t i) const
    {
        const uint8_t flag = grid.flags[i];
        if (flag & ~OrientationGrid::Axis) [[unlikely]]
            return flag & OrientationGrid::OffSurface ? look.background : look.onePoint(x, y);
        return colours.shaded<M>(look.light, cosIncidenceAt(i), EntryOf(M).needsEmission ? grid.cosEmission[i] : 1.0,
                                 flag);
    }
};

// Draws rows yBegin .. yEnd - 1 as Walk::pixelAt draws each position, the
// common ones several at a time on the widest lanes the processor has. Rows
// and columns beyond the target are walked, for they may fail, but not stored.
void DrawRowsInLanes(const Walk &walk, int yBegin, int yEnd);

} // namespace reflectance
