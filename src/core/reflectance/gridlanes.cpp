// SPDX-License-Identifier: GPL-3.0-or-later
// The grid renderer's rows on lanes of positions, compiled once per target
// and chosen at run time for the processor at hand.
#include "reflectance/gridwalk.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "reflectance/gridlanes.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

#include "reflectance/reflectancelanes-inl.h"

#include <algorithm>
#include <cstring>

HWY_BEFORE_NAMESPACE();
namespace reflectance {
namespace HWY_NAMESPACE {

// A lane of every run of positions that are all on the surface and off the
// axes is coloured here where it is lit and its plain grey decides, or in
// self-shadow; every other position, and every lane left undecided, by
// Walk::pixelAt, which alone may raise.
template <Model M>
void drawRows(const Walk &w, int yBegin, int yEnd)
{
    const hn::ScalableTag<double> d;
    const hn::RebindToUnsigned<decltype(d)> du;
    const hn::Rebind<float, decltype(d)> df;
    const hn::Rebind<uint32_t, decltype(d)> d32;
    const std::size_t lanes = hn::Lanes(d);
    const OrientationGrid &g = w.grid;
    const Lighting &light = w.look.light;
    const int columns = g.columnCount();
    const int stored = std::clamp(w.target.width, 0, columns);
    const NearBands &greys = w.nearBands;
    const Bands &bands = w.look.bands;

    const auto sourceP = hn::Set(d, light.sourceP), sourceQ = hn::Set(d, light.sourceQ);
    const auto sourceLength = hn::Set(d, w.sourceLength);
    const auto one = hn::Set(d, 1.0);
    const auto boundary = hn::Set(du, ShadowBoundary.argb()), zone = hn::Set(du, ShadowZone.argb());
    const auto boundaryFrom = hn::Set(d, -0.002), failFrom = hn::Set(d, 0x1p-1000);

    HWY_ALIGN uint32_t pixels[hn::MaxLanes(d32)];
    HWY_ALIGN uint64_t open[hn::MaxLanes(du)];
    for (int y = yBegin; y < yEnd; ++y) {
        const bool onTarget = y < w.target.height;
        uint32_t *const line = onTarget ? w.target.bits + std::ptrdiff_t(y) * w.target.stride : nullptr;
        const std::size_t first = g.at(0, y);
        const float *const p = g.p.data() + first;
        const float *const q = g.q.data() + first;
        const double *const normalLength = g.normalLength.data() + first;
        const double *const cosEmission = EntryOf(M).needsEmission ? g.cosEmission.data() + first : nullptr;
        const uint8_t *const flags = g.flags.data() + first;
        const auto put = [&](int x, uint32_t pixel) {
            if (onTarget && x < stored)
                line[x] = pixel;
        };
        int x = 0;
        for (; x + int(lanes) <= columns; x += int(lanes)) {
            uint8_t anyFlag = 0;
            for (std::size_t k = 0; k < lanes; ++k)
                anyFlag |= flags[std::size_t(x) + k];
            if (anyFlag) {
                for (int k = x; k < x + int(lanes); ++k)
                    put(k, w.pixelAt<M>(k, y, first + std::size_t(k)));
                continue;
            }
            const auto pd = hn::PromoteTo(d, hn::LoadU(df, p + x)), qd = hn::PromoteTo(d, hn::LoadU(df, q + x));
            const auto numerator = hn::Add(hn::Add(hn::Mul(pd, sourceP), hn::Mul(qd, sourceQ)), one);
            const auto c = hn::Div(numerator, hn::Mul(hn::LoadU(d, normalLength + x), sourceLength));
            const auto lit = c > hn::Zero(d);
            // Taking i may fail only there: the scalar rule takes it.
            const auto mayFail = hn::And(lit, c < failFrom);
            hn::Vec<decltype(du)> litPixel;
            if constexpr (M == ModelMatte) {
                litPixel = LitPixelLanes(d, hn::IfThenElse(c > one, one, c), greys, bands);
            } else {
                const auto cosE = hn::LoadU(d, cosEmission + x);
                if constexpr (M == ModelGlossy)
                    litPixel = WithinLanes(d,
                                           GlossyBoundsLanes(d, c, cosE, light.cosPhase, light.specularFraction,
                                                             light.peakSharpness, w.wholeSharpness),
                                           greys, bands);
                else
                    litPixel = WithinLanes(d, RockyBoundsLanes(d, c, cosE), greys, bands);
            }
            litPixel = hn::IfThenZeroElse(hn::RebindMask(du, mayFail), litPixel);
            const auto shadow = hn::IfThenElse(hn::RebindMask(du, c > boundaryFrom), boundary, zone);
            const auto pixel = hn::IfThenElse(hn::RebindMask(du, lit), litPixel, shadow);
            const auto undecided = pixel == hn::Zero(du);
            if (onTarget && x + int(lanes) <= stored) {
                hn::StoreU(hn::TruncateTo(d32, pixel), d32, line + x);
            } else {
                hn::Store(hn::TruncateTo(d32, pixel), d32, pixels);
                for (std::size_t k = 0; k < lanes; ++k)
                    put(x + int(k), pixels[k]);
            }
            if (!hn::AllFalse(du, undecided)) {
                hn::Store(hn::VecFromMask(du, undecided), du, open);
                for (std::size_t k = 0; k < lanes; ++k) {
                    if (open[k])
                        put(x + int(k), w.pixelAt<M>(x + int(k), y, first + std::size_t(x) + k));
                }
            }
        }
        for (; x < columns; ++x)
            put(x, w.pixelAt<M>(x, y, first + std::size_t(x)));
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
