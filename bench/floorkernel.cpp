// SPDX-License-Identifier: GPL-3.0-or-later
#include "floorkernel.h"

#undef HWY_TARGET_INCLUDE
// foreach_target.h includes this file again for each further instruction set, so the name must be
// this file's own.
#define HWY_TARGET_INCLUDE "floorkernel.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace floorkernel {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;
using reflectance::Model;

// The model is a template parameter, so if constexpr settles the formula at compile time and the
// pixel loop has no branch on it.
template <Model M>
void draw(const reflectance::OrientationGrid &grid, const reflectance::Lighting &light, uint32_t *out)
{
    const hn::ScalableTag<double> d;
    const hn::RebindToUnsigned<decltype(d)> du;
    // The narrower tags keep the lane count of d, so one load of floats fills exactly one vector
    // of doubles.
    const hn::Rebind<float, decltype(d)> df;
    const hn::Rebind<uint32_t, decltype(d)> d32;
    // Only whole vectors are drawn: with 4 lanes and 10 positions, size is 8 and the last two
    // elements of out stay untouched.
    const std::size_t lanes = hn::Lanes(d), size = grid.size() / lanes * lanes;
    const auto ps = hn::Set(d, light.sourceP), qs = hn::Set(d, light.sourceQ);
    const auto sl = hn::Set(d, reflectance::NormOf(light.sourceP, light.sourceQ, 1.0));
    const auto one = hn::Set(d, 1.0), zero = hn::Zero(d);
    const double s = light.specularFraction, n = light.peakSharpness;
    const auto share = hn::Set(d, s * (n + 1.0) / 2.0), diffuseShare = hn::Set(d, 1.0 - s);
    const auto cosG = hn::Set(d, light.cosPhase);
    const int power = int(light.peakSharpness);
    for (std::size_t i = 0; i < size; i += lanes) {
        const auto p = hn::PromoteTo(d, hn::LoadU(df, grid.p.data() + i));
        const auto q = hn::PromoteTo(d, hn::LoadU(df, grid.q.data() + i));
        // Cosine of the angle between the normal (p, q, 1) and the source (ps, qs, 1): their dot
        // product over both lengths.
        const auto c = hn::Div(hn::Add(hn::Add(hn::Mul(p, ps), hn::Mul(q, qs)), one),
                               hn::Mul(hn::LoadU(d, grid.normalLength.data() + i), sl));
        hn::Vec<decltype(d)> phi;
        if constexpr (M == reflectance::ModelMatte) {
            phi = hn::Min(c, one);
        } else {
            const auto cosE = hn::LoadU(d, grid.cosEmission.data() + i);
            if constexpr (M == reflectance::ModelGlossy) {
                const auto base = hn::Sub(hn::Mul(hn::Add(c, c), cosE), cosG);
                auto specular = one;
                // Raises base to a whole power by repeated squaring: for 5, binary 101, it
                // multiplies in base and base to the fourth.
                for (auto [k, square] = std::pair{power, base}; k != 0; k >>= 1, square = hn::Mul(square, square)) {
                    if (k & 1)
                        specular = hn::Mul(specular, square);
                }
                // An even power would turn a negative base into a highlight, so those lanes get
                // none.
                specular = hn::IfThenElseZero(base >= zero, hn::Mul(specular, share));
                phi = hn::Min(hn::Add(specular, hn::Mul(diffuseShare, c)), one);
            } else {
                // A ratio above one is inverted, which keeps phi at most one: 0.8 over 0.5 gives
                // 1.6, then 0.625.
                const auto ratio = hn::Div(c, cosE);
                phi = hn::IfThenElse(ratio > one, hn::Div(one, ratio), ratio);
            }
        }
        // The level's bits in the low byte, halves to even, and its grey.
        const auto level = hn::And(hn::BitCast(du, hn::Add(hn::Mul(hn::Max(phi, zero), hn::Set(d, 255.0)), hn::Set(d, 0x1p52))),
                                   hn::Set(du, 255));
        // A phi of 0.5 gives 127.5, which rounds to 128, and the pixel becomes 0xFF808080.
        const auto grey = hn::Or(hn::Or(hn::Set(du, 0xFF000000u), level),
                                 hn::Or(hn::ShiftLeft<8>(level), hn::ShiftLeft<16>(level)));
        // Lanes whose source cosine isn't positive store 0, with the top byte clear too, unlike a
        // black of 0xFF000000.
        hn::StoreU(hn::TruncateTo(d32, hn::IfThenElseZero(hn::RebindMask(du, c > zero), grey)), d32, out + i);
    }
}

void DrawHere(const reflectance::OrientationGrid &grid, const reflectance::Lighting &light, uint32_t *out)
{
    // Chooses the model once per call, outside the pixel loop.
    reflectance::ForModel(light.model, [&](auto model) { draw<decltype(model)::value>(grid, light, out); });
}

} // namespace HWY_NAMESPACE
} // namespace floorkernel
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace floorkernel {

// Builds the table of DrawHere's versions, from which Draw takes the one suited to the processor
// at run time. It must exist only once, hence HWY_ONCE.
HWY_EXPORT(DrawHere);

void Draw(const reflectance::OrientationGrid &grid, const reflectance::Lighting &light, uint32_t *out)
{
    HWY_DYNAMIC_DISPATCH(DrawHere)(grid, light, out);
}

} // namespace floorkernel
#endif
