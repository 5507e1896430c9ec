// SPDX-License-Identifier: GPL-3.0-or-later
// The sphere the map predicts, apart from any widget: hand-worked pixels, the
// long double oracle, and the fast renderer against the one-point rule.
#include "oracle.h"
#include "pixeltables.h"
#include "sphere/sphere.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace reflectance;
using namespace sphere;

namespace {

using LD = oracle::LD;

// Checks the shaded sphere from three sides: typed pixel values, an independent oracle in long
// double, and a rule that colours one point at a time. Small helpers build the inputs and
// translate them into the oracle's scene, so both sides work from the same lighting, bands and
// size. The image tests compare colours exactly and leave out pixels that rounding alone could
// decide. The renderer tests then require the fast path to match the one-point rule on every
// pixel, including when a pixel fails part way through.
constexpr float Slope30 = 0.57735026f;
constexpr float Slope20 = 0.36397022f;
constexpr Colour Background = Colour::rgb(240, 240, 240);
// The same grey as above in the type the comparisons use; the two must be changed together.
constexpr Rgb BackgroundRgb{240, 240, 240};

SphereInputs inputsFor(Model model, double sourceP = Slope30, double sourceQ = -Slope20, int threads = 1)
{
    SphereInputs in;
    in.background = Background;
    MapInputs &map = in.map;
    map.model = model;
    map.mapScale = 50.014137f; // the sphere takes no scale: any will do
    map.sourceP = sourceP;
    map.sourceQ = sourceQ;
    for (int k = 0; k < BandCount; ++k) {
        // Band k sits at 0.9 − 0.1 k with a half-width of 0.005. Band 4 is therefore at 0.5, and
        // the table's matte pixel of 0.50054 falls inside it.
        map.levels[k] = float(0.9 - k * 0.1);
        map.tolerances[k] = 0.005f;
    }
    map.threads = threads;
    return in;
}

// No matte brightness comes near −10, so no pixel falls in a band and plain grey is left. The
// inputs are taken by value, and the caller's own stay as they were.
SphereInputs withoutBands(SphereInputs in)
{
    in.map.levels.fill(-10);
    in.map.tolerances.fill(0);
    return in;
}

oracle::Scene sceneOf(const SphereInputs &in)
{
    // The leading :: is needed: inside this namespace the plain name finds this function first and
    // hides the global one that takes the map's inputs.
    oracle::Scene sc = ::sceneOf(in.map);
    // The map's own size is replaced by the side of the sphere's square image.
    sc.width = sc.height = in.side;
    return sc;
}

Rgb rgbOf(QRgb p) { return {qRed(p), qGreen(p), qBlue(p)}; }

// Source 30 and 20 degrees: the point facing it lies at (215.26, 106.41),
// up and to the right as the source's pixel on the map; the shadow lies on
// the far side, to the lower left.
const std::vector<NamedPixel> Common = {
    {"outside the disc", 10, 10, BackgroundRgb},
    {"zone", 38, 218, {80, 0, 60}},          // cos i = -0.2271
    {"boundary", 92, 255, {220, 10, 220}},   // cos i = -0.00124
};

// Adds the pixels that look the same under every model: background and shadow do not depend on the
// paint.
std::vector<NamedPixel> with(std::vector<NamedPixel> own) { return followedBy(std::move(own), Common); }

const ModelPixels NamedCases[] = {
    {ModelMatte, "Matte",
     with({
         {"centre", 148, 148, {210, 210, 210}},                // cos i 0.82532, g 210.46
         {"facing the source", 215, 106, {255, 255, 255}},     // 0.999994
         {"column axis", 149, 100, {166, 166, 166}},           // 0.4 * 224.57 + 76.5
         {"band 4", 76, 120, {128, 158, 168}},                 // 0.50054, g 127.64
         {"band 6", 51, 120, {101, 76, 116}},                  // 0.29748, g 75.86
     })},
    {ModelGlossy, "Glossy",
     with({
         {"centre", 148, 148, {155, 155, 155}},                // 0.60712, g 154.81
         {"facing the source, band 2", 215, 106, {215, 218, 178}}, // 0.69939, g 178.34
         {"column axis", 149, 100, {142, 142, 142}},           // g 163.45
         {"band 6", 91, 120, {101, 76, 116}},                  // 0.29971, g 76.43
     })},
    {ModelRocky, "Rocky",
     with({
         {"centre", 148, 148, {210, 210, 210}},                // 0.82534, g 210.46
         {"facing the source, folded", 215, 106, {211, 211, 211}}, // cos e / cos i = 0.82597
         {"column axis", 149, 100, {172, 172, 172}},           // g 239.39
         {"band 5", 48, 120, {103, 103, 143}},                 // 0.40370, g 102.94
     })},
};

class SpherePixels : public ::testing::TestWithParam<ModelPixels> {};

TEST_P(SpherePixels, HandWorkedValuesAndTheOracle)
{
    const ModelPixels &m = GetParam();
    const SphereInputs in = inputsFor(m.model);
    const QImage image = RenderSphere(in);
    for (const NamedPixel &p : m.pixels) {
        EXPECT_EQ(rgbOf(image.pixel(p.x, p.y)), p.expected) << p.what << " at (" << p.x << ", " << p.y << ")";
        // The oracle is held to the typed value as well, so a mistake shared by the table and the
        // renderer still shows. A pixel it cannot settle gives no value and fails here, which
        // keeps doubtful pixels out of the table.
        EXPECT_EQ(oracle::expectedSpherePixel(sceneOf(in), SphereRadius, p.x, p.y, BackgroundRgb), p.expected)
            << p.what;
    }
}

INSTANTIATE_TEST_SUITE_P(Source30And20, SpherePixels, ::testing::ValuesIn(NamedCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Every pixel the oracle can settle, for a few sources.
TEST(Sphere, EveryPixelAsTheOracleHasIt)
{
    for (Model model : {ModelMatte, ModelGlossy, ModelRocky}) {
        for (const auto &[ps, qs] : {std::pair{double(Slope30), double(-Slope20)}, std::pair{0.0, 0.0},
                                     std::pair{-2.5, 1.25}}) {
            const SphereInputs in = inputsFor(model, ps, qs, 0);
            const QImage image = RenderSphere(in);
            int differing = 0;
            for (int x = 0; x < in.side; ++x) {
                for (int y = 0; y < in.side; ++y) {
                    const auto expected = oracle::expectedSpherePixel(sceneOf(in), SphereRadius, x, y, BackgroundRgb);
                    // Unsettled pixels are passed over. The count rises only on a mismatch, and
                    // just the first three of each image are reported.
                    if (expected && !(rgbOf(image.pixel(x, y)) == *expected) && ++differing <= 3)
                        ADD_FAILURE() << model << " source (" << ps << ", " << qs << ") at (" << x << ", " << y
                                      << "): " << rgbOf(image.pixel(x, y)) << " against " << *expected;
                }
            }
        }
    }
}

TEST(Sphere, MatteIsBrightestFacingTheSource)
{
    // Band colours are not grey and would end the walks below too early.
    const SphereInputs in = withoutBands(inputsFor(ModelMatte));
    const QImage image = RenderSphere(in);
    const QPointF facing = SpherePositionOf(in, Slope30, -Slope20);
    const auto [fx, fy] = oracle::spherePositionOf(sceneOf(in), SphereRadius, Slope30, -Slope20);
    EXPECT_NEAR(facing.x(), double(fx), 1e-9);
    EXPECT_NEAR(facing.y(), double(fy), 1e-9);
    // The brightest point falls between pixels, so the walks start from the nearest one.
    const int x0 = int(std::lround(facing.x())), y0 = int(std::lround(facing.y()));
    EXPECT_EQ(rgbOf(image.pixel(x0, y0)), (Rgb{255, 255, 255}));
    // Grey falls, never rises, walking out from there along eight rays.
    for (const auto &[dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {-1, -1}, {1, -1}, {-1, 1}}) {
        // Above any channel value, so the first grey met passes.
        int last = 256;
        for (int x = x0, y = y0; x >= 0 && y >= 0 && x < in.side && y < in.side; x += dx, y += dy) {
            const SpherePoint at = SpherePointAt(in, x, y);
            if (!at.onSphere)
                break;
            // Offsets from the centre are whole pixels and a half: column 149 has u = 0.5 exactly,
            // which makes the comparison of floats sound. The axes are drawn over these pixels, so
            // their grey is skipped without ending the walk.
            if (at.u == 0.5f || at.v == 0.5f)
                continue; // the axes' own grey
            const Rgb c = rgbOf(image.pixel(x, y));
            // Both shadow colours off the axes have unequal channels, (80, 0, 60) and (220, 10,
            // 220), so the first such pixel marks the end of the lit part.
            if (!(c.r == c.g && c.g == c.b))
                break; // the shadow
            EXPECT_LE(c.r, last) << "at (" << x << ", " << y << ")";
            last = c.r;
        }
        // Each walk must have met a grey below full white. This also fails a walk that compared
        // nothing, since last would still be 256.
        EXPECT_LT(last, 255);
    }
}

// Shadow colours exactly where the oracle's cos i is not above 0.
TEST(Sphere, LitAndShadowedMeetWhereCosIChangesSign)
{
    for (Model model : {ModelMatte, ModelGlossy, ModelRocky}) {
        const SphereInputs in = inputsFor(model);
        const QImage image = RenderSphere(in);
        int boundary = 0;
        for (int x = 0; x < in.side; ++x) {
            for (int y = 0; y < in.side; ++y) {
                if (!SpherePointAt(in, x, y).onSphere)
                    continue;
                const oracle::Point pt = oracle::spherePointAt(sceneOf(in), SphereRadius, x, y);
                // Within 1e-12 of either limit, 0 or −0.002, the rounding of ordinary doubles may
                // put the pixel on the other side, so it proves nothing.
                if (std::fabs(pt.cosI) < 1e-12L || std::fabs(pt.cosI + 0.002L) < 1e-12L)
                    continue;
                const Rgb c = rgbOf(image.pixel(x, y));
                // The axis colour counts as shadow only on an axis pixel.
                const bool shadowColour = c == oracle::ShadowBoundary || c == oracle::ShadowZone
                                          || (pt.axis && c == oracle::ShadowAxis);
                EXPECT_EQ(shadowColour, pt.cosI <= 0) << model << " at (" << x << ", " << y << ")";
                // The boundary colour covers cos i from just above −0.002 up to and including 0:
                // −0.00124 is boundary, −0.2271 is zone.
                EXPECT_EQ(c == oracle::ShadowBoundary, pt.cosI <= 0 && pt.cosI > -0.002L)
                    << model << " at (" << x << ", " << y << ")";
                boundary += c == oracle::ShadowBoundary;
            }
        }
        // The strip is thin; without this the test could pass having met no boundary pixel at all.
        EXPECT_GT(boundary, 0) << model;
    }
}

TEST(Sphere, OrientationAndPositionAreInverse)
{
    const SphereInputs in = inputsFor(ModelMatte);
    for (const auto &[x, y] : {std::pair{148, 148}, {149, 149}, {215, 106}, {10, 148}, {270, 190}, {100, 30}}) {
        const SpherePoint at = SpherePointAt(in, x, y);
        const oracle::SphereSpot expected = oracle::sphereSpotAt(sceneOf(in), SphereRadius, x, y);
        ASSERT_TRUE(at.onSphere);
        // Floats widen to long double without loss, so the gradients are compared exactly.
        EXPECT_EQ(LD(at.p), expected.p) << x << ", " << y;
        EXPECT_EQ(LD(at.q), expected.q) << x << ", " << y;
        const QPointF back = SpherePositionOf(in, at.p, at.q);
        // The way back starts from p and q held as floats, so it returns only to within a
        // thousandth of a pixel.
        EXPECT_NEAR(back.x(), x, 1e-3) << x << ", " << y;
        EXPECT_NEAR(back.y(), y, 1e-3) << x << ", " << y;
    }
    // Neighbouring pixels on the two sides of the disc's left edge, where u is the column less
    // 148.5.
    EXPECT_FALSE(SpherePointAt(in, 8, 148).onSphere); // u = -140.5
    EXPECT_TRUE(SpherePointAt(in, 9, 148).onSphere);  // u = -139.5
}

// --- the fast renderer --------------------------------------------------------

QImage byTheOnePointRule(const SphereInputs &in)
{
    // The slow reference: each pixel is worked out by itself, with no geometry kept from one to
    // the next.
    QImage image(in.side, in.side, QImage::Format_RGB32);
    for (int x = 0; x < in.side; ++x)
        for (int y = 0; y < in.side; ++y)
            image.setPixel(x, y, SpherePixelAt(in, x, y).argb());
    return image;
}

TEST(SphereRenderer, EqualsTheOnePointRuleOnEveryPixel)
{
    for (int threads : {1, 0}) {
        SphereRenderer renderer; // reused: its geometry serves every light
        for (Model model : {ModelMatte, ModelGlossy, ModelRocky}) {
            for (const auto &[ps, qs] : {std::pair{double(Slope30), double(-Slope20)}, std::pair{0.0, 0.0},
                                         std::pair{3.0, 4.0}, std::pair{-0.2, 0.1}}) {
                const SphereInputs in = inputsFor(model, ps, qs, threads);
                QImage image(in.side, in.side, QImage::Format_RGB32);
                // A fresh QImage holds undefined pixels. Black gives a known start, so a pixel the
                // renderer skips differs from the reference wherever that is not black.
                image.fill(Qt::black);
                renderer.render(in, PixelTarget::of(image));
                EXPECT_EQ(image, byTheOnePointRule(in)) << model << " threads " << threads << " source " << ps
                                                         << ", " << qs;
            }
        }
    }
}

TEST(SphereRenderer, GeometryHasThePerPixelBits)
{
    SphereRenderer renderer;
    QImage image(SphereSide, SphereSide, QImage::Format_RGB32);
    const SphereInputs in = inputsFor(ModelGlossy);
    // The geometry is read only after a render, which is what fills it.
    renderer.render(in, PixelTarget::of(image));
    const SphereGeometry &g = renderer.geometry();
    for (const auto &[x, y] : {std::pair{148, 148}, {215, 106}, {9, 148}, {200, 270}}) {
        const std::size_t at = g.at(x, y);
        const SpherePoint point = SpherePointAt(in, x, y);
        EXPECT_EQ(g.p[at], point.p);
        EXPECT_EQ(g.q[at], point.q);
        // The grouping and the widening to double are part of the check: adding the 1 in another
        // order could change the last bit.
        EXPECT_EQ(g.normalLength[at], std::sqrt((double(point.p) * point.p + double(point.q) * point.q) + 1.0));
        // Mathematically this is 1 / normalLength, but the two need not agree in their last bits,
        // so the cosine is formed through the arctangent here.
        EXPECT_EQ(g.cosEmission[at], std::cos(std::atan(std::sqrt(double(point.p) * point.p + double(point.q) * point.q))));
    }
}

// A negative sharpness overflows the glossy peak where its base is small.
// See docs/design-rules.md, "A failure leaves what the walk in column order leaves".
TEST(SphereRenderer, AFailureLeavesWhatTheWalkInOrderLeaves)
{
    SphereInputs in = inputsFor(ModelGlossy);
    // A base of 0.4 raised to −1000 is about 1e398, beyond the largest double of about 1.8e308,
    // while 0.5 gives about 1e301 and still fits. Some pixels are therefore drawn before one
    // fails.
    in.map.peakSharpness = -1000;
    // The walk in column order by the one-point rule, up to its failure.
    QImage expected(in.side, in.side, QImage::Format_RGB32);
    // An arbitrary colour that marks the pixels never reached.
    expected.fill(qRgb(1, 2, 3));
    int failedX = -1, failedY = -1;
    int errorCode = 0;
    // The break below leaves only the inner loop, so the outer condition is what ends the walk
    // after a failure.
    for (int x = 0; x < in.side && failedX < 0; ++x) {
        for (int y = 0; y < in.side; ++y) {
            try {
                // The colour is worked out before setPixel runs, so the failing pixel keeps its
                // fill.
                expected.setPixel(x, y, SpherePixelAt(in, x, y).argb());
            } catch (const rt::RuntimeError &error) {
                failedX = x;
                failedY = y;
                errorCode = error.code();
                break;
            }
        }
    }
    // Without a failure in the reference there would be nothing to compare.
    ASSERT_GE(failedX, 0);
    EXPECT_TRUE(SpherePointAt(in, failedX, failedY).onSphere);
    for (int threads : {1, 0}) {
        in.map.threads = threads;
        QImage image(in.side, in.side, QImage::Format_RGB32);
        image.fill(qRgb(1, 2, 3));
        try {
            // A new renderer each time, so no geometry is carried over from the run before.
            SphereRenderer().render(in, PixelTarget::of(image));
            ADD_FAILURE() << "no failure with threads " << threads;
        } catch (const rt::RuntimeError &error) {
            EXPECT_EQ(error.code(), errorCode);
        }
        // The whole image is compared, so pixels that come after the failing one in column order
        // must still show the fill, even if another thread could have reached them first.
        EXPECT_EQ(image, expected) << "threads " << threads << ", failing at " << failedX << ", " << failedY;
    }
}

} // namespace
