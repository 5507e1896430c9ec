// SPDX-License-Identifier: GPL-3.0-or-later
// The grid renderer on a grid of its own kind, as a surface image has it: a
// gradient per pixel, some pixels off the surface in a background colour, one
// whose orientation cannot be had. Checked against that kind's one-point rule,
// pixel for pixel and in what a failure leaves.
#include "reflectance/grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using namespace reflectance;

namespace {

constexpr int Width = 31, Height = 27;
constexpr uint32_t Background = 0xFF102030u;
constexpr uint32_t Untouched = 0x00123456u; // no drawn pixel has alpha 0

// A bowl of radius 13 about (15, 13); the pixel (20, 9) is broken: its
// orientation cannot be had, and the rule raises there.
struct Spot {
    bool onSurface = false, axis = false, broken = false;
    float p = 0, q = 0;
};

Spot spotAt(int x, int y, bool withBroken)
{
    Spot s;
    s.broken = withBroken && x == 20 && y == 9;
    const int u = x - 15, v = y - 13;
    s.onSurface = u * u + v * v < 13 * 13;
    s.axis = u == 0 || v == 0;
    s.p = float(u) / 6.0f;
    s.q = float(v) / 6.0f;
    return s;
}

// The kind's one-point rule: the background off the surface, else the
// orientation's own colour.
uint32_t ruleAt(const Lighting &light, const Bands &bands, int x, int y, bool withBroken)
{
    const Spot s = spotAt(x, y, withBroken);
    if (s.broken)
        rt::raise(rt::ErrorNumber::DivisionByZero);
    if (!s.onSurface)
        return Background;
    return OrientationColourOf(light, bands, s.p, s.q, s.axis).argb();
}

OrientationGrid gridOf(bool withBroken)
{
    OrientationGrid grid;
    grid.reset(Width, Height, true);
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            const Spot s = spotAt(x, y, withBroken);
            const std::size_t i = grid.at(x, y);
            if (s.broken) {
                grid.flags[i] = OrientationGrid::ByRule;
                grid.anyByRule = true;
            } else if (s.onSurface) {
                grid.place(i, s.p, s.q, s.axis);
                grid.cosEmission[i] = CosEmissionOf(s.p, s.q);
            }
        }
    }
    return grid;
}

GridLook lookOf(Model model, double ps, double qs, float s, float n, int threads, bool withBroken)
{
    GridLook look;
    look.light = Lighting::of(model, ps, qs, s, n);
    std::array<float, BandCount> levels{}, tolerances{};
    for (int k = 0; k < BandCount; ++k) {
        levels[k] = float(0.9 - k * 0.1);
        tolerances[k] = 0.01f;
    }
    look.bands = Bands::from(levels, tolerances);
    look.background = Background;
    look.threads = threads;
    look.onePoint = [light = look.light, bands = look.bands, withBroken](int x, int y) {
        return ruleAt(light, bands, x, y, withBroken);
    };
    return look;
}

// A buffer with spare columns and rows around the target it hands out.
struct Canvas {
    int width, height, stride;
    std::vector<uint32_t> bits;
    Canvas(int w, int h) : width(w), height(h), stride(w + 2), bits(std::size_t(stride) * (h + 2), Untouched) {}
    PixelTarget target() { return {bits.data(), stride, width, height}; }
    uint32_t at(int x, int y) const { return bits[std::size_t(y) * stride + x]; }
};

// What the walk in column order leaves, with the error it stops at.
struct Walked {
    Canvas canvas;
    std::optional<rt::ErrorNumber> error;
};

Walked walkedInColumnOrder(const GridLook &look, int width, int height)
{
    Walked w{Canvas(width, height), std::nullopt};
    try {
        DrawInColumnOrder(Width, Height, w.canvas.target(), look.onePoint);
    } catch (const rt::RuntimeError &e) {
        w.error = e.number();
    }
    return w;
}

Walked drawn(const OrientationGrid &grid, const GridLook &look, int width, int height)
{
    Walked w{Canvas(width, height), std::nullopt};
    std::vector<uint32_t> former;
    try {
        DrawGrid(grid, look, w.canvas.target(), former);
    } catch (const rt::RuntimeError &e) {
        w.error = e.number();
    }
    return w;
}

std::string firstDifference(const Canvas &a, const Canvas &b)
{
    std::ostringstream out;
    for (int y = 0; y < a.height + 2; ++y)
        for (int x = 0; x < a.stride; ++x)
            if (a.at(x, y) != b.at(x, y)) {
                out << "(" << x << ", " << y << "): " << std::hex << a.at(x, y) << " against " << b.at(x, y);
                return out.str();
            }
    return "none";
}

struct Light {
    const char *name;
    Model model;
    double ps, qs;
    float s, n;
};

const Light Lights[] = {
    {"matte overhead", ModelMatte, 0, 0, 0.5f, 16},        {"matte oblique", ModelMatte, 0.8, -0.5, 0.5f, 16},
    {"glossy", ModelGlossy, 0.3, 0.2, 0.5f, 16},           {"glossy sharp", ModelGlossy, -0.6, 0.1, 0.9f, 200},
    {"rocky", ModelRocky, 0.5, 0.5, 0.5f, 16},             {"rocky grazing", ModelRocky, -3, 1, 0.5f, 16},
};

TEST(SurfaceGrid, EveryPixelIsItsOnePointRule)
{
    const OrientationGrid grid = gridOf(false);
    for (const Light &l : Lights) {
        for (int threads : {1, 3, 4}) {
            const GridLook look = lookOf(l.model, l.ps, l.qs, l.s, l.n, threads, false);
            const Walked expected = walkedInColumnOrder(look, Width, Height);
            ASSERT_FALSE(expected.error) << l.name;
            const Walked image = drawn(grid, look, Width, Height);
            EXPECT_FALSE(image.error) << l.name;
            EXPECT_TRUE(image.canvas.bits == expected.canvas.bits)
                << l.name << ", threads " << threads << ": " << firstDifference(image.canvas, expected.canvas);
            EXPECT_EQ(image.canvas.at(0, 0), Background) << l.name;
            EXPECT_EQ(image.canvas.at(Width - 1, Height / 2), Background) << l.name;
            EXPECT_NE(image.canvas.at(15, 13), Background) << l.name;
        }
    }
}

// Where the rule fails, at a position the grid has no orientation for or
// where the light overflows the glossy power, the renderer raises the same
// error and leaves what the walk in column order leaves, on any number of
// threads and on a target smaller than the grid.
// See docs/design-rules.md, "A failure leaves what the walk in column order leaves".
TEST(SurfaceGrid, AFailureLeavesWhatTheWalkInColumnOrderLeaves)
{
    const struct {
        const char *name;
        bool broken;
        Light light;
    } cases[] = {
        {"broken pixel", true, {"", ModelGlossy, 0.3, 0.2, 0.5f, 16}},
        {"broken pixel, matte", true, {"", ModelMatte, 0.3, 0.2, 0.5f, 16}},
        {"overflowing power", false, {"", ModelGlossy, 0.3, 0.2, 0.5f, -1000}},
        {"colour beyond the range", false, {"", ModelGlossy, 0.3, 0.2, 300, 16}},
    };
    for (const auto &c : cases) {
        const OrientationGrid grid = gridOf(c.broken);
        for (const auto &[width, height] : {std::pair{Width, Height}, {Width - 1, Height - 2}}) {
            for (int threads : {1, 2, 4}) {
                const Light &l = c.light;
                const GridLook look = lookOf(l.model, l.ps, l.qs, l.s, l.n, threads, c.broken);
                const Walked expected = walkedInColumnOrder(look, width, height);
                ASSERT_TRUE(expected.error) << c.name;
                ASSERT_NE(expected.canvas.at(0, 0), Untouched) << c.name << ": the walk fails past its start";
                const Walked image = drawn(grid, look, width, height);
                EXPECT_EQ(image.error, expected.error) << c.name << ", threads " << threads;
                EXPECT_TRUE(image.canvas.bits == expected.canvas.bits)
                    << c.name << ", " << width << " x " << height << ", threads " << threads << ": "
                    << firstDifference(image.canvas, expected.canvas);
            }
        }
    }
}

// Stretches of a row wholly off the surface, a run of lanes off it and a
// run half on it, on a target narrower and lower than the grid: the
// background where the grid has no orientation and nothing beyond the target.
TEST(SurfaceGrid, RowsOffTheSurfaceAreTheBackgroundWithinTheTarget)
{
    constexpr int columns = 300, rows = 6, width = 250, height = 5;
    const auto onSurface = [](int x, int y) {
        return (y == 1 && x >= 130 && x < 134) || (y == 2 && x < 202) || (y == 3 && x >= 131) || y == 4;
    };
    OrientationGrid grid;
    grid.reset(columns, rows, true);
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < columns; ++x) {
            if (!onSurface(x, y))
                continue;
            const float p = float(x - 150) / 60.0f, q = float(y - 3) / 2.0f;
            grid.place(grid.at(x, y), p, q, false);
            grid.cosEmission[grid.at(x, y)] = CosEmissionOf(p, q);
        }
    }
    for (const Light &l : Lights) {
        GridLook look = lookOf(l.model, l.ps, l.qs, l.s, l.n, 1, false);
        Canvas canvas(width, height);
        std::vector<uint32_t> former;
        DrawGrid(grid, look, canvas.target(), former);
        for (int y = 0; y < height + 2; ++y) {
            for (int x = 0; x < width + 2; ++x) {
                uint32_t expected = Untouched;
                if (x < width && y < height)
                    expected = onSurface(x, y) ? OrientationColourOf(look.light, look.bands, float(x - 150) / 60.0f,
                                                                     float(y - 3) / 2.0f, false)
                                                     .argb()
                                               : Background;
                ASSERT_EQ(canvas.at(x, y), expected) << l.name << " at (" << x << ", " << y << ")";
            }
        }
    }
}

// A grid without the cos e its light's model takes is a caller's mistake,
// refused before anything is drawn.
TEST(SurfaceGrid, RefusesAModelWhoseCosEIsMissing)
{
    OrientationGrid grid;
    grid.reset(4, 3, false);
    Canvas canvas(4, 3);
    std::vector<uint32_t> former;
    GridLook look = lookOf(ModelRocky, 0, 0, 0.5f, 16, 1, false);
    EXPECT_THROW(DrawGrid(grid, look, canvas.target(), former), std::logic_error);
    EXPECT_EQ(canvas.at(0, 0), Untouched);
    look = lookOf(ModelMatte, 0, 0, 0.5f, 16, 1, false);
    DrawGrid(grid, look, canvas.target(), former);
    EXPECT_EQ(canvas.at(0, 0), Background) << "every position is off the surface until placed";
}

// The renderer decides a lit pixel from its brightness on lanes, or from
// bounds on it, without the incidence angle, and must colour it as the full
// rule does where the brightness lies a hair either side of the edge between
// two grey levels, where its level's float rounds onto that edge, and where
// a band begins or ends there: cos e set (cosEOf, for a level and a row) for
// levels v + 1/2 + t at every v, for t from 2^-45 to 2^-3 either side and
// over the neighbouring doubles of cos e; then rows whose neighbouring
// pixels lie at far apart levels, near different bands.
template <class CosEOf, class BrightnessOf>
void ExpectTheFullRuleAtTheEdgesOfTheGreyLevels(const Lighting &light, CosEOf cosEOf, BrightnessOf brightnessOf)
{
    const double c = CosIncidenceOf(0.0f, 0.0f, light.sourceP, light.sourceQ, 1, 1);
    std::vector<double> offsets{0};
    for (int k = 3; k <= 45; ++k) {
        offsets.push_back(std::ldexp(1.0, -k));
        offsets.push_back(-std::ldexp(1.0, -k));
    }
    constexpr int Neighbours = 6;
    const int columns = int(offsets.size()) + 2 * Neighbours, rows = 2 * 255 + 40;
    OrientationGrid grid;
    grid.reset(columns, rows, true);
    std::vector<double> edges; // brightnesses at the half levels, for the bands
    for (int v = 0; v < 255; ++v)
        edges.push_back((v + 0.5) / 255.0);
    for (int y = 0; y < rows; ++y) {
        const bool mixed = y >= 2 * 255;
        for (int x = 0; x < columns; ++x) {
            const int v = mixed ? (x * 53 + y * 7) % 255 : y / 2;
            double cosE;
            if (mixed) {
                cosE = cosEOf(c, v + 0.5 + offsets[std::size_t(x + y) % offsets.size()], y);
            } else if (x < int(offsets.size())) {
                cosE = cosEOf(c, v + 0.5 + offsets[std::size_t(x)], y);
            } else {
                cosE = cosEOf(c, v + 0.5, y);
                for (int step = x - int(offsets.size()) - Neighbours; step != 0; step += step < 0 ? 1 : -1)
                    cosE = std::nextafter(cosE, step < 0 ? 0.0 : 2.0);
            }
            const std::size_t i = grid.at(x, y);
            grid.place(i, 0.0f, 0.0f, false);
            grid.cosEmission[i] = std::clamp(cosE, 0.0, 1.0);
        }
    }
    const auto ruleAtPosition = [&](const Bands &bands, int x, int y) {
        const double cosE = grid.cosEmission[grid.at(x, y)];
        Shading s;
        s.cosIncidence = c;
        s.incidence = IncidenceAngleOf(c);
        s.brightness = brightnessOf(std::cos(s.incidence), cosE);
        return MapColourOf(s, false, bands).argb();
    };
    Bands none;
    none.low.fill(2);
    none.high.fill(3);
    Bands atEdges; // bands from one half level to another, some beginning where another ends
    for (int k = 0; k < BandCount; ++k) {
        atEdges.low[std::size_t(k)] = edges[std::size_t(7 + 36 * k)];
        atEdges.high[std::size_t(k)] = edges[std::size_t(7 + 36 * k + (k % 2 == 0 ? 1 : 36))];
    }
    Bands narrow; // one level wide, around the edge of each
    for (int k = 0; k < BandCount; ++k) {
        const double half = edges[std::size_t(20 + 33 * k)];
        narrow.low[std::size_t(k)] = half - 0.25 / 255;
        narrow.high[std::size_t(k)] = half + (k % 2 == 0 ? 0.0 : 0.25 / 255);
    }
    const struct {
        const char *name;
        Bands bands;
    } looks[] = {{"no bands", none}, {"bands at the edges", atEdges}, {"narrow bands", narrow}};
    for (const auto &l : looks) {
        for (int threads : {1, 3}) {
            GridLook look;
            look.light = light;
            look.bands = l.bands;
            look.background = Background;
            look.threads = threads;
            look.onePoint = [&](int x, int y) { return ruleAtPosition(l.bands, x, y); };
            Canvas canvas(columns, rows);
            std::vector<uint32_t> former;
            DrawGrid(grid, look, canvas.target(), former);
            int wrong = 0;
            for (int y = 0; y < rows; ++y) {
                for (int x = 0; x < columns; ++x) {
                    const uint32_t expected = ruleAtPosition(l.bands, x, y);
                    if (canvas.at(x, y) != expected && ++wrong <= 5)
                        ADD_FAILURE() << l.name << ", threads " << threads << ", row " << y << ", column " << x
                                      << ": " << std::hex << canvas.at(x, y) << " against " << expected;
                }
            }
            EXPECT_EQ(wrong, 0) << l.name;
        }
    }
}

// Rocky: below the fold (cos i / cos e) on even rows, above it (cos e / cos
// i) on odd ones.
TEST(SurfaceGrid, AtTheEdgesOfTheGreyLevelsAsTheFullRule)
{
    // cos i = 1 / sqrt(401) at the gradient (0, 0)
    ExpectTheFullRuleAtTheEdgesOfTheGreyLevels(
        Lighting::of(ModelRocky, 20, 0, 0.5f, 16),
        [](double c, double level, int y) { return y % 2 == 1 ? level / 255.0 * c : c * 255.0 / level; },
        [](double cosI, double cosE) { return RockyBrightness(cosI, cosE); });
}

// Glossy paint under the source straight above (cos i = 1, cos g = 1), so
// that brightness 1/2 + s (n + 1) / 2 (2 cos e - 1)^n above the power's
// reach, for a few sharpnesses: the power, its reach and the diffuse share
// alone below it.
TEST(SurfaceGrid, GlossyAtTheEdgesOfTheGreyLevelsAsTheFullRule)
{
    for (const float n : {1.0f, 2.0f, 16.0f, 999.0f}) {
        SCOPED_TRACE(n);
        const Lighting light = Lighting::of(ModelGlossy, 0, 0, 0.5f, n);
        ASSERT_EQ(light.cosPhase, 1.0);
        const double amplitude = 0.5 * (double(n) + 1.0) / 2.0;
        ExpectTheFullRuleAtTheEdgesOfTheGreyLevels(
            light,
            [&](double, double level, int) {
                const double specular = level / 255.0 - 0.5;
                return specular <= 0 ? 0.25 : (std::pow(specular / amplitude, 1.0 / double(n)) + 1.0) / 2.0;
            },
            [&](double cosI, double cosE) { return GlossyBrightness(cosI, cosE, light.cosPhase, 0.5f, n); });
    }
}

} // namespace
