// SPDX-License-Identifier: GPL-3.0-or-later
// The brightness bounds and the colour they decide, on lanes of positions,
// for each target the grid renderer is compiled for. Only exactly rounded
// lane operations, in the order the scalar functions of reflectance.h and
// pixelcolouring.h take them: the same bits lane by lane, apart from the
// glossy power, which the lanes square to and whose bounds they widen by
// more than that can move them. A lane they cannot decide is left to the
// scalar rule.

// Included once per target by foreach_target.h.
#if defined(VELINORA_REFLECTANCE_LANES_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef VELINORA_REFLECTANCE_LANES_INL_H_
#undef VELINORA_REFLECTANCE_LANES_INL_H_
#else
#define VELINORA_REFLECTANCE_LANES_INL_H_
#endif

#include "reflectance/pixelcolour.h"
#include "reflectance/reflectance.h"

#include <hwy/highway.h>

#include <array>
#include <cstddef>
#include <cstdint>

HWY_BEFORE_NAMESPACE();
namespace reflectance {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

template <class D>
struct LaneBounds {
    hn::Vec<D> low, high;
};

// std::min(a, b): b where b < a, else a.
template <class V>
HWY_INLINE V MinOf(V a, V b)
{
    return hn::IfThenElse(b < a, b, a);
}

// BoundsAround, empty (low 1, high 0) where it is.
template <class D>
HWY_INLINE LaneBounds<D> BoundsAroundLanes(D d, hn::Vec<D> value, hn::Vec<D> slack, hn::Vec<D> top)
{
    const auto one = hn::Set(d, 1.0);
    const auto wide = hn::Add(hn::Mul(hn::Set(d, 2.0), slack), hn::Set(d, 0x1p-1000));
    const auto known = hn::And(hn::Abs(value) < hn::Set(d, 1e300), wide < one);
    return {hn::IfThenElse(known, MinOf(hn::Sub(value, wide), top), one),
            hn::IfThenElse(known, MinOf(hn::Add(value, wide), top), hn::Zero(d))};
}

template <class D>
HWY_INLINE LaneBounds<D> EmptyWhere(D d, hn::Mask<D> empty, LaneBounds<D> b)
{
    return {hn::IfThenElse(empty, hn::Set(d, 1.0), b.low), hn::IfThenElse(empty, hn::Zero(d), b.high)};
}

// RockyBrightnessBounds, bit for bit. Its BoundsAround has no top (the
// least of a value and infinity is the value), and a lane is emptied once,
// where it is not known or not above 0.
template <class D>
HWY_INLINE LaneBounds<D> RockyBoundsLanes(D d, hn::Vec<D> c, hn::Vec<D> cosE)
{
    const auto one = hn::Set(d, 1.0), zero = hn::Zero(d);
    const auto phi = hn::Div(c, cosE);
    const auto slack =
        hn::Add(hn::Div(hn::Set(d, CosIncidenceSlack), cosE), hn::Mul(hn::Set(d, RoundingSlack), hn::Abs(phi)));
    const auto wide = hn::Add(hn::Mul(hn::Set(d, 2.0), slack), hn::Set(d, 0x1p-1000));
    const auto low = hn::Sub(phi, wide), high = hn::Add(phi, wide);
    const auto kept =
        hn::And(hn::And(hn::Abs(phi) < hn::Set(d, 1e300), wide < one), hn::And(low <= high, low > zero));
    const auto folded = hn::AndNot(high <= one, kept);
    if (hn::AllFalse(d, folded))
        return {hn::IfThenElse(kept, low, one), hn::IfThenElseZero(kept, high)};
    const auto foldedLow = hn::Mul(MinOf(low, hn::Div(one, high)), hn::Set(d, 1.0 - RoundingSlack));
    const auto foldedHigh =
        hn::IfThenElse(low >= one, MinOf(hn::Mul(hn::Div(one, low), hn::Set(d, 1.0 + RoundingSlack)), one), one);
    return {hn::IfThenElse(kept, hn::IfThenElse(folded, foldedLow, low), one),
            hn::IfThenElseZero(kept, hn::IfThenElse(folded, foldedHigh, high))};
}

// base^k by squaring, as many times as k has binary digits.
template <class V>
HWY_INLINE V WholePower(V base, V one, int k)
{
    V result = one;
    for (V square = base; k != 0; k >>= 1) {
        if (k & 1)
            result = hn::Mul(result, square);
        if (k > 1)
            square = hn::Mul(square, square);
    }
    return result;
}

// Bounds that hold GlossyBrightnessBounds' own, lane by lane. Where the base
// is below the power's reach they are its very bits. Elsewhere the power is
// squared to, within k units in the last place of std::pow's (k at most
// 1000, so within 2^-42 of it), and the bounds are widened by 2^-30 of the
// power's share, 2^-48 of the brightness, 2^-46 of the slack and 2^-1000,
// many times what the two powers and the roundings after them can move the
// brightness and its slack apart; widened bounds decide no colour that the
// scalar ones leave open. A sharpness that is no whole number in 0 .. 1000
// (wholeSharpness < 0) leaves such lanes empty.
template <class D>
HWY_INLINE LaneBounds<D> GlossyBoundsLanes(D d, hn::Vec<D> c, hn::Vec<D> cosE, double cosG, float s, float n,
                                           int wholeSharpness)
{
    const double share = s, sharpness = n;
    const auto one = hn::Set(d, 1.0);
    const auto rounding = hn::Set(d, RoundingSlack);
    const auto doubled = hn::Mul(hn::Add(c, c), cosE);
    const auto base = hn::Sub(doubled, hn::Set(d, cosG));
    const auto baseSlack = hn::Add(hn::Mul(hn::Set(d, 2.0 * CosIncidenceSlack), cosE),
                                   hn::Mul(rounding, hn::Add(hn::Abs(doubled), hn::Set(d, std::fabs(cosG)))));
    const auto diffuse = hn::Mul(hn::Set(d, 1.0 - share), c);
    const auto diffuseSlack =
        hn::Add(hn::Set(d, std::fabs(1.0 - share) * CosIncidenceSlack), hn::Mul(rounding, hn::Abs(diffuse)));
    const LaneBounds<D> diffuseOnly = BoundsAroundLanes(d, diffuse, diffuseSlack, one);
    const auto belowReach = base < hn::Neg(baseSlack);
    if (hn::AllTrue(d, belowReach))
        return diffuseOnly;
    if (wholeSharpness < 0)
        return EmptyWhere(d, hn::Not(belowReach), diffuseOnly);

    const auto reached = hn::Mul(base, hn::Set(d, 1e-3)) > hn::Mul(baseSlack, hn::Set(d, std::max(1.0, std::fabs(sharpness))));
    const auto r = hn::Div(baseSlack, base);
    const auto power = WholePower(base, one, wholeSharpness);
    const auto specular = hn::Div(hn::Mul(hn::Mul(power, hn::Set(d, share)), hn::Set(d, sharpness + 1.0)), hn::Set(d, 2.0));
    const auto magnitude = hn::Abs(specular);
    const auto phi = hn::Add(specular, diffuse);
    const auto slack = hn::Add(
        hn::Add(hn::Mul(magnitude, hn::Add(hn::Mul(hn::Set(d, 2.0 * std::fabs(sharpness)), r), hn::Set(d, 2.0 * RoundingSlack))),
                diffuseSlack),
        hn::Mul(rounding, hn::Abs(phi)));
    const auto widening = hn::Add(hn::Add(hn::Mul(magnitude, hn::Set(d, 0x1p-30)), hn::Mul(hn::Abs(phi), hn::Set(d, 0x1p-48))),
                                  hn::Add(hn::Mul(slack, hn::Set(d, 0x1p-46)), hn::Set(d, 0x1p-1000)));
    const LaneBounds<D> powered = EmptyWhere(d, hn::Not(hn::And(reached, magnitude < hn::Set(d, 1e299))),
                                             BoundsAroundLanes(d, phi, hn::Add(slack, widening), one));
    return {hn::IfThenElse(belowReach, diffuseOnly.low, powered.low),
            hn::IfThenElse(belowReach, diffuseOnly.high, powered.high)};
}

// The grey level of a brightness as PixelColouring takes it, float(b * 255)
// back in 64 bits, and its nearest whole level, halves to the even one:
// adding 2^52 leaves the level's bits in the low byte.
template <class D>
HWY_INLINE hn::Vec<D> LevelOf(D d, hn::Vec<D> brightness)
{
    const hn::Rebind<float, D> df;
    return hn::PromoteTo(d, hn::DemoteTo(df, hn::Mul(brightness, hn::Set(d, 255.0))));
}

template <class D>
HWY_INLINE hn::Vec<D> ShiftedLevel(D d, hn::Vec<D> level)
{
    return hn::Add(level, hn::Set(d, 0x1p52));
}

// The bands near each level, bit k for band k.
using BandsNearLevel = std::array<uint8_t, 256>;

// The bands near the level of any lane, shifted as ShiftedLevel has it: the
// only ones that can hold the brightness of a lane near a band.
template <class D>
HWY_INLINE unsigned BandsNearLanes(D d, hn::Vec<D> shifted, const BandsNearLevel &bandsNear)
{
    const hn::RebindToUnsigned<D> du;
    // Of the tag's type, not of du: a local variable is no constant to every compiler.
    HWY_ALIGN uint64_t bits[hn::MaxLanes(hn::RebindToUnsigned<D>())];
    hn::Store(hn::BitCast(du, shifted), du, bits);
    unsigned any = 0;
    for (std::size_t i = 0; i < hn::Lanes(d); ++i)
        any |= bandsNear[bits[i] & 255];
    return any;
}

// The levels near a band, one bit each: level v is bit v % 32 of word
// v / 32, the eight words padded with zeros to a vector of any width.
using NearBands = std::array<uint32_t, 16>;

// The plain grey of each level, 0 near a band. Where a vector holds the
// eight words, each lane picks its own across lanes; elsewhere from four
// 64-bit words by comparisons, for a gather is slower than these few steps.
template <class D>
HWY_INLINE hn::Vec<hn::RebindToUnsigned<D>> PlainGreyOf(D, hn::Vec<D> shifted, const NearBands &near)
{
    const hn::RebindToUnsigned<D> du;
    const auto level = hn::And(hn::BitCast(du, shifted), hn::Set(du, 255));
    hn::Vec<decltype(du)> isNear;
#if HWY_ARCH_X86 && HWY_TARGET <= HWY_AVX2
    {
        // The level lies in each lane's low half and 0 in its high one, so
        // the high half picks word 0, which the shift by under 32 leaves
        // above the lowest bit.
        const hn::Repartition<uint32_t, decltype(du)> dw;
        const auto words = hn::TableLookupLanes(hn::Load(dw, near.data()),
                                                hn::IndicesFromVec(dw, hn::BitCast(dw, hn::ShiftRight<5>(level))));
        isNear = hn::And(hn::Shr(hn::BitCast(du, words), hn::And(level, hn::Set(du, 31))), hn::Set(du, 1));
    }
#else
    {
        const auto wide = [&](std::size_t k) {
            return hn::Set(du, uint64_t(near[2 * k]) | uint64_t(near[2 * k + 1]) << 32);
        };
        const auto word = hn::ShiftRight<6>(level);
        const auto bits = hn::IfThenElse(
            word == hn::Zero(du), wide(0),
            hn::IfThenElse(word == hn::Set(du, 1), wide(1), hn::IfThenElse(word == hn::Set(du, 2), wide(2), wide(3))));
        isNear = hn::And(hn::Shr(bits, hn::And(level, hn::Set(du, 63))), hn::Set(du, 1));
    }
#endif
#if HWY_ARCH_X86 && HWY_TARGET <= HWY_AVX2
    // The level below 256 in the low half of its lane, times 0x010101: its
    // three components at once.
    const hn::Repartition<uint32_t, decltype(du)> dh;
    const auto grey =
        hn::Or(hn::MulEven(hn::BitCast(dh, level), hn::Set(dh, 0x010101u)), hn::Set(du, 0xFF000000u));
#else
    const auto grey = hn::Or(hn::Or(hn::Set(du, 0xFF000000u), level),
                             hn::Or(hn::ShiftLeft<8>(level), hn::ShiftLeft<16>(level)));
#endif
    return hn::IfThenZeroElse(isNear != hn::Zero(du), grey);
}

// BandGrey(g, band) for lanes, the band's tint given per component: each
// rounded half to even and held within 0 .. 255 (g + tint is at least 0).
template <class D>
HWY_INLINE hn::Vec<hn::RebindToUnsigned<D>> TintedGrey(D d, hn::Vec<D> g, const hn::Vec<D> (&tint)[3])
{
    const hn::RebindToUnsigned<D> du;
    const auto shift = hn::Set(d, 0x1p52), top = hn::Set(d, 255.0);
    hn::Vec<decltype(du)> component[3];
    for (int k = 0; k < 3; ++k) {
        const auto rounded = hn::Sub(hn::Add(hn::Add(g, tint[k]), shift), shift);
        component[k] = hn::And(hn::BitCast(du, hn::Add(MinOf(rounded, top), shift)), hn::Set(du, 255));
    }
    return hn::Or(hn::Or(hn::Set(du, 0xFF000000u), hn::ShiftLeft<16>(component[0])),
                  hn::Or(hn::ShiftLeft<8>(component[1]), component[2]));
}

// LitColour off the axes: the grey of level g tinted by the first band that
// holds the brightness, as BandOf finds it, of the bands in candidates.
template <class D>
HWY_INLINE hn::Vec<hn::RebindToUnsigned<D>> BandPixelLanes(D d, hn::Vec<D> brightness, hn::Vec<D> g,
                                                            const Bands &bands, unsigned candidates)
{
    hn::Vec<D> tint[3] = {hn::Zero(d), hn::Zero(d), hn::Zero(d)};
    for (int k = BandCount - 1; k >= 0; --k) {
        if (!(candidates >> k & 1u))
            continue;
        const auto in = hn::And(hn::Set(d, bands.low[std::size_t(k)]) <= brightness,
                                brightness <= hn::Set(d, bands.high[std::size_t(k)]));
        for (int c = 0; c < 3; ++c)
            tint[c] = hn::IfThenElse(in, hn::Set(d, double(BandTint[std::size_t(k)][std::size_t(c)])), tint[c]);
    }
    return TintedGrey(d, g, tint);
}

// The rest of PixelColouring::within where the plain grey of level v is 0:
// the tinted grey where the bounds lie wholly within the first band they
// meet or meet none, 0 where they straddle a band's edge. Bounds whose
// levels both round to v meet only bands near it, so only the candidates
// are looked at.
template <class D>
HWY_INLINE hn::Vec<hn::RebindToUnsigned<D>> BandWithinLanes(D d, const LaneBounds<D> &b, hn::Vec<D> v,
                                                             const Bands &bands, unsigned candidates)
{
    const hn::RebindToUnsigned<D> du;
    auto met = hn::Lt(hn::Zero(d), hn::Zero(d)), straddled = met;
    hn::Vec<D> tint[3] = {hn::Zero(d), hn::Zero(d), hn::Zero(d)};
    for (int k = 0; k < BandCount; ++k) {
        if (!(candidates >> k & 1u))
            continue;
        const auto low = hn::Set(d, bands.low[std::size_t(k)]), high = hn::Set(d, bands.high[std::size_t(k)]);
        const auto meets = hn::AndNot(met, hn::Not(hn::Or(b.high < low, b.low > high)));
        straddled = hn::Or(straddled, hn::AndNot(hn::And(low <= b.low, b.high <= high), meets));
        for (int c = 0; c < 3; ++c)
            tint[c] = hn::IfThenElse(meets, hn::Set(d, double(BandTint[std::size_t(k)][std::size_t(c)])), tint[c]);
        met = hn::Or(met, meets);
    }
    return hn::IfThenZeroElse(hn::RebindMask(du, straddled), TintedGrey(d, v, tint));
}

// PixelColouring::within for lanes: the pixel, 0 where the scalar rule must
// decide. The levels b * 255 are left in 64 bits: floats below 256 lie at
// most 2^-16 apart, so a level more than 2^-15 inside half of v rounds to a
// float strictly inside it, as the scalar rule asks of both bounds; a lane
// nearer the edge is left to that rule.
template <class D>
HWY_INLINE hn::Vec<hn::RebindToUnsigned<D>> WithinLanes(D d, const LaneBounds<D> &b, const NearBands &near,
                                                         const BandsNearLevel &bandsNear, const Bands &bands)
{
    const hn::RebindToUnsigned<D> du;
    const auto scale = hn::Set(d, 255.0);
    const auto low = hn::Mul(b.low, scale), high = hn::Mul(b.high, scale);
    const auto shifted = ShiftedLevel(d, low);
    const auto v = hn::Sub(shifted, hn::Set(d, 0x1p52));
    const auto inside = hn::Set(d, 0.5 - 0x1p-15);
    const auto decided = hn::RebindMask(
        du, hn::And(hn::And(b.low <= b.high, hn::And(low >= hn::Zero(d), high < hn::Set(d, 255.5))),
                    hn::And(low > hn::Sub(v, inside), high < hn::Add(v, inside))));
    const auto grey = PlainGreyOf(d, shifted, near);
    const auto nearBand = hn::And(decided, grey == hn::Zero(du));
    if (hn::AllFalse(du, nearBand)) [[likely]]
        return hn::IfThenElseZero(decided, grey);
    return hn::IfThenElse(nearBand, BandWithinLanes(d, b, v, bands, BandsNearLanes(d, shifted, bandsNear)),
                          hn::IfThenElseZero(decided, grey));
}

// A rocky lane's plain grey straight from its brightness c / cos e, folded
// by its reciprocal, where that decides it as RockyBoundsLanes and
// WithinLanes would: where cos e and the brightness are at least 2^-10,
// their bounds lie within 1.5e-11 of it (twice the slack of cos i, at most
// 4e-15 / 2^-10, and of the roundings, at most 2^-50 of 2^11, and as much
// again where they are folded), which moves its level by less than 4e-9; so
// a level more than 2^-14 inside half of v has both bounds' levels more than
// 2^-15 inside it. The pixel is 0 where the lane is not so decided, or lies
// near a band.
template <class D>
struct PlainLanes {
    hn::Vec<hn::RebindToUnsigned<D>> pixel;
    hn::Mask<hn::RebindToUnsigned<D>> decided;
};

// The plain grey of each lane whose brightness (at most 1) lies where its
// model admits it and its level more than half of a level less margin from
// its nearest one, v; 0 elsewhere and near a band.
template <class D>
HWY_INLINE PlainLanes<D> PlainWhereDecided(D d, hn::Vec<D> brightness, hn::Mask<D> admitted, double margin,
                                           const NearBands &near)
{
    const hn::RebindToUnsigned<D> du;
    const auto level = hn::Mul(brightness, hn::Set(d, 255.0));
    const auto shifted = ShiftedLevel(d, level);
    const auto v = hn::Sub(shifted, hn::Set(d, 0x1p52));
    const auto inside = hn::And(admitted, hn::Abs(hn::Sub(level, v)) < hn::Set(d, margin));
    const auto grey = PlainGreyOf(d, shifted, near);
    const auto decided = hn::And(hn::RebindMask(du, inside), grey != hn::Zero(du));
    return {hn::IfThenElseZero(decided, grey), decided};
}

template <class D>
HWY_INLINE PlainLanes<D> RockyPlainLanes(D d, hn::Vec<D> c, hn::Vec<D> cosE, const NearBands &near)
{
    const auto one = hn::Set(d, 1.0), least = hn::Set(d, 0x1p-10);
    const auto ratio = hn::Div(c, cosE);
    const auto folded = ratio > one;
    const auto brightness = hn::AllFalse(d, folded) ? ratio : hn::IfThenElse(folded, hn::Div(one, ratio), ratio);
    return PlainWhereDecided(d, brightness, hn::And(cosE >= least, brightness >= least), 0.5 - 0x1p-14, near);
}

// A glossy lane's plain grey straight from its brightness, where that
// decides it as GlossyBoundsLanes and WithinLanes would: where the base of
// the power lies at least 2^-10 from 0 (below it, only where the sharpness
// is a whole power the lanes take) and the brightness is at most 2, the
// bounds lie within a radius of it that the walk works out from the light
// (glossyPlainMargin: how far inside half of a level v the brightness's
// level must lie for both bounds' levels to lie more than 2^-15 inside it;
// at most 0 where the light admits no such radius). The pixel is 0 where
// the lane is not so decided, or lies near a band.
template <class D>
HWY_INLINE PlainLanes<D> GlossyPlainLanes(D d, hn::Vec<D> c, hn::Vec<D> cosE, double cosG, float s, float n,
                                          int wholeSharpness, double margin, const NearBands &near)
{
    const double share = s, sharpness = n;
    const auto one = hn::Set(d, 1.0), least = hn::Set(d, 0x1p-10);
    const auto base = hn::Sub(hn::Mul(hn::Add(c, c), cosE), hn::Set(d, cosG));
    const auto diffuse = hn::Mul(hn::Set(d, 1.0 - share), c);
    const auto below = base <= hn::Neg(least);
    auto phi = diffuse;
    auto reached = below;
    if (wholeSharpness >= 0 && !hn::AllTrue(d, below)) {
        const auto power = WholePower(base, one, wholeSharpness);
        const auto specular =
            hn::Div(hn::Mul(hn::Mul(power, hn::Set(d, share)), hn::Set(d, sharpness + 1.0)), hn::Set(d, 2.0));
        phi = hn::IfThenElse(below, diffuse, hn::Add(specular, diffuse));
        reached = hn::Or(below, base >= least);
    }
    return PlainWhereDecided(d, MinOf(phi, one), hn::And(reached, phi <= hn::Set(d, 2.0)), margin, near);
}

// PixelColouring::pixel of a lit brightness off the axes where its level
// lies within 0 .. 255.5, else 0.
template <class D>
HWY_INLINE hn::Vec<hn::RebindToUnsigned<D>> LitPixelLanes(D d, hn::Vec<D> brightness, const NearBands &near,
                                                          const BandsNearLevel &bandsNear, const Bands &bands)
{
    const hn::RebindToUnsigned<D> du;
    const auto level = LevelOf(d, brightness);
    const auto inRange = hn::RebindMask(du, hn::And(level >= hn::Zero(d), level < hn::Set(d, 255.5)));
    const auto shifted = ShiftedLevel(d, level);
    const auto grey = PlainGreyOf(d, shifted, near);
    const auto nearBand = hn::And(inRange, grey == hn::Zero(du));
    if (hn::AllFalse(du, nearBand)) [[likely]]
        return hn::IfThenElseZero(inRange, grey);
    return hn::IfThenElse(nearBand, BandPixelLanes(d, brightness, level, bands, BandsNearLanes(d, shifted, bandsNear)),
                          hn::IfThenElseZero(inRange, grey));
}

} // namespace HWY_NAMESPACE
} // namespace reflectance
HWY_AFTER_NAMESPACE();

#endif
