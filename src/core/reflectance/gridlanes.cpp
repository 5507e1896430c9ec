// SPDX-License-Identifier: GPL-3.0-or-later
// The grid renderer's rows on lanes of positions, compiled once per target
// and chosen at run time for the processor at hand.
#include "reflectance/gridwalk.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "reflectance/gridlanes.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

#include "reflectance/reflectancelanes-inl.h"

#include <hwy/aligned_allocator.h>

#include <algorithm>
#include <cstring>
#include <type_traits>

HWY_BEFORE_NAMESPACE();
namespace reflectance {
namespace HWY_NAMESPACE {

// A lane of every run of positions that are all on the surface and off the
// axes is coloured here where it is lit and its plain grey decides, or in
// self-shadow; every other position, and every lane left undecided, by
// Walk::pixelAt, which alone may raise. Each row is taken in stretches of
// columns, each in passes, cos i, then the bounds, then the colours, so that
// the divisions of many lanes are under way at once and what one pass leaves
// for the next is still in the nearest cache.
template <Model M>
void drawRows(const Walk &w, int yBegin, int yEnd)
{
    const hn::ScalableTag<double> d;
    const hn::RebindToUnsigned<decltype(d)> du;
    const hn::Rebind<float, decltype(d)> df;
    const hn::Rebind<uint32_t, decltype(d)> d32;
    const int lanes = int(hn::Lanes(d));
    const OrientationGrid &g = w.grid;
    const Lighting &light = w.look.light;
    const int columns = g.columnCount();
    const int stored = std::clamp(w.target.width, 0, columns);
    const int whole = columns / lanes * lanes; // columns in whole runs of lanes
    const NearBands &nearBands = w.nearBands;
    const Bands &bands = w.look.bands;
    constexpr LaneRule rule = EntryOf(M).lanes;
    constexpr bool bounded = rule == LaneRule::GlossyBounds || rule == LaneRule::RockyBounds;
    static_assert(!bounded || EntryOf(M).hasBounds, "lane bounds stand for a model's own bounds");
    if constexpr (rule == LaneRule::OnePointRule) {
        // No lane code for this model: every position by its one-point rule.
        const int columns = w.grid.columnCount(), stored = std::clamp(w.target.width, 0, columns);
        for (int y = yBegin; y < yEnd; ++y) {
            const std::size_t first = w.grid.at(0, y);
            uint32_t *const line = y < w.target.height ? w.target.bits + std::ptrdiff_t(y) * w.target.stride : nullptr;
            for (int x = 0; x < columns; ++x) {
                const uint32_t pixel = w.pixelAt<M>(x, y, first + std::size_t(x));
                if (line && x < stored)
                    line[x] = pixel;
            }
        }
        return;
    }

    const auto sourceP = hn::Set(d, light.sourceP), sourceQ = hn::Set(d, light.sourceQ);
    const auto sourceLength = hn::Set(d, w.sourceLength);
    const auto one = hn::Set(d, 1.0);
    const auto boundary = hn::Set(du, ShadowBoundary.argb()), zone = hn::Set(du, ShadowZone.argb());
    const auto boundaryFrom = hn::Set(d, -0.002), failFrom = hn::Set(d, 0x1p-1000);

    const std::size_t rowLength = std::size_t(whole) + std::size_t(lanes);
    // A multiple of any number of lanes.
    constexpr int Stretch = 64;
    const auto c = hwy::AllocateAligned<double>(Stretch);
    const auto pixels = hwy::AllocateAligned<uint32_t>(rowLength);
    const auto runsLeft = hwy::AllocateAligned<int>(rowLength);
    // The flags of one run of lanes at once.
    // Of the tag's type, not of d: a local variable is no constant to every compiler.
    constexpr std::size_t MostLanes = hn::MaxLanes(hn::ScalableTag<double>());
    using FlagWord = std::conditional_t<MostLanes <= 1, uint8_t,
                                        std::conditional_t<MostLanes <= 2, uint16_t,
                                                           std::conditional_t<MostLanes <= 4, uint32_t, uint64_t>>>;
    static_assert(sizeof(FlagWord) == MostLanes);
    constexpr FlagWord AllOffSurface = FlagWord(FlagWord(~FlagWord(0)) / 0xFF * OrientationGrid::OffSurface);
    const uint32_t background = w.look.background;
    // Eight flags at a time: a byte-wise look costs a stretch as much as its arithmetic.
    const auto allOffSurface = [](const uint8_t *begin, const uint8_t *end) {
        constexpr uint64_t EightOff = ~uint64_t(0) / 0xFF * OrientationGrid::OffSurface;
        for (; end - begin >= 8; begin += 8) {
            uint64_t eight;
            std::memcpy(&eight, begin, sizeof(eight));
            if (eight != EightOff)
                return false;
        }
        return std::all_of(begin, end, [](uint8_t f) { return f == OrientationGrid::OffSurface; });
    };
    for (int y = yBegin; y < yEnd; ++y) {
        const bool onTarget = y < w.target.height;
        uint32_t *const line = onTarget ? w.target.bits + std::ptrdiff_t(y) * w.target.stride : nullptr;
        const std::size_t first = g.at(0, y);
        const float *const p = g.p.data() + first;
        const float *const q = g.q.data() + first;
        const double *const normalLength = g.normalLength.data() + first;
        const double *const cosEmission = EntryOf(M).needsEmission ? g.cosEmission.data() + first : nullptr;
        const uint8_t *const flags = g.flags.data() + first;

        // A run of lanes all decided and on the target goes straight to it;
        // any other is noted and finished position by position.
        std::size_t left = 0;
        for (int from = 0; from < whole; from += Stretch) {
            const int to = std::min(from + Stretch, whole);
            // Off the surface is the background, which cannot fail.
            if (allOffSurface(flags + from, flags + to)) {
                if (onTarget && from < stored)
                    std::fill(line + from, line + std::min(to, stored), background);
                continue;
            }
            for (int x = from; x < to; x += lanes) {
                const auto pd = hn::PromoteTo(d, hn::LoadU(df, p + x)), qd = hn::PromoteTo(d, hn::LoadU(df, q + x));
                const auto numerator = hn::Add(hn::Add(hn::Mul(pd, sourceP), hn::Mul(qd, sourceQ)), one);
                hn::Store(hn::Div(numerator, hn::Mul(hn::LoadU(d, normalLength + x), sourceLength)), d,
                          c.get() + (x - from));
            }
            for (int x = from; x < to; x += lanes) {
                const auto cx = hn::Load(d, c.get() + (x - from));
                const auto lit = cx > hn::Zero(d);
                // Taking i may fail only there: the scalar rule takes it.
                const auto mayFail = hn::And(lit, cx < failFrom);
                hn::Vec<decltype(du)> litPixel;
                if constexpr (bounded) {
                    // Most lit lanes are decided by their brightness alone; a
                    // run with one that is not takes the bounds.
                    const auto cosE = hn::LoadU(d, cosEmission + x);
                    const auto plain = [&] {
                        if constexpr (rule == LaneRule::GlossyBounds)
                            return GlossyPlainLanes(d, cx, cosE, light.cosPhase, light.specularFraction,
                                                    light.peakSharpness, w.wholeSharpness, w.glossyPlainMargin,
                                                    nearBands);
                        else
                            return RockyPlainLanes(d, cx, cosE, nearBands);
                    }();
                    if (hn::AllFalse(du, hn::AndNot(plain.decided, hn::RebindMask(du, lit)))) [[likely]] {
                        litPixel = plain.pixel;
                    } else {
                        const auto b = [&] {
                            if constexpr (rule == LaneRule::GlossyBounds)
                                return GlossyBoundsLanes(d, cx, cosE, light.cosPhase, light.specularFraction,
                                                         light.peakSharpness, w.wholeSharpness);
                            else
                                return RockyBoundsLanes(d, cx, cosE);
                        }();
                        litPixel = WithinLanes(d, b, nearBands, w.bandsNear, bands);
                    }
                } else {
                    litPixel = LitPixelLanes(d, hn::IfThenElse(cx > one, one, cx), nearBands, w.bandsNear, bands);
                }
                litPixel = hn::IfThenZeroElse(hn::RebindMask(du, mayFail), litPixel);
                const auto shadow = hn::IfThenElse(hn::RebindMask(du, cx > boundaryFrom), boundary, zone);
                const auto pixel = hn::TruncateTo(d32, hn::IfThenElse(hn::RebindMask(du, lit), litPixel, shadow));
                FlagWord word = 0;
                std::memcpy(&word, flags + x, sizeof(word));
                const bool stores = onTarget && x + lanes <= stored;
                if (word == 0 && stores && hn::AllFalse(d32, pixel == hn::Zero(d32))) [[likely]] {
                    hn::StoreU(pixel, d32, line + x);
                } else if (word == AllOffSurface && stores) {
                    hn::StoreU(hn::Set(d32, background), d32, line + x);
                } else {
                    hn::Store(pixel, d32, pixels.get() + x);
                    runsLeft[left++] = x;
                }
            }
        }
        const auto byRule = [&](int x, uint32_t pixel) {
            if (pixel == 0 || flags[x] != 0) [[unlikely]]
                pixel = w.pixelAt<M>(x, y, first + std::size_t(x));
            if (onTarget && x < stored)
                line[x] = pixel;
        };
        for (std::size_t k = 0; k < left; ++k) {
            for (int x = runsLeft[k]; x < runsLeft[k] + lanes; ++x)
                byRule(x, pixels[std::size_t(x)]);
        }
        for (int x = whole; x < columns; ++x)
            byRule(x, 0);
    }
}

void DrawRowsInLanesHere(const Walk &walk, int yBegin, int yEnd)
{
    ForModel(walk.look.light.model, [&](auto model) { drawRows<decltype(model)::value>(walk, yBegin, yEnd); });
}

} // namespace HWY_NAMESPACE
} // namespace reflectance
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace reflectance {

HWY_EXPORT(DrawRowsInLanesHere);

void DrawRowsInLanes(const Walk &walk, int yBegin, int yEnd)
{
    HWY_DYNAMIC_DISPATCH(DrawRowsInLanesHere)(walk, yBegin, yEnd);
}

} // namespace reflectance
#endif
