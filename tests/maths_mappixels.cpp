// SPDX-License-Identifier: GPL-3.0-or-later
// The pixel walk of a map render, apart from any widget. Expected colours come
// from hand-worked values and from the shared long double oracle.
#include "oracle.h"
#include "pixeltables.h"
#include "reflectance/mappixels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <array>
#include <optional>
#include <string>
#include <vector>

using namespace reflectance;

namespace {

using LD = oracle::LD;

// The window's start-up state; slopes of 30 and 20 degrees as a render stores them.
constexpr float DefaultScale = 50.014137f;
constexpr float Slope30 = 0.57735026f;
constexpr float Slope20 = 0.36397022f;

MapInputs defaultInputs(Model model, double slopeP = 0, double slopeQ = 0)
{
    MapInputs in;
    in.model = model;
    in.width = 297;
    in.height = 297;
    in.mapScale = DefaultScale;
    in.sourceP = slopeP;
    in.sourceQ = -slopeQ; // q grows downward on the map
    in.specularFraction = 0.5f;
    in.peakSharpness = 16;
    for (int k = 0; k < BandCount; ++k) {
        in.levels[k] = float(0.9 - k * 0.1);
        in.tolerances[k] = 0.005f;
    }
    return in;
}

MapInputs withoutBands(MapInputs in)
{
    in.levels.fill(-10);
    in.tolerances.fill(0);
    return in;
}

// A pixel buffer larger than the target it hands out, so that a store
// outside the target shows.
constexpr uint32_t Untouched = 0x00123456; // no written pixel has alpha 0

struct Canvas {
    int width, height, stride, rows;
    std::vector<uint32_t> bits;

    Canvas(int w, int h, int pad = 3) : width(w), height(h), stride(w + pad), rows(h + pad), bits(size_t(stride) * rows, Untouched) {}

    PixelTarget target() { return {bits.data(), stride, width, height}; }
    uint32_t raw(int x, int y) const { return bits[size_t(y) * stride + x]; }
    bool written(int x, int y) const { return raw(x, y) != Untouched; }
    Rgb at(int x, int y) const
    {
        const uint32_t p = raw(x, y);
        return {int(p >> 16 & 0xFF), int(p >> 8 & 0xFF), int(p & 0xFF)};
    }
};

Canvas render(const MapInputs &in, int width = 297, int height = 297)
{
    Canvas canvas(width, height);
    RenderMapPixels(in, canvas.target());
    return canvas;
}

// --- the independent model ---------------------------------------------------

std::optional<Rgb> expectedAt(const MapInputs &in, int x, int y) { return oracle::expectedPixel(sceneOf(in), x, y); }

// --- hand-worked pixels of the default map, source 30 and 20 degrees ---------

// The shadow zone lies to the lower left (1 + 0.577 p - 0.364 q <= 0), the
// same for every model; the bright spot sits at the source's gradient
// (177.4, 130.3) for the matte surface and about halfway there for the paint.
const std::vector<NamedPixel> ShadowPixels = {
    {"zone, lower left corner", 10, 280, {80, 0, 60}},       // cos i = -0.326
    {"shadow on the column axis", 149, 290, {0, 0, 0}},      // cos i = -0.0066
    {"shadow on the row axis", 20, 149, {0, 0, 0}},          // cos i = -0.146
    {"boundary", 40, 114, {220, 10, 220}},                   // cos i = -0.00047
};

std::vector<NamedPixel> withShadow(std::vector<NamedPixel> lit) { return followedBy(std::move(lit), ShadowPixels); }

const ModelPixels NamedCases[] = {
    {ModelMatte, "Matte",
     withShadow({
         {"centre, off the axes", 148, 148, {210, 210, 210}},   // cos i 0.82412, g 210.15
         {"centre, column axis", 149, 148, {162, 162, 162}},    // 0.4 * 212.58 + 76.5
         {"centre, row axis", 148, 149, {160, 160, 160}},       // 0.4 * 208.62 + 76.5
         {"centre, both axes", 149, 149, {161, 161, 161}},      // 0.4 * 211.05 + 76.5
         {"column axis", 149, 60, {145, 145, 145}},             // 0.4 * 170.96 + 76.5
         {"bright spot", 177, 130, {255, 255, 255}},            // cos i 0.99997
         {"band 0", 167, 100, {255, 229, 229}},                 // 0.89775, g 228.93
         {"band 1", 188, 60, {243, 223, 203}},                  // 0.79546, g 202.84
         {"band 4", 117, 60, {127, 157, 167}},                  // 0.49701, g 126.74
         {"band 6", 82, 60, {101, 76, 116}},                    // 0.29803, g 76.00
     })},
    {ModelGlossy, "Glossy",
     withShadow({
         {"centre, off the axes, band 3", 148, 148, {152, 192, 152}}, // 0.59711, g 152.26
         {"centre, column axis", 149, 148, {146, 146, 146}},          // g 174.39
         {"centre, row axis", 148, 149, {133, 133, 133}},             // g 141.59
         {"centre, both axes", 149, 149, {140, 140, 140}},            // g 159.62
         {"column axis, no peak", 149, 60, {111, 111, 111}},          // base < 0, 0.5 cos i, g 85.48
         {"peak, limited to 1", 163, 139, {255, 255, 255}},           // base 0.9976
         {"at the source's gradient", 177, 130, {181, 181, 181}},     // base 0.8283, g 180.72
         {"band 0", 155, 127, {255, 229, 229}},                       // 0.89672, g 228.66
         {"band 1", 161, 124, {245, 225, 205}},                       // 0.80344, g 204.88
         {"band 5", 186, 60, {101, 101, 141}},                        // 0.39593, g 100.96
     })},
    {ModelRocky, "Rocky",
     withShadow({
         {"centre, off the axes", 148, 148, {210, 210, 210}},    // 0.82420, g 210.17
         {"centre, column axis", 149, 148, {162, 162, 162}},     // g 212.60
         {"centre, row axis", 148, 149, {160, 160, 160}},        // g 208.64
         {"centre, both axes", 149, 149, {161, 161, 161}},       // g 211.07
         {"column axis", 149, 60, {151, 151, 151}},              // g 187.13
         {"at the source's gradient, folded", 177, 130, {211, 211, 211}}, // 1 / cos e folds to cos e, 0.82720
         {"band 0", 100, 60, {255, 228, 228}},                   // 0.89549, g 228.35
         {"band 4", 58, 60, {126, 156, 166}},                    // 0.49503, g 126.23
     })},
};

class DefaultMapPixels : public ::testing::TestWithParam<ModelPixels> {};

// See docs/design-rules.md, "Components rounded half to even".
TEST_P(DefaultMapPixels, HandWorkedValues)
{
    const ModelPixels &m = GetParam();
    const Canvas canvas = render(defaultInputs(m.model, Slope30, Slope20));
    for (const NamedPixel &p : m.pixels) {
        EXPECT_EQ(canvas.at(p.x, p.y), p.expected) << p.what << " at (" << p.x << ", " << p.y << ")";
        // The long double model agrees with the hand-worked value.
        EXPECT_EQ(expectedAt(defaultInputs(m.model, Slope30, Slope20), p.x, p.y), p.expected) << p.what;
    }
}

INSTANTIATE_TEST_SUITE_P(Source30And20, DefaultMapPixels, ::testing::ValuesIn(NamedCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(DefaultMapPixels, OverheadSourceCentre)
{
    // cos i = 1 / sqrt(1 + 2 (0.5 / 50.014137)^2) = 0.99990, g 254.97, in no band.
    for (Model model : {ModelMatte, ModelGlossy, ModelRocky}) {
        const Canvas canvas = render(defaultInputs(model));
        EXPECT_EQ(canvas.at(148, 148), (Rgb{255, 255, 255})) << model;
        // the three centre pixels on an axis: 0.4 * 254.97 + 76.5 = 178.49
        EXPECT_EQ(canvas.at(149, 148), (Rgb{178, 178, 178})) << model;
        EXPECT_EQ(canvas.at(148, 149), (Rgb{178, 178, 178})) << model;
        EXPECT_EQ(canvas.at(149, 149), (Rgb{178, 178, 178})) << model;
        // Offsets -147.5 and 147.5 (rows or columns 1 and 296) mirror each other.
        EXPECT_EQ(canvas.at(149, 1), canvas.at(149, 296)) << model;
        EXPECT_EQ(canvas.at(1, 10), canvas.at(296, 287)) << model;
        EXPECT_EQ(canvas.at(1, 10), canvas.at(296, 10)) << model;
    }
}

// --- every pixel against the independent model -------------------------------

struct Scene {
    std::string name;
    MapInputs inputs;
};

std::ostream &operator<<(std::ostream &os, const Scene &s) { return os << s.name; }

MapInputs scaled(MapInputs in, float scale)
{
    in.mapScale = scale;
    return in;
}

MapInputs paint(MapInputs in, float s, float n)
{
    in.specularFraction = s;
    in.peakSharpness = n;
    return in;
}

std::vector<Scene> scenes()
{
    const float tan45 = 1.0f, tanMinus40 = -0.839099646f, tan60 = 1.73205078f, tan80 = 5.67128182f;
    std::vector<Scene> all;
    for (Model model : {ModelMatte, ModelGlossy, ModelRocky}) {
        const char *m = model == ModelMatte ? "Matte" : model == ModelGlossy ? "Glossy" : "Rocky";
        auto add = [&](const char *what, MapInputs in) { all.push_back({std::string(m) + what, in}); };
        add("Overhead", defaultInputs(model));
        add("Source30And20", defaultInputs(model, Slope30, Slope20));
        add("Source45And0", defaultInputs(model, tan45, 0));
        add("SourceMinus40And60", defaultInputs(model, tanMinus40, tan60));
        add("Source80AndMinus45", defaultInputs(model, tan80, -tan45));
        add("OneDegreeIsOnePoint", scaled(defaultInputs(model, Slope30, Slope20), 57.28996f));
        add("NegativeScale", scaled(defaultInputs(model, Slope30, Slope20), -57.28996f));
        add("SmallScale", scaled(defaultInputs(model, Slope30, Slope20), 5));
        if (model == ModelGlossy) {
            add("ShareAboveOne", paint(defaultInputs(model, Slope30, Slope20), 1.5f, 16));
            add("SharpPeak", paint(defaultInputs(model, Slope30, Slope20), 0.9f, 200));
            add("FlatPeak", paint(defaultInputs(model, Slope30, Slope20), 0.5f, 0));
        }
    }
    return all;
}

class WholeMap : public ::testing::TestWithParam<Scene> {};

// The target is one column and one row larger than the map, so the walk's
// last column and row (x = W, y = H) are checked as well.
TEST_P(WholeMap, EveryPositionMatchesTheClosedForms)
{
    const MapInputs &in = GetParam().inputs;
    const Canvas canvas = render(in, 298, 298);
    int mismatches = 0;
    for (int x = 0; x < 298; ++x) {
        for (int y = 0; y < 298; ++y) {
            const std::optional<Rgb> expected = expectedAt(in, x, y);
            if (!expected)
                continue;
            if (!(canvas.at(x, y) == *expected) && ++mismatches <= 5)
                ADD_FAILURE() << "(" << x << ", " << y << "): " << canvas.at(x, y) << ", expected " << *expected;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

INSTANTIATE_TEST_SUITE_P(Scenes, WholeMap, ::testing::ValuesIn(scenes()),
                         [](const auto &info) { return info.param.name; });

// --- every pixel as the one-point rule colours it ----------------------------

// The renderer takes the common pixels several at a time and must colour
// each as MapPixelAt does alone: under sources all round and up to the
// horizon, for whole and fractional sharpness, every share, and bands that
// are narrow, wide, overlapping or absent.
struct Light {
    std::string name;
    MapInputs inputs;
};

std::ostream &operator<<(std::ostream &os, const Light &l) { return os << l.name; }

MapInputs banded(MapInputs in, std::array<float, BandCount> levels, float tolerance)
{
    in.levels = levels;
    in.tolerances.fill(tolerance);
    return in;
}

std::vector<Light> lights()
{
    struct Source {
        const char *name;
        float p, q;
    };
    const Source sources[] = {{"Overhead", 0, 0},           {"Source30And20", Slope30, Slope20},
                              {"SourceMinus70And10", -2.7474774f, 0.17632698f}, {"Source0AndMinus85", 0, -11.430052f},
                              {"Source60And60", 1.7320508f, 1.7320508f}};
    struct Paint {
        const char *name;
        float s, n;
    };
    const Paint paints[] = {{"", 0.5f, 16},          {"Share0", 0, 16},        {"Share1", 1, 16},
                            {"ShareAboveOne", 1.5f, 3}, {"Sharpness1", 0.5f, 1}, {"Sharpness16AndAHalf", 0.5f, 16.5f},
                            {"Sharpness1000", 0.9f, 1000}, {"Sharpness0", 0.5f, 0}};
    const std::array<float, BandCount> overlapping{0.5f, 0.52f, 0.54f, 0.56f, 0.3f, 0.8f, 0.95f};
    std::vector<Light> all;
    for (Model model : {ModelMatte, ModelGlossy, ModelRocky}) {
        const std::string m = model == ModelMatte ? "Matte" : model == ModelGlossy ? "Glossy" : "Rocky";
        for (const Source &source : sources) {
            const MapInputs in = defaultInputs(model, source.p, source.q);
            all.push_back({m + source.name, in});
            all.push_back({m + source.name + "WideOverlappingBands", banded(in, overlapping, 0.03f)});
            all.push_back({m + source.name + "NoBands", withoutBands(in)});
            if (model != ModelGlossy)
                continue;
            for (const Paint &p : paints) {
                if (*p.name)
                    all.push_back({m + source.name + p.name, paint(in, p.s, p.n)});
            }
        }
        all.push_back({m + "SmallScale", scaled(defaultInputs(model, Slope30, Slope20), 0.5f)});
        all.push_back({m + "NarrowMap", [&] {
                           MapInputs in = defaultInputs(model, Slope30, Slope20);
                           in.width = 6;
                           return in;
                       }()});
    }
    return all;
}

class LanesAndOnePointRule : public ::testing::TestWithParam<Light> {};

TEST_P(LanesAndOnePointRule, EveryPixelAgrees)
{
    const MapInputs &in = GetParam().inputs;
    const int width = int(in.width) + 1, height = int(in.height) + 1;
    for (int threads : {1, 3}) {
        MapInputs drawn = in;
        drawn.threads = threads;
        const Canvas canvas = render(drawn, width, height);
        int mismatches = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const uint32_t expected = MapPixelAt(in, x, y).argb();
                if (canvas.raw(x, y) != expected && ++mismatches <= 5)
                    ADD_FAILURE() << "(" << x << ", " << y << ") on " << threads << " threads: " << std::hex
                                  << canvas.raw(x, y) << ", the rule " << expected;
            }
        }
        EXPECT_EQ(mismatches, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Lights, LanesAndOnePointRule, ::testing::ValuesIn(lights()),
                         [](const auto &info) { return info.param.name; });

// --- geometry ----------------------------------------------------------------

TEST(MapGeometry, PositiveSecondAngleLightsAboveTheCentre)
{
    // 30 degrees as the second angle: the brightest matte orientation is
    // q = -0.577, 28.9 rows above the centre row 148.5.
    const Canvas canvas = render(withoutBands(defaultInputs(ModelMatte, 0, Slope30)));
    const int column = 140;
    int brightest = canvas.at(column, 0).r;
    for (int y = 0; y < 297; ++y)
        brightest = std::max(brightest, canvas.at(column, y).r);
    for (int y = 0; y < 297; ++y) {
        if (canvas.at(column, y).r == brightest) {
            EXPECT_LT(y, 148) << "row " << y << " is as bright as the brightest";
        }
    }
    // Row 120 (q = -0.570) against its mirror row 177 (q = +0.570):
    // cos i 0.98926 and 0.49947, g 252.26 and 127.37.
    EXPECT_EQ(canvas.at(column, 120), (Rgb{252, 252, 252}));
    EXPECT_EQ(canvas.at(column, 177), (Rgb{127, 127, 127}));
    // With the bands of the start-up the latter lies in band 4.
    EXPECT_EQ(render(defaultInputs(ModelMatte, 0, Slope30)).at(column, 177), (Rgb{127, 157, 167}));
}

TEST(MapGeometry, FirstAngleLightsToTheRight)
{
    // 45 and 0: brightest where p = 1, 50 pixels right of the centre.
    const Canvas canvas = render(withoutBands(defaultInputs(ModelMatte, 1.0, 0)));
    int brightest = 0;
    for (int x = 0; x < 297; ++x)
        brightest = std::max(brightest, canvas.at(x, 140).r);
    for (int x = 0; x < 297; ++x) {
        if (canvas.at(x, 140).r == brightest) {
            EXPECT_GT(x, 148) << "column " << x;
        }
    }
}

// See docs/design-rules.md, "The walk covers 298 × 298 positions".
TEST(MapGeometry, WalkCovers298By298Positions)
{
    // A target two columns and rows wider than the map: the walk reaches x = W
    // and y = H (column and row 297) and nothing beyond.
    const Canvas canvas = render(defaultInputs(ModelMatte, Slope30, Slope20), 299, 299);
    for (int i = 0; i < 299; ++i) {
        EXPECT_TRUE(canvas.written(297, i < 298 ? i : 0)) << "column 297, row " << i;
        EXPECT_TRUE(canvas.written(i < 298 ? i : 0, 297)) << "row 297, column " << i;
        EXPECT_FALSE(canvas.written(298, i)) << "column 298, row " << i;
        EXPECT_FALSE(canvas.written(i, 298)) << "row 298, column " << i;
    }
}

// See docs/design-rules.md, "The walk covers 298 × 298 positions".
TEST(MapGeometry, LastColumnAndRowLeaveNoTrace)
{
    // A 297 x 297 target with spare columns and rows in its buffer: every
    // pixel of the target is written, nothing around it.
    for (Model model : {ModelMatte, ModelGlossy, ModelRocky}) {
        const Canvas canvas = render(defaultInputs(model, Slope30, Slope20));
        for (int y = 0; y < canvas.rows; ++y)
            for (int x = 0; x < canvas.stride; ++x)
                ASSERT_EQ(canvas.written(x, y), x < 297 && y < 297) << model << " (" << x << ", " << y << ")";
    }
}

TEST(MapGeometry, SecondRenderOverwritesEveryPixel)
{
    Canvas canvas(297, 297);
    RenderMapPixels(defaultInputs(ModelGlossy, Slope30, Slope20), canvas.target());
    RenderMapPixels(defaultInputs(ModelRocky), canvas.target());
    const Canvas fresh = render(defaultInputs(ModelRocky));
    EXPECT_TRUE(canvas.bits == fresh.bits);
}

// --- failures ----------------------------------------------------------------

struct Position {
    int x, y;
};

struct DrawnPixel {
    const char *what;
    int x, y;
    Rgb expected;
};

// Hand-worked pixels that the walk drew before it failed.
void expectDrawn(const Canvas &canvas, const std::vector<DrawnPixel> &pixels)
{
    for (const DrawnPixel &p : pixels)
        EXPECT_EQ(canvas.at(p.x, p.y), p.expected) << p.what << " at (" << p.x << ", " << p.y << ")";
}

// Column by column, each column from the top.
bool before(int x, int y, Position at) { return x < at.x || (x == at.x && y < at.y); }

void expectWrittenUpTo(const Canvas &canvas, const MapInputs &in, Position failing)
{
    int wrong = 0;
    for (int x = 0; x < 297; ++x) {
        for (int y = 0; y < 297; ++y) {
            const bool shouldBe = before(x, y, failing);
            if (canvas.written(x, y) != shouldBe) {
                if (++wrong <= 5)
                    ADD_FAILURE() << "(" << x << ", " << y << ") " << (shouldBe ? "not written" : "written");
                continue;
            }
            if (shouldBe) {
                const std::optional<Rgb> expected = expectedAt(in, x, y);
                if (expected && !(canvas.at(x, y) == *expected) && ++wrong <= 5)
                    ADD_FAILURE() << "(" << x << ", " << y << "): " << canvas.at(x, y) << ", expected " << *expected;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

rt::ErrorNumber renderExpectingFailure(const MapInputs &in, Canvas &canvas)
{
    try {
        RenderMapPixels(in, canvas.target());
    } catch (const rt::RuntimeError &error) {
        return error.number();
    }
    ADD_FAILURE() << "the render did not fail";
    return rt::ErrorNumber(0);
}

// See docs/design-rules.md, "A failure leaves what the walk in column order leaves".
TEST(MapFailure, ZeroBaseToANegativePowerStopsThere)
{
    // n = -1 at a scale where position (103, 130), offsets (-45.5, -18.5),
    // lies at radius sqrt(2412.5) = 49.11721, the scale itself: base
    // 2 cos i cos e - 1 comes out exactly 0 there, and 0^-1 divides by zero.
    MapInputs in = paint(scaled(defaultInputs(ModelGlossy), 49.1172066f), 0.5f, -1);
    const Position failing{103, 130};
    {
        const float cx = -45.5f, cy = -18.5f;
        const double c = CosIncidenceOf(cx / in.mapScale, cy / in.mapScale, 0, 0, 1, 1);
        const double cosI = std::cos(IncidenceAngleOf(c)), cosE = std::cos(EmissionAngleOf(cx, cy, in.mapScale));
        ASSERT_EQ((cosI + cosI) * cosE - 1.0, 0.0) << "the fixture needs a base of exactly 0";
    }
    Canvas canvas(297, 297);
    EXPECT_EQ(renderExpectingFailure(in, canvas), rt::ErrorNumber::DivisionByZero);
    expectWrittenUpTo(canvas, in, failing);
    // Before it n = -1 leaves the brightness (1 - s) cos i.
    expectDrawn(canvas, {
                            {"corner", 0, 0, {29, 29, 29}},            // cos i 0.22773, half of it, g 29.04
                            {"row axis", 60, 149, {101, 101, 101}},    // g 61.87
                            {"positive base", 102, 140, {92, 92, 92}}, // base 0.038, g 91.87
                            {"just before", 103, 129, {90, 90, 90}},   // g 89.80
                        });
}

// See docs/design-rules.md, "A failure leaves what the walk in column order leaves".
TEST(MapFailure, OverflowingPowerStopsAtTheFirstPositiveBase)
{
    // n = -1e30 under an overhead source: every base in (0, 1) overflows.
    // base > 0 is 2 / (1 + r^2) > 1 roughly, r < 1: the first such position in
    // column order is (99, 142), offsets (-49.5, -6.5), r^2 = 2492.5 / 50.014137^2
    // = 0.99644; (99, 141) has r^2 = 2506.5 / 2501.41 = 1.0020.
    const MapInputs in = paint(defaultInputs(ModelGlossy), 0.5f, -1e30f);
    Position failing{-1, -1};
    for (int x = 0; x < 297 && failing.x < 0; ++x)
        for (int y = 0; y < 297; ++y)
            if (oracle::pointAt(sceneOf(in), x, y).base > 0) {
                failing = {x, y};
                break;
            }
    ASSERT_EQ(failing.x, 99);
    ASSERT_EQ(failing.y, 142);
    Canvas canvas(297, 297);
    EXPECT_EQ(renderExpectingFailure(in, canvas), rt::ErrorNumber::Overflow);
    expectWrittenUpTo(canvas, in, failing);
    expectDrawn(canvas, {
                            {"corner", 0, 0, {30, 30, 30}},
                            {"row axis", 60, 149, {102, 102, 102}},
                            {"just before", 99, 141, {90, 90, 90}},
                        });
}

// See docs/design-rules.md, "A failure leaves what the walk in column order leaves".
TEST(MapFailure, ColourBeyondTheComponentRangeStopsThere)
{
    // s = 300: where the peak is absent the brightness is -299 cos i, and
    // grey levels below -32768.5 do not fit a component; the first such
    // position in column order is (105, 70). The colouring fails there after
    // the arithmetic of the position has succeeded, on one thread and on
    // many alike.
    const MapInputs paintedIn = paint(defaultInputs(ModelGlossy, Slope30, Slope20), 300, 16);
    const auto overflows = [&](int x, int y) {
        const oracle::Point c = oracle::pointAt(sceneOf(paintedIn), x, y);
        if (!(c.cosI > 0))
            return false;
        const LD g = oracle::greyLevel(c.phi);
        const LD v = std::nearbyint(c.axis ? oracle::axisGrey(g) : g);
        return v < -32768 || v > 32767;
    };
    Position failing{-1, -1};
    for (int x = 0; x < 297 && failing.x < 0; ++x)
        for (int y = 0; y < 297; ++y)
            if (overflows(x, y)) {
                failing = {x, y};
                break;
            }
    ASSERT_EQ(failing.x, 105);
    ASSERT_EQ(failing.y, 70);
    for (int threads : {1, 0}) {
        MapInputs in = paintedIn;
        in.threads = threads;
        Canvas canvas(297, 297);
        EXPECT_EQ(renderExpectingFailure(in, canvas), rt::ErrorNumber::Overflow) << threads;
        expectWrittenUpTo(canvas, in, failing);
    }
}

// A scale that fails at the very first position leaves the picture untouched.
struct FirstPositionCase {
    const char *name;
    float scale;
    std::vector<Model> models;
    double slopeP, slopeQ;
    rt::ErrorNumber error;
};

// See docs/design-rules.md, "A failure leaves what the walk in column order leaves".
TEST(MapFailure, ScaleThatFailsAtTheFirstPositionDrawsNothing)
{
    const FirstPositionCase cases[] = {
        // 148.5 / 1e-37 is beyond the 32-bit range.
        {"gradient beyond the float range", 1e-37f, {ModelMatte, ModelGlossy, ModelRocky}, Slope30, Slope20,
         rt::ErrorNumber::Overflow},
        {"zero scale", 0, {ModelMatte}, 0, 0, rt::ErrorNumber::DivisionByZero},
    };
    for (const FirstPositionCase &c : cases) {
        for (Model model : c.models) {
            SCOPED_TRACE(std::string(c.name) + ", model " + std::to_string(model));
            const MapInputs in = scaled(defaultInputs(model, c.slopeP, c.slopeQ), c.scale);
            Canvas canvas(297, 297);
            EXPECT_EQ(renderExpectingFailure(in, canvas), c.error);
            for (uint32_t p : canvas.bits)
                ASSERT_EQ(p, Untouched);
        }
    }
}

} // namespace
