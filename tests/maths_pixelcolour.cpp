// SPDX-License-Identifier: GPL-3.0-or-later
// The colour of one map pixel: grey, bands, axes, shadow and its boundary.
#include "common.h"
#include "reflectance/pixelcolour.h"
#include "reflectance/pixelcolouring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using namespace reflectance;

namespace {

Rgb rgbOf(Colour c) { return {c.red(), c.green(), c.blue()}; }

// The levels and tolerances a window starts with.
Bands defaultBands()
{
    std::array<float, BandCount> levels{}, tolerances{};
    for (int k = 0; k < BandCount; ++k) {
        levels[k] = float(0.9 - k * 0.1);
        tolerances[k] = 0.005f;
    }
    return Bands::from(levels, tolerances);
}

// Only band k can match: the others sit far below any brightness.
Bands onlyBand(int k, float level, float tolerance)
{
    std::array<float, BandCount> levels{}, tolerances{};
    levels.fill(-10);
    levels[k] = level;
    tolerances[k] = tolerance;
    return Bands::from(levels, tolerances);
}

Bands noBands() { return onlyBand(0, -10, 0); }

// Off both axes of a 297 x 297 map.
constexpr float OffX = 10.5f, OffY = -20.5f;

Rgb lit(double brightness, float cx, float cy, const Bands &bands)
{
    const float gray = float(brightness * 255);
    return rgbOf(LitColour(brightness, gray, cx, cy, bands));
}

// --- lit pixels --------------------------------------------------------------

struct LitCase {
    const char *name;
    double brightness;
    float cx, cy;
    Bands bands;
    Rgb expected;
};

std::ostream &operator<<(std::ostream &os, const LitCase &c) { return os << c.name; }

const double Low0 = double(float(0.9)) - double(0.005f);
const double High0 = double(float(0.9)) + double(0.005f);

const LitCase LitCases[] = {
    // g = 127.5 rounds to the even 128.
    {"HalfGrey", 0.5, OffX, OffY, noBands(), {128, 128, 128}},
    // The same in the default band 4: 127.5, 157.5, 167.5 to the even neighbours.
    {"HalfInBandFour", 0.5, OffX, OffY, defaultBands(), {128, 158, 168}},
    // g = 216.75: between bands 0 and 1.
    {"BetweenBands", 0.85, OffX, OffY, defaultBands(), {217, 217, 217}},
    // g = 204: band 1, orange.
    {"DefaultBandOne", 0.8, OffX, OffY, defaultBands(), {244, 224, 204}},
    // g = 76.5 in band 6 (violet): 101.5, 76.5, 116.5 go to the even 102, 76, 116.
    {"DefaultBandSix", 0.3, OffX, OffY, defaultBands(), {102, 76, 116}},
    // Both ends of a band belong to it: 0.894999976 and 0.904999976, g = 228.225 and 230.775.
    {"LowerEndInclusive", Low0, OffX, OffY, defaultBands(), {255, 228, 228}},
    {"UpperEndInclusive", High0, OffX, OffY, defaultBands(), {255, 231, 231}},
    {"JustBelowLowerEnd", std::nextafter(Low0, 0.0), OffX, OffY, defaultBands(), {228, 228, 228}},
    {"JustAboveUpperEnd", std::nextafter(High0, 2.0), OffX, OffY, defaultBands(), {231, 231, 231}},
    // Exact binary ends: [0.375, 0.625] in band 4 (light blue).
    {"ExactLowerEnd", 0.375, OffX, OffY, onlyBand(4, 0.5f, 0.125f), {96, 126, 136}},   // g 95.625
    {"ExactUpperEnd", 0.625, OffX, OffY, onlyBand(4, 0.5f, 0.125f), {159, 189, 199}},  // g 159.375
    // g = 255: red 295 is handed over and composed as 255.
    {"WhiteInBandZero", 1.0, OffX, OffY, onlyBand(0, 1, 0.005f), {255, 255, 255}},
    // The axes: 0.4 g + 76.5, halves to even.
    {"AxisBlackGrey", 0.0, 0.5f, OffY, noBands(), {76, 76, 76}},
    {"AxisWhiteGrey", 1.0, OffX, 0.5f, noBands(), {178, 178, 178}},
    {"AxisBeatsBand", 0.8, 0.5f, OffY, defaultBands(), {158, 158, 158}}, // 0.4 * 204 + 76.5 = 158.1
    {"AxisRowBeatsBand", 0.8, OffX, 0.5f, defaultBands(), {158, 158, 158}},
    {"ColumnLeftOfAxisIsNot", 0.8, -0.5f, OffY, defaultBands(), {244, 224, 204}},
    // Glossy paint with s above 1: negative components count as 0.
    {"NegativeGrey", -0.2, OffX, OffY, noBands(), {0, 0, 0}},                // g = -51
    {"NegativeOnAxis", -0.2, 0.5f, OffY, noBands(), {56, 56, 56}},           // 0.4 * -51 + 76.5 = 56.1
    {"NegativeInBand", -0.1, OffX, OffY, onlyBand(0, -0.1f, 0.01f), {14, 0, 0}}, // -25.5 + 40 = 14.5 -> 14
};

class LitColourTable : public ::testing::TestWithParam<LitCase> {};

TEST_P(LitColourTable, Colour)
{
    const LitCase &c = GetParam();
    EXPECT_EQ(lit(c.brightness, c.cx, c.cy, c.bands), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, LitColourTable, ::testing::ValuesIn(LitCases),
                         [](const auto &info) { return std::string(info.param.name); });

struct TintCase {
    int band;
    Rgb expected; // at g = 100
};

TEST(LitColour, EachBandShiftsItsOwnHue)
{
    const TintCase cases[] = {
        {0, {140, 100, 100}}, {1, {140, 120, 100}}, {2, {137, 140, 100}}, {3, {100, 140, 100}},
        {4, {100, 130, 140}}, {5, {100, 100, 140}}, {6, {125, 100, 140}},
    };
    const double brightness = 100.0 / 255;
    ASSERT_EQ(float(brightness * 255), 100.0f);
    for (const TintCase &c : cases)
        EXPECT_EQ(lit(brightness, OffX, OffY, onlyBand(c.band, 0.4f, 0.05f)), c.expected) << "band " << c.band;
}

// See docs/design-rules.md, "Bands: brightness, both ends, the lower index first".
TEST(LitColour, OverlappingBandsLowerIndexWins)
{
    std::array<float, BandCount> levels{}, tolerances{};
    levels.fill(-10);
    levels[2] = 0.6f;
    levels[3] = 0.62f;
    tolerances[2] = tolerances[3] = 0.05f;
    // g = 155.55: band 2 (yellow) gives 192.55, 195.55, 155.55; band 3 would keep red at 156.
    EXPECT_EQ(lit(0.61, OffX, OffY, Bands::from(levels, tolerances)), (Rgb{193, 196, 156}));
    levels[2] = -10;
    EXPECT_EQ(lit(0.61, OffX, OffY, Bands::from(levels, tolerances)), (Rgb{156, 196, 156}));
}

// See docs/design-rules.md, "Bands: brightness, both ends, the lower index first".
TEST(LitColour, BandsCompareBrightnessNotGrey)
{
    // g = float(0.895 * 255) rounds 228.225 to a float; the band test must use
    // the 64-bit brightness just below the lower end and find no band.
    const double justBelow = std::nextafter(Low0, 0.0);
    const float gray = float(justBelow * 255);
    ASSERT_EQ(gray, float(Low0 * 255));
    EXPECT_EQ(rgbOf(LitColour(justBelow, gray, OffX, OffY, defaultBands())), (Rgb{228, 228, 228}));
    EXPECT_EQ(rgbOf(LitColour(Low0, gray, OffX, OffY, defaultBands())), (Rgb{255, 228, 228}));
}

// See docs/design-rules.md, "Bands: brightness, both ends, the lower index first".
TEST(LitColour, BoundsInSixtyFourBitsFromTheFloats)
{
    const Bands bands = defaultBands();
    for (int k = 0; k < BandCount; ++k) {
        const float level = float(0.9 - k * 0.1);
        EXPECT_EQ(bands.low[k], double(level) - double(0.005f)) << k;
        EXPECT_EQ(bands.high[k], double(level) + double(0.005f)) << k;
    }
    EXPECT_EQ(float(0.9 - 3 * 0.1), 0.6f);
}

// --- the axis test -----------------------------------------------------------

struct AxisCase {
    float cx, cy;
    bool onAxis;
};

// See docs/design-rules.md, "The axes are column and row 149".
TEST(AxisTest, LowerBoundOpenUpperBoundClosed)
{
    const AxisCase cases[] = {
        {0.5f, 10.5f, true},    // column 149 of 297
        {-0.5f, 10.5f, false},  // column 148
        {10.5f, 0.5f, true},    // row 149
        {10.5f, -0.5f, false},  // row 148
        {0.5f, 0.5f, true},
        {-0.5f, -0.5f, false},
        {0.0f, 7.0f, true},     // an even map's centre column
        {std::nextafter(-0.5f, 0.0f), 7.0f, true},
        {std::nextafter(0.5f, 1.0f), 7.0f, false},
        {1.5f, -148.5f, false},
    };
    for (const AxisCase &c : cases)
        EXPECT_EQ(onAxis(c.cx, c.cy), c.onAxis) << c.cx << ", " << c.cy;
}

// See docs/design-rules.md, "The axes are column and row 149".
TEST(AxisTest, Column149IsTheAxisOf297)
{
    const float half = 297 / 2.0f;
    EXPECT_TRUE(onAxis(149 - half, 0 - half));
    EXPECT_FALSE(onAxis(148 - half, 0 - half));
    EXPECT_FALSE(onAxis(150 - half, 0 - half));
    // 0.4 * 127.5 + 76.5 = 127.5, to the even 128
    EXPECT_EQ(lit(0.5, 149 - half, 0 - half, noBands()), (Rgb{128, 128, 128}));
    EXPECT_EQ(lit(0.5, 148 - half, 0 - half, noBands()), (Rgb{128, 128, 128}));
    EXPECT_EQ(lit(0.2, 149 - half, 0 - half, noBands()), (Rgb{97, 97, 97}));  // g 51: 96.9
    EXPECT_EQ(lit(0.2, 148 - half, 0 - half, noBands()), (Rgb{51, 51, 51}));
}

// --- shadow pixels -----------------------------------------------------------

struct ShadowCase {
    const char *name;
    double cosIncidence;
    float cx, cy;
    Rgb expected;
};

std::ostream &operator<<(std::ostream &os, const ShadowCase &c) { return os << c.name; }

const ShadowCase ShadowCases[] = {
    {"ZeroIsBoundary", 0.0, OffX, OffY, {220, 10, 220}},
    {"ZeroOnAxisIsBoundary", 0.0, 0.5f, OffY, {220, 10, 220}},
    {"NearZeroIsBoundary", -0.0019999, OffX, OffY, {220, 10, 220}},
    {"BoundaryOverTheAxis", -0.0019999, OffX, 0.5f, {220, 10, 220}},
    {"ExactlyMinus0002IsZone", -0.002, OffX, OffY, {80, 0, 60}},
    {"ExactlyMinus0002OnAxisIsBlack", -0.002, 0.5f, OffY, {0, 0, 0}},
    {"ExactlyMinus0002OnRowAxisIsBlack", -0.002, OffX, 0.5f, {0, 0, 0}},
    {"DeepZone", -0.5, OffX, OffY, {80, 0, 60}},
    {"DeepOnAxis", -0.5, OffX, 0.5f, {0, 0, 0}},
    {"LeftOfAxisIsZone", -0.5, -0.5f, OffY, {80, 0, 60}},
};

class ShadowColourTable : public ::testing::TestWithParam<ShadowCase> {};

TEST_P(ShadowColourTable, Colour)
{
    const ShadowCase &c = GetParam();
    EXPECT_EQ(rgbOf(ShadowColour(c.cosIncidence, c.cx, c.cy)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, ShadowColourTable, ::testing::ValuesIn(ShadowCases),
                         [](const auto &info) { return std::string(info.param.name); });

// A colour decided from bounds is the colour of every brightness within
// them, through a band's edges, its overlaps and the halves between levels.
TEST(PixelColouring, BoundsDecideOnlyWhatEveryBrightnessInThemGives)
{
    std::array<float, BandCount> levels{0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.4f, 0.3f};
    std::array<float, BandCount> tolerances{0.005f, 0.0f, 0.02f, 0.005f, 0.005f, 0.05f, 0.005f};
    levels[6] = 0.42f; // overlaps band 5
    const Bands bands = Bands::from(levels, tolerances);
    const PixelColouring colours(bands);
    const auto pixelOf = [&](double b) { return colours.pixel(OffX, OffY, 0.5, b, false); };

    std::vector<double> points;
    for (int k = 0; k < BandCount; ++k)
        for (double edge : {bands.low[k], bands.high[k]})
            points.insert(points.end(), {edge, std::nextafter(edge, 0.0), std::nextafter(edge, 1.0)});
    for (int v = 0; v < 256; ++v)
        points.push_back((v + 0.5) / 255.0);
    for (int k = 0; k <= 1000; ++k)
        points.push_back(k / 1000.0);

    int decided = 0;
    for (double b : points) {
        for (double w : {0.0, 1e-15, 1e-9, 1e-4}) {
            const uint32_t colour = colours.within({b - w, b + w});
            if (!colour)
                continue;
            ++decided;
            for (double inside : {b - w, b, b + w, std::min(std::nextafter(b - w, 1.0), b + w)})
                EXPECT_EQ(colour, pixelOf(inside)) << "b " << b << ", w " << w << ", at " << inside;
        }
    }
    EXPECT_GT(decided, int(points.size()));
    EXPECT_EQ(colours.within({}), 0u);
    EXPECT_EQ(colours.within({0.5, std::nan("")}), 0u);
}

} // namespace
