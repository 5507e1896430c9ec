// SPDX-License-Identifier: GPL-3.0-or-later
// Photometric stereo in the core: the closed form against pixels worked by
// hand, the search from every start cell around a table of orientations,
// the pixels it must not guess, the refused sources, and the accuracy on the
// built-in surfaces.
#include "oracle.h"
#include "stereo/isophotes.h"
#include "stereo/stereo.h"
#include "stereo/stereosearch.h"
#include "reflectance/fieldvalues.h"
#include "surface/surface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <iostream>
#include <random>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

using namespace recovery;
using reflectance::Model;
using reflectance::ModelGlossy;
using reflectance::ModelMatte;
using reflectance::ModelRocky;

namespace recovery {
// For the failure messages.
inline void PrintTo(PixelStatus status, std::ostream *os) { *os << StatusName(status); }
} // namespace recovery

namespace {

using LD = oracle::LD;

StereoInputs inputsFor(Model model, std::array<SourceAngles, 3> sources = StartSources)
{
    StereoInputs in;
    in.model = model;
    in.sources = sources;
    return in;
}

// One pixel of orientation (p, q), as a field of one pixel.
StereoImages imagesOf(const std::vector<std::array<float, 2>> &gradients, const StereoInputs &in)
{
    std::vector<float> p, q;
    for (const auto &g : gradients) {
        p.push_back(g[0]);
        q.push_back(g[1]);
    }
    const std::vector<uint8_t> inside(gradients.size(), 1);
    return ImageUnder(int(gradients.size()), 1, p, q, inside, in);
}

// Brightnesses typed by hand, every pixel on the domain and lit.
StereoImages typedImages(const std::vector<std::array<double, 3>> &phi)
{
    StereoImages images;
    images.columns = int(phi.size());
    images.rows = 1;
    images.inside.assign(phi.size(), 1);
    images.trueP.assign(phi.size(), 0.0f);
    images.trueQ.assign(phi.size(), 0.0f);
    images.trueNormal.assign(phi.size(), {0, 0, 1});
    for (int k = 0; k < 3; ++k) {
        images.lit[k].assign(phi.size(), 1);
        for (const auto &v : phi)
            images.phi[k].push_back(v[k]);
    }
    return images;
}

// Sources at 45° to the right, to the left and upward: unit directions
// (1, 0, 1) / √2, (−1, 0, 1) / √2 and (0, −1, 1) / √2 in the map's frame.
constexpr std::array<SourceAngles, 3> Square{{{45, 0}, {-45, 0}, {0, 45}}};

TEST(StereoClosedForm, HandWorkedPixels)
{
    // ρ n · (1, 0, 1) = √2 φ1, ρ n · (−1, 0, 1) = √2 φ2, ρ n · (0, −1, 1) = √2 φ3.
    struct Case {
        std::array<double, 3> phi;
        double p, q, albedo;
    };
    const LD r2 = std::sqrt(LD(2));
    const Case cases[] = {
        // ρ n = √2 (0, 0, 0.8 / √2): the viewer's direction at albedo 0.8.
        {{double(0.8L / r2), double(0.8L / r2), double(0.8L / r2)}, 0, 0, 0.8},
        // ρ n = √2 (0.2, 0, 0.7): p = 2 / 7, ρ = √(2 · 0.53).
        {{0.9, 0.5, 0.7}, 2.0 / 7.0, 0, double(std::sqrt(LD(1.06)))},
        // ρ n = √2 (0, 0.3, 0.6): q = 1 / 2 (downward), ρ = √(2 · 0.45).
        {{0.6, 0.6, 0.3}, 0, 0.5, double(std::sqrt(LD(0.9)))},
        // ρ n = √2 (−0.1, −0.2, 0.4): p = −1 / 4, q = −1 / 2, ρ = √(2 · 0.21).
        {{0.3, 0.5, 0.6}, -0.25, -0.5, double(std::sqrt(LD(0.42)))},
    };
    std::vector<std::array<double, 3>> phi;
    for (const Case &c : cases)
        phi.push_back(c.phi);
    const Recovery r = Recover(typedImages(phi), inputsFor(ModelMatte, Square));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(r.status[i], PixelStatus::Recovered);
        // tan 45° with π as the program takes it is 1 within 2e-9.
        EXPECT_NEAR(r.p[i], cases[i].p, 1e-7);
        EXPECT_NEAR(r.q[i], cases[i].q, 1e-7);
        EXPECT_NEAR(r.albedo[i], cases[i].albedo, 1e-8);
        const LD length = std::sqrt(1 + LD(cases[i].p) * cases[i].p + LD(cases[i].q) * cases[i].q);
        EXPECT_NEAR(r.normal[i][0], double(cases[i].p / length), 1e-8);
        EXPECT_NEAR(r.normal[i][1], double(cases[i].q / length), 1e-8);
        EXPECT_NEAR(r.normal[i][2], double(1 / length), 1e-8);
    }
}

TEST(StereoSources, RefusedWithAReason)
{
    struct Case {
        std::array<SourceAngles, 3> sources;
        const char *says; // a part of the message; none where accepted
    };
    const Case cases[] = {
        {StartSources, nullptr},
        {Square, nullptr},
        {{{{30, 20}, {30, 20}, {0, -35}}}, "Источники 1 и 2 светят с одного направления"},
        {{{{30, 20}, {-30, 20}, {-30, 20}}}, "Источники 2 и 3 светят с одного направления"},
        // tan 210° = tan 30°: the same direction by other angles.
        {{{{30, 20}, {-30, 20}, {210, 20}}}, "Источники 1 и 3"},
        // All in the plane y = 0 with the viewer.
        {{{{30, 0}, {-30, 0}, {10, 0}}}, "лежат в одной плоскости"},
        // In the plane through the viewer along the diagonal.
        {{{{10, 10}, {-20, -20}, {35, 35}}}, "лежат в одной плоскости"},
        // Nearly so: a hundredth of a degree off that plane.
        {{{{30, 0}, {-30, 0}, {10, 0.01f}}}, "лежат в одной плоскости"},
    };
    for (const Case &c : cases) {
        const auto refusal = SourcesRefusal(c.sources);
        SCOPED_TRACE(c.says ? c.says : "accepted");
        if (!c.says) {
            EXPECT_FALSE(refusal) << str(*refusal);
            continue;
        }
        ASSERT_TRUE(refusal);
        EXPECT_TRUE(refusal->contains(QString::fromUtf8(c.says))) << str(*refusal);
    }
}

// Orientations across the region all three sources light, for each model.
struct SearchCase {
    Model model;
    float p, q;
};

class StereoSearch : public testing::TestWithParam<SearchCase> {};

// Whether a source's t = (p ps + q qs + 1) / |(ps, qs, 1)| lies beyond 1 at one gradient and not at the other.
bool acrossFold(const search::Problem &problem, double p1, double q1, double p2, double q2)
{
    for (const search::Source &s : problem.sources) {
        const LD t1 = (p1 * LD(s.ps) + q1 * LD(s.qs) + 1) / LD(s.length);
        const LD t2 = (p2 * LD(s.ps) + q2 * LD(s.qs) + 1) / LD(s.length);
        if ((t1 > 1) != (t2 > 1))
            return true;
    }
    return false;
}

TEST_P(StereoSearch, FindsTheTrueOrientationFromEveryStartCellOfItsBasin)
{
    const SearchCase c = GetParam();
    const StereoInputs in = inputsFor(c.model);
    const StereoImages images = imagesOf({{c.p, c.q}}, in);
    ASSERT_TRUE(images.litByAll(0));
    const std::array<double, 3> phi{images.phi[0][0], images.phi[1][0], images.phi[2][0]};
    const search::Problem problem =
        search::Problem::of(reflectance::EntryOf(c.model), {LightingOf(in, 0), LightingOf(in, 1), LightingOf(in, 2)});

    // Every node of the table within 6° of the truth each way.
    const double sx = std::atan(double(c.p)) * 180 / reflectance::Pi;
    const double sy = std::atan(double(c.q)) * 180 / reflectance::Pi;
    const search::Table table(problem, 1e-3);
    int starts = 0;
    for (int j = 0; j < search::Table::Nodes; ++j) {
        for (int i = 0; i < search::Table::Nodes; ++i) {
            const double ax = search::Table::FirstDegrees + search::Table::StepDegrees * i;
            const double ay = search::Table::FirstDegrees + search::Table::StepDegrees * j;
            if (std::fabs(ax - sx) > 6 || std::fabs(ay - sy) > 6)
                continue;
            // The rocky brightness folds t = cos i / cos e at 1: across a fold lies another basin.
            if (c.model == ModelRocky && acrossFold(problem, table.gradientOf(i), table.gradientOf(j), c.p, c.q))
                continue;
            ++starts;
            const search::Minimum m = search::Refine(problem, phi, table.gradientOf(i), table.gradientOf(j));
            EXPECT_TRUE(m.settled);
            EXPECT_LT(AngleBetween(m.p, m.q, c.p, c.q), 1e-6) << "from " << ax << "°, " << ay << "°";
        }
    }
    EXPECT_GE(starts, 12);
    // And the table's own starts find it, alone.
    const auto minima = search::MinimaFor(problem, table, phi, 1e-16);
    ASSERT_FALSE(minima.empty());
    EXPECT_LT(AngleBetween(minima[0].p, minima[0].q, c.p, c.q), 1e-6);
    EXPECT_LT(minima[0].cost, 1e-20);
    const Recovery r = Recover(images, in);
    EXPECT_EQ(r.status[0], PixelStatus::Recovered);
    EXPECT_LT(r.errorDegrees[0], 1e-5);
}

INSTANTIATE_TEST_SUITE_P(
    Orientations, StereoSearch,
    testing::Values(SearchCase{ModelMatte, 0, 0}, SearchCase{ModelMatte, 0.4f, -0.3f},
                    SearchCase{ModelMatte, -0.7f, 0.2f}, SearchCase{ModelGlossy, 0, 0},
                    SearchCase{ModelGlossy, 0.35f, -0.25f}, SearchCase{ModelGlossy, -0.6f, -0.1f},
                    SearchCase{ModelGlossy, 0.1f, 0.8f}, SearchCase{ModelGlossy, -0.2f, 0.5f},
                    SearchCase{ModelRocky, 0, 0}, SearchCase{ModelRocky, 0.5f, -0.4f},
                    SearchCase{ModelRocky, -0.8f, 0.3f}, SearchCase{ModelRocky, 0.2f, 0.9f}));

// A model that no table of the program holds, φ = cos² i, as a test adds
// one: the search takes the brightness and its derivatives from the row it
// is given, and so finds an orientation under it; and the same row with its
// derivatives left 0 leaves the refinement where it starts.
namespace squared {

double brightness(const reflectance::Lighting &, double cosI, double) { return cosI * cosI; }

reflectance::BrightnessSlope slope(const reflectance::Lighting &, const reflectance::GradientTerms &at)
{
    return {at.cosI * at.cosI, 2 * at.cosI * at.cosIp, 2 * at.cosI * at.cosIq};
}

reflectance::BrightnessSlope flat(const reflectance::Lighting &light, const reflectance::GradientTerms &at)
{
    return {slope(light, at).value, 0, 0};
}

constexpr reflectance::ModelEntry row(reflectance::SlopeOfGradient slope)
{
    return {.model = reflectance::ModelNone,
            .name = "squared",
            .phrase = "",
            .caption = u"",
            .buttonCaption = u"",
            .needsEmission = false,
            .takesIncidenceAngle = false,
            .profileSection = reflectance::NoProfileSection,
            .brightness = brightness,
            .bounds = nullptr,
            .hasBounds = false,
            .paintMayFail = nullptr,
            .slope = slope,
            .crest = reflectance::Crest::TowardSource,
            .linearInNormal = false};
}

} // namespace squared

TEST(StereoSearch, TakesTheBrightnessAndItsDerivativesFromTheModelsRow)
{
    constexpr reflectance::ModelEntry Row = squared::row(squared::slope);
    constexpr reflectance::ModelEntry Flat = squared::row(squared::flat);
    const StereoInputs in = inputsFor(ModelMatte);
    const std::array<reflectance::Lighting, 3> lights{LightingOf(in, 0), LightingOf(in, 1), LightingOf(in, 2)};
    for (const auto &[p0, q0] : {std::pair{0.2, -0.3}, {-0.5, 0.15}, {0.0, 0.0}}) {
        SCOPED_TRACE(testing::Message() << "(" << p0 << ", " << q0 << ")");
        std::array<double, 3> phi;
        for (int k = 0; k < 3; ++k) {
            const LD c = oracle::cosIncidence(p0, q0, lights[k].sourceP, lights[k].sourceQ);
            phi[k] = double(c * c);
        }
        const search::Problem problem = search::Problem::of(Row, lights);
        const search::Table table(problem, 1e-3);
        const auto minima = search::MinimaFor(problem, table, phi, 1e-16);
        EXPECT_TRUE(std::any_of(minima.begin(), minima.end(), [&](const search::Minimum &m) {
            return m.cost < 1e-20 && AngleBetween(m.p, m.q, p0, q0) < 1e-6;
        }));
        // From 2° off in each slope angle.
        const double p1 = std::tan(std::atan(p0) + 2 * reflectance::Pi / 180);
        const double q1 = std::tan(std::atan(q0) - 2 * reflectance::Pi / 180);
        const search::Minimum refined = search::Refine(problem, phi, p1, q1);
        EXPECT_LT(AngleBetween(refined.p, refined.q, p0, q0), 1e-6);
        const search::Minimum stuck = search::Refine(search::Problem::of(Flat, lights), phi, p1, q1);
        EXPECT_EQ(stuck.p, p1);
        EXPECT_EQ(stuck.q, q1);
    }
}

TEST(StereoMethods, OneRowPerMethodAndTheModelsEachServes)
{
    EXPECT_STREQ(Methods[0].name, "closed form");
    EXPECT_STREQ(Methods[1].name, "search");
    for (const MethodEntry &m : Methods)
        EXPECT_EQ(m.sources, 3) << m.name;
    EXPECT_EQ(MethodFor(ModelMatte).method, Method::ClosedForm);
    EXPECT_EQ(MethodFor(ModelGlossy).method, Method::Search);
    EXPECT_EQ(MethodFor(ModelRocky).method, Method::Search);
}

TEST(StereoStatus, UnlitAndAmbiguousPixelsAreCountedNeverGuessed)
{
    // Sources 5° from the viewer: the glossy peak of each is clipped at 1 over
    // the orientations near the viewer's, where no brightness tells them apart.
    const std::array<SourceAngles, 3> near{{{5, 0}, {-5, 0}, {0, 5}}};
    StereoInputs in = inputsFor(ModelGlossy, near);
    // Facing the viewer; beyond the first source's horizon; on no domain; an orientation recovered.
    std::vector<float> p{0, -15, 0.3f, 0.6f}, q{0, 0, 0.1f, -0.5f};
    const std::vector<uint8_t> inside{1, 1, 0, 1};
    const StereoImages images = ImageUnder(4, 1, p, q, inside, in);
    for (int k = 0; k < 3; ++k)
        EXPECT_DOUBLE_EQ(images.phi[k][0], 1.0);
    EXPECT_FALSE(images.lit[0][1]);
    EXPECT_EQ(images.phi[0][1], 0.0);
    const Recovery r = Recover(images, in);
    EXPECT_EQ(r.status[0], PixelStatus::Ambiguous);
    EXPECT_EQ(r.status[1], PixelStatus::Unlit);
    EXPECT_EQ(r.status[2], PixelStatus::Outside);
    EXPECT_EQ(r.status[3], PixelStatus::Recovered);
    EXPECT_LT(r.errorDegrees[3], 1e-5);
    for (std::size_t i : {0, 1, 2}) {
        EXPECT_EQ(r.p[i], 0.0f);
        EXPECT_EQ(r.q[i], 0.0f);
        EXPECT_EQ(r.errorDegrees[i], 0.0);
    }
    EXPECT_EQ(r.summary.domain, 3u);
    EXPECT_EQ(r.summary.recovered, 1u);
    EXPECT_EQ(r.summary.unlit, 1u);
    EXPECT_EQ(r.summary.ambiguous, 1u);
    EXPECT_EQ(RecoveredNormalImage(r).pixel(0, 0), AmbiguousColour.argb());
    EXPECT_EQ(RecoveredNormalImage(r).pixel(1, 0), UnlitColour.argb());
    EXPECT_EQ(RecoveredNormalImage(r).pixel(2, 0), OutsideColour.argb());

    // Two orientations that give the same three brightnesses: the rocky
    // surface folds t = cos i / cos e back below 1, so where the mirror image
    // (−p, q) swaps t1 and t2 of the sources (30 ; 20) and (−30 ; 20) and
    // t1 t2 = 1, both show φ1 = φ2. With ta = tan 30°, qs = −tan 20° and
    // Ls² = 1 + ta² + qs², t1 t2 = ((1 + q qs)² − p² ta²) / Ls².
    StereoInputs rocky = inputsFor(ModelRocky);
    rocky.noise = 1e-4;
    const LD ta = reflectance::SlopeOfDegrees(30), qs = -LD(reflectance::SlopeOfDegrees(20));
    const LD q0 = -1, ls2 = 1 + ta * ta + qs * qs;
    const LD p0 = std::sqrt(((1 + q0 * qs) * (1 + q0 * qs) - ls2) / (ta * ta));
    const StereoImages twice = imagesOf({{float(p0), float(q0)}, {0.2f, -0.1f}}, rocky);
    EXPECT_NEAR(twice.phi[0][0], twice.phi[1][0], 1e-3);
    const Recovery two = Recover(twice, rocky);
    EXPECT_EQ(two.status[0], PixelStatus::Ambiguous);
    EXPECT_EQ(two.status[1], PixelStatus::Recovered);
    const PixelIsophotes crossings = IsophotesAt(twice, rocky, 0, 0);
    ASSERT_EQ(crossings.crossings.size(), 2u);
    for (const auto &c : crossings.crossings) {
        const double toA = AngleBetween(c[0], c[1], double(p0), double(q0));
        const double toMirror = AngleBetween(c[0], c[1], -double(p0), double(q0));
        EXPECT_LT(std::min(toA, toMirror), 0.05);
    }
}

// Under noise the rocky surface's mirror orientation can fit as well as the
// true one: on the 256 × 256 sphere at σ = 0.02, pixel (153, 67) of true
// gradient (0.2694, −0.6391) has one fit 1.2° from the truth and one 25°
// away, of costs 0.16 σ² and 0.07 σ². Both must be found, whichever a
// cluster of starts leads to first.
TEST(StereoStatus, ASecondFitUnderNoiseMakesThePixelAmbiguous)
{
    StereoInputs in = inputsFor(ModelRocky);
    in.noise = 0.02;
    const surface::HeightField field = surface::BuiltInField(surface::Shape::Sphere, 256, 1);
    const StereoImages sphere = ImageUnder(field, in);
    const std::size_t i = sphere.at(153, 67);
    StereoImages one = typedImages({{sphere.phi[0][i], sphere.phi[1][i], sphere.phi[2][i]}});
    one.trueP[0] = sphere.trueP[i];
    one.trueQ[0] = sphere.trueQ[i];
    one.trueNormal[0] = sphere.trueNormal[i];
    ASSERT_NEAR(one.trueP[0], 0.2694, 1e-4);
    ASSERT_NEAR(one.trueQ[0], -0.6391, 1e-4);
    const Recovery r = Recover(one, in);
    EXPECT_EQ(r.status[0], PixelStatus::Ambiguous);
    const PixelIsophotes at = IsophotesAt(one, in, 0, 0);
    ASSERT_GE(at.crossings.size(), 2u);
    bool nearTruth = false, mirror = false;
    for (const auto &c : at.crossings) {
        const double toTruth = AngleBetween(c[0], c[1], one.trueP[0], one.trueQ[0]);
        nearTruth = nearTruth || toTruth < 2;
        mirror = mirror || toTruth > 20;
    }
    EXPECT_TRUE(nearTruth);
    EXPECT_TRUE(mirror);
}

// Brightnesses that no orientation of the model gives within the noise:
// equal brightnesses of 0.1 would need cos i equal under all three sources,
// which only the orientation with cos i = 0.87 or so has; beside them, the
// brightnesses of a true orientation with noise of 1σ, 2σ, 3σ on them fit.
TEST(StereoStatus, BrightnessesNoOrientationExplainsHaveNoFit)
{
    struct Case {
        Model model;
        std::array<double, 3> phi;
        PixelStatus status;
    };
    StereoInputs glossy = inputsFor(ModelGlossy);
    std::array<double, 3> truth;
    {
        const StereoImages exact = imagesOf({{0.3f, -0.2f}}, glossy);
        truth = {exact.phi[0][0] + 0.01, exact.phi[1][0] - 0.02, exact.phi[2][0] + 0.03};
    }
    const Case cases[] = {
        {ModelGlossy, {0.1, 0.1, 0.1}, PixelStatus::NoFit},
        {ModelRocky, {0.1, 0.1, 0.1}, PixelStatus::NoFit},
        {ModelGlossy, truth, PixelStatus::Recovered},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << reflectance::EntryOf(c.model).name << " " << c.phi[0] << ", " << c.phi[1]
                                        << ", " << c.phi[2]);
        StereoInputs in = inputsFor(c.model);
        in.noise = 0.01;
        const Recovery r = Recover(typedImages({c.phi}), in);
        EXPECT_EQ(r.status[0], c.status);
        EXPECT_EQ(r.summary.noFit, c.status == PixelStatus::NoFit ? 1u : 0u);
        EXPECT_EQ(r.summary.domain, 1u);
        if (c.status == PixelStatus::NoFit) {
            EXPECT_EQ(r.p[0], 0.0f);
            EXPECT_EQ(RecoveredNormalImage(r).pixel(0, 0), NoFitColour.argb());
        }
    }
    // χ² of one degree of freedom, 1 − 10⁻⁴: 15.14 σ², and a miss of 10⁻⁴.
    StereoInputs in = inputsFor(ModelGlossy);
    in.noise = 0.01;
    EXPECT_NEAR(NoFitCost(in), 15.14e-4 + 1e-8, 1e-15);

    // A paint whose brightness is below 0 almost everywhere: grey levels
    // show its images black, and nothing is taken for an orientation.
    StereoInputs negative = inputsFor(ModelGlossy);
    negative.s = 1.7f;
    negative.n = 40;
    negative.quantize = true;
    const surface::HeightField field = surface::BuiltInField(surface::Shape::Sphere, 96, 1);
    const Summary s = Recover(ImageUnder(field, negative), negative).summary;
    EXPECT_EQ(s.recovered, 0u);
    EXPECT_EQ(s.unlit + s.ambiguous + s.noFit, s.domain);
}

// A camera sees no shadow, only a brightness: the noise lands on shadowed
// pixels too (then clipped at 0), and a brightness within three times the
// noise of 0 is taken for a shadow, whatever the truth.
TEST(StereoNoise, ShadowsAsTheBrightnessShowsThem)
{
    StereoInputs in = inputsFor(ModelMatte);
    in.noise = 0.01;
    EXPECT_NEAR(DarkLevel(in), 0.03, 1e-15);
    StereoInputs grey = inputsFor(ModelMatte);
    grey.quantize = true;
    EXPECT_NEAR(DarkLevel(grey), 3.0 / (255.0 * std::sqrt(12.0)), 1e-15);
    EXPECT_EQ(DarkLevel(inputsFor(ModelMatte)), 0.0);

    // 400 pixels beyond the first source's horizon: its brightness there is
    // noise alone, clipped at 0, about half of it 0.
    const int side = 20;
    std::vector<float> p(side * side, -15.0f), q(side * side, 0.0f);
    const std::vector<uint8_t> inside(side * side, 1);
    const StereoImages dark = ImageUnder(side, side, p, q, inside, in);
    int zero = 0;
    for (std::size_t i = 0; i < dark.size(); ++i) {
        EXPECT_FALSE(dark.lit[0][i]);
        EXPECT_GE(dark.phi[0][i], 0.0);
        EXPECT_LT(dark.phi[0][i], 0.06);
        zero += dark.phi[0][i] == 0.0;
    }
    EXPECT_GT(zero, 120);
    EXPECT_LT(zero, 280);

    // Typed: lit by all as the truth has it, one brightness at the shadow's
    // level; and shadowed under the first source as the truth has it, every
    // brightness well lit.
    StereoImages typed = typedImages({{0.6, 0.55, 0.03}, {0.6, 0.55, 0.5}, {0.6, 0.55, 0.5}});
    typed.lit[0][1] = 0;
    const Recovery r = Recover(typed, in);
    EXPECT_EQ(r.status[0], PixelStatus::Unlit);
    EXPECT_NE(r.status[1], PixelStatus::Unlit);
    EXPECT_NE(r.status[2], PixelStatus::Unlit);
    EXPECT_EQ(r.summary.unlit, 1u);
    EXPECT_EQ(r.summary.litSeenDark, 1u);
    EXPECT_EQ(r.summary.shadowedSeenLit, 1u);
    // The pointer's crossings follow the brightness too.
    EXPECT_TRUE(IsophotesAt(typed, in, 0, 0).crossings.empty());
}

TEST(StereoStatus, NormalsAtTheHorizonAreNotRecovered)
{
    // Sources all to the right light normals down to the horizon. Typed as
    // the normal (1, 0, 1e-40) shows them, the brightnesses leave the closed
    // form a z of rounding alone, a gradient of some 1e15: no orientation.
    const std::array<SourceAngles, 3> right{{{60, 0}, {70, 10}, {80, -10}}};
    const StereoInputs in = inputsFor(ModelMatte, right);
    std::array<double, 3> phi;
    for (int k = 0; k < 3; ++k) {
        const reflectance::Lighting light = LightingOf(in, k);
        const LD length = std::sqrt(1 + LD(light.sourceP) * light.sourceP + LD(light.sourceQ) * light.sourceQ);
        phi[k] = double((LD(light.sourceP) + LD(1e-40)) / length);
        ASSERT_GT(phi[k], 0);
        ASSERT_LT(phi[k], 1);
    }
    const Recovery r = Recover(typedImages({phi, {0.6, 0.7, 0.5}}), in);
    EXPECT_EQ(r.status[0], PixelStatus::Ambiguous);
    EXPECT_EQ(r.p[0], 0.0f);
    EXPECT_EQ(r.status[1], PixelStatus::Recovered);
    EXPECT_TRUE(std::isfinite(r.p[1]) && std::isfinite(r.q[1]));
}

TEST(StereoNoise, TheSameForASeedAndAsAskedOtherwise)
{
    StereoInputs in = inputsFor(ModelMatte);
    in.noise = 0.01;
    in.seed = 7;
    const int side = 64;
    std::vector<float> p(side * side, 0.1f), q(side * side, -0.05f);
    const std::vector<uint8_t> inside(side * side, 1);
    const StereoImages exact = ImageUnder(side, side, p, q, inside, inputsFor(ModelMatte));
    const StereoImages a = ImageUnder(side, side, p, q, inside, in);
    const StereoImages b = ImageUnder(side, side, p, q, inside, in);
    in.seed = 8;
    const StereoImages other = ImageUnder(side, side, p, q, inside, in);
    double sum = 0, squares = 0;
    int differ = 0;
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(a.phi[k], b.phi[k]);
        for (std::size_t i = 0; i < a.size(); ++i) {
            const double d = a.phi[k][i] - exact.phi[k][i];
            sum += d;
            squares += d * d;
            differ += a.phi[k][i] != other.phi[k][i];
        }
    }
    const double n = 3.0 * a.size();
    // 12288 deviates: the mean within 4 standard errors, σ within 3%.
    EXPECT_NEAR(sum / n, 0.0, 4 * 0.01 / std::sqrt(n));
    EXPECT_NEAR(std::sqrt(squares / n), 0.01, 0.0003);
    EXPECT_EQ(differ, int(n));

    // Grey levels: every brightness one of 256, within half a level of the exact one.
    StereoInputs grey = inputsFor(ModelMatte);
    grey.quantize = true;
    const StereoImages levels = ImageUnder(side, side, p, q, inside, grey);
    for (int k = 0; k < 3; ++k) {
        for (std::size_t i = 0; i < levels.size(); ++i) {
            const double level = levels.phi[k][i] * 255;
            EXPECT_EQ(level, std::round(level));
            EXPECT_LE(std::fabs(levels.phi[k][i] - exact.phi[k][i]), 0.5 / 255 + 1e-15);
        }
    }
    // Noise that takes a brightness beyond 1 or below 0 is clipped there, as a camera clips.
    StereoInputs loud = inputsFor(ModelMatte);
    loud.noise = 5;
    const StereoImages clipped = ImageUnder(side, side, p, q, inside, loud);
    int top = 0, bottom = 0;
    for (int k = 0; k < 3; ++k) {
        for (double v : clipped.phi[k]) {
            EXPECT_TRUE(v >= 0 && v <= 1);
            top += v == 1;
            bottom += v == 0;
        }
    }
    EXPECT_GT(top, 0);
    EXPECT_GT(bottom, 0);
}

TEST(StereoNoise, LoudNoiseLeavesEveryPixelRecoveredOrMarked)
{
    // Noise of a fifth of the brightness range widens every cell's box over
    // the whole range: the search's table must stay of a size to match.
    // (Louder noise leaves every brightness below the shadow's level.)
    const surface::HeightField field = surface::BuiltInField(surface::Shape::Sphere, 64, 1);
    for (const Model model : {ModelMatte, ModelGlossy, ModelRocky}) {
        StereoInputs in = inputsFor(model);
        in.noise = 0.2;
        in.quantize = true;
        const Recovery r = Recover(ImageUnder(field, in), in);
        const Summary &s = r.summary;
        EXPECT_EQ(s.recovered + s.unlit + s.ambiguous + s.noFit, s.domain);
        EXPECT_GT(s.recovered, 0u);
        for (std::size_t i = 0; i < r.status.size(); ++i) {
            EXPECT_TRUE(std::isfinite(r.p[i]) && std::isfinite(r.q[i]));
            EXPECT_TRUE(std::isfinite(r.errorDegrees[i]) && r.errorDegrees[i] <= 180);
        }
        EXPECT_LE(s.max, 180);
    }
}

TEST(StereoColours, NormalsAndTheErrorScale)
{
    auto rgb = [](Colour c) { return Rgb{c.red(), c.green(), c.blue()}; };
    // (c + 1) / 2 · 255 rounded, y upward.
    EXPECT_EQ(rgb(NormalColourOf({0, 0, 1})), (Rgb{128, 128, 255}));
    EXPECT_EQ(rgb(NormalColourOf({1, 0, 0})), (Rgb{255, 128, 128}));
    EXPECT_EQ(rgb(NormalColourOf({0, 1, 0})), (Rgb{128, 0, 128}));  // downward in the image
    EXPECT_EQ(rgb(NormalColourOf({0, -1, 0})), (Rgb{128, 255, 128})); // upward
    const auto n = UnitNormalOf(0.75, 0);
    EXPECT_EQ(rgb(NormalColourOf(n)), (Rgb{204, 128, 230})); // (0.6, 0, 0.8): 229.5 rounds up

    EXPECT_EQ(rgb(ErrorColourOf(0)), (Rgb{20, 30, 140}));
    EXPECT_EQ(rgb(ErrorColourOf(ErrorScaleTop)), (Rgb{210, 20, 20}));
    EXPECT_EQ(rgb(ErrorColourOf(40)), (Rgb{210, 20, 20}));
    EXPECT_EQ(rgb(ErrorColourOf(2.5)), (Rgb{40, 190, 70}));
    EXPECT_EQ(rgb(ErrorColourOf(1.25)), (Rgb{0, 170, 230}));
}

TEST(StereoSummary, OneLine)
{
    Summary s;
    s.domain = 41684;
    s.unlit = 41684;
    EXPECT_EQ(str(SummaryLine(s)), "recovered 0 of 41684 pixels (unlit 41684, ambiguous 0, no fit 0); no angular error");
    s.recovered = 31458;
    s.unlit = 10000;
    s.ambiguous = 200;
    s.noFit = 26;
    s.mean = 0.11194;
    s.median = 0.110349;
    s.p95 = 0.19625;
    s.max = 0.258949;
    EXPECT_EQ(str(SummaryLine(s)), "recovered 31458 of 41684 pixels (unlit 10000, ambiguous 200, no fit 26); angular "
                                   "error mean 0.1119°, median 0.1103°, p95 0.1963°, max 0.2589°");
}

TEST(StereoSummary, MedianAndPercentileOfTheRecovered)
{
    // Errors 1°, 2°, ... along the first axis: the error of pixel k is k degrees.
    StereoInputs in = inputsFor(ModelMatte);
    std::vector<std::array<float, 2>> g;
    for (int k = 1; k <= 20; ++k)
        g.push_back({0, 0});
    StereoImages images = imagesOf(g, in);
    for (int k = 1; k <= 20; ++k) {
        images.trueP[std::size_t(k - 1)] = float(std::tan(k * reflectance::Pi / 180));
        images.trueNormal[std::size_t(k - 1)] = UnitNormalOf(images.trueP[std::size_t(k - 1)], 0);
    }
    const Summary s = Recover(images, in).summary;
    EXPECT_EQ(s.recovered, 20u);
    EXPECT_NEAR(s.mean, 10.5, 1e-5);
    EXPECT_NEAR(s.median, 10.5, 1e-5); // between the 10th and the 11th
    EXPECT_NEAR(s.p95, 19, 1e-5);      // rank 19 of 20
    EXPECT_NEAR(s.max, 20, 1e-5);
}

// --- more than three sources -------------------------------------------------

// K sources 35° from the viewer, spread evenly around it.
SourceList ringOf(int k)
{
    SourceList sources;
    for (int i = 0; i < k; ++i) {
        const double angle = 2 * 3.14159265 * i / k + 0.3;
        sources.push_back({float(35 * std::cos(angle)), float(35 * std::sin(angle))});
    }
    return sources;
}

StereoInputs inputsWith(Model model, const SourceList &sources)
{
    StereoInputs in;
    in.model = model;
    in.sources = sources;
    return in;
}

// The survival of χ² with d degrees of freedom at x, Q(d/2, x/2), by the
// closed forms of the incomplete gamma function at whole and half orders.
LD chiSquareSurvival(LD x, int d)
{
    const LD z = x / 2;
    LD sum = 0, term;
    if (d % 2 == 0) {
        term = 1;
        for (int j = 0; j < d / 2; ++j) {
            sum += term;
            term *= z / (j + 1);
        }
        return std::exp(-z) * sum;
    }
    sum = std::erfc(std::sqrt(z));
    term = std::sqrt(z) / std::tgamma(LD(1.5));
    for (int j = 1; j < (d + 1) / 2; ++j) {
        sum += std::exp(-z) * term;
        term *= z / (j + LD(0.5));
    }
    return sum;
}

TEST(StereoSources, TheNoFitBoundHasKMinusTwoDegreesOfFreedom)
{
    ASSERT_EQ(ChiSquareBounds.size(), std::size_t(MostSources - FewestSources + 1));
    for (int k = FewestSources; k <= MostSources; ++k) {
        SCOPED_TRACE(k);
        const double bound = ChiSquareBounds[std::size_t(k - FewestSources)];
        // The 1 − 10⁻⁴ quantile to two decimals: 10⁻⁴ beyond it within what the rounding moves.
        EXPECT_NEAR(double(chiSquareSurvival(bound, k - 2) / 1e-4L), 1.0, 0.005);
        EXPECT_GT(chiSquareSurvival(bound - 0.02, k - 2), 1e-4L);
        EXPECT_LT(chiSquareSurvival(bound + 0.02, k - 2), 1e-4L);
        StereoInputs in = inputsWith(ModelGlossy, ringOf(k));
        in.noise = 0.01;
        EXPECT_NEAR(NoFitCost(in), bound * 1e-4 + 1e-8, 1e-15);
    }
    // Equal brightnesses no orientation gives, and the truth's under noise of some 2σ, with five sources.
    StereoInputs in = inputsWith(ModelGlossy, ringOf(5));
    in.noise = 0.01;
    const StereoImages exact = imagesOf({{0.2f, -0.1f}}, in);
    StereoImages typed = exact;
    const double moved[] = {0.02, -0.015, 0.01, -0.02, 0.015};
    for (int k = 0; k < 5; ++k) {
        typed.phi[std::size_t(k)].push_back(0.1);
        typed.phi[std::size_t(k)][0] += moved[k];
        typed.lit[std::size_t(k)].push_back(1);
    }
    typed.columns = 2;
    typed.inside.push_back(1);
    typed.trueP.push_back(0);
    typed.trueQ.push_back(0);
    typed.trueNormal.push_back({0, 0, 1});
    const Recovery r = Recover(typed, in);
    EXPECT_EQ(r.status[0], PixelStatus::Recovered);
    EXPECT_EQ(r.status[1], PixelStatus::NoFit);
}

TEST(StereoSources, ThreeToTwelveOfThemAndNoneInOnePlane)
{
    for (int k : {0, 1, 2, 13, 20}) {
        SCOPED_TRACE(k);
        const auto fault = SourcesFaultOf(ringOf(k));
        ASSERT_TRUE(fault);
        EXPECT_EQ(fault->kind, SourcesFault::Count);
        EXPECT_EQ(fault->sources, k);
        EXPECT_EQ(str(fault->message()), "Источников " + std::to_string(k) + ": нужно от 3 до 12.");
        StereoInputs in = inputsWith(ModelMatte, ringOf(k));
        EXPECT_THROW(NoFitCost(in), std::invalid_argument);
        if (k >= 1) {
            std::vector<float> p(4, 0.1f), q(4, 0.0f);
            const std::vector<uint8_t> inside(4, 1);
            const StereoImages images = ImageUnder(2, 2, p, q, inside, in);
            EXPECT_THROW(Recover(images, in), std::invalid_argument);
        }
    }
    for (int k = FewestSources; k <= MostSources; ++k)
        EXPECT_FALSE(SourcesFaultOf(ringOf(k))) << k;
    // Images of three sources are not recovered under inputs of four.
    const StereoImages three = imagesOf({{0.1f, 0.2f}}, inputsFor(ModelMatte));
    EXPECT_THROW(Recover(three, inputsWith(ModelMatte, ringOf(4))), std::invalid_argument);

    struct Case {
        SourceList sources;
        const char *says;
    };
    const Case cases[] = {
        {{{30, 20}, {-30, 20}, {0, -35}, {10, 10}, {-30, 20}},
         "Источники 2 и 5 светят с одного направления: нужны разные источники."},
        {{{30, 0}, {-30, 0}, {10, 0}, {60, 0}}, "Направления всех источников лежат в одной плоскости"},
        {{{10, 10}, {-20, -20}, {35, 35}, {-5, -5}, {50, 50}}, "Направления всех источников лежат в одной плоскости"},
    };
    for (const Case &c : cases) {
        const auto refusal = SourcesRefusal(c.sources);
        ASSERT_TRUE(refusal) << c.says;
        EXPECT_TRUE(refusal->startsWith(QString::fromUtf8(c.says))) << str(*refusal);
    }
    for (const MethodEntry &m : Methods) {
        EXPECT_EQ(m.sources, FewestSources) << m.name;
        EXPECT_EQ(m.mostSources, MostSources) << m.name;
    }
}

// From exact images, every pixel that enough sources light is recovered
// to rounding, whatever the number of sources.
TEST(StereoSources, FourToEightRecoverTheSphereExactly)
{
    const surface::HeightField field = surface::BuiltInField(surface::Shape::Sphere, 96, 1);
    for (int k = 4; k <= 8; ++k) {
        for (const Model model : {ModelMatte, ModelGlossy, ModelRocky}) {
            SCOPED_TRACE(testing::Message() << k << " sources, " << reflectance::EntryOf(model).name);
            const StereoInputs in = inputsWith(model, ringOf(k));
            const StereoImages images = ImageUnder(field, in);
            ASSERT_EQ(images.sources(), k);
            const Recovery r = Recover(images, in);
            std::size_t litByAll = 0, litByThree = 0, recoveredLitByAll = 0;
            double worst = 0;
            for (std::size_t i = 0; i < images.size(); ++i) {
                if (!images.inside[i])
                    continue;
                int lit = 0;
                for (int s = 0; s < k; ++s)
                    lit += images.lit[std::size_t(s)][i] && images.phi[std::size_t(s)][i] > 0;
                litByAll += lit == k;
                litByThree += lit >= 3;
                if (r.status[i] == PixelStatus::Recovered) {
                    recoveredLitByAll += lit == k;
                    worst = std::max(worst, r.errorDegrees[i]);
                    EXPECT_GE(lit, model == ModelMatte ? 3 : k);
                    if (model == ModelMatte)
                        EXPECT_NEAR(r.albedo[i], 1.0, 1e-12);
                }
            }
            ASSERT_GT(litByAll, 1000u);
            if (model == ModelMatte) {
                // Three lit of a ring are never in one plane.
                EXPECT_EQ(r.summary.recovered, litByThree);
                EXPECT_LT(worst, 1e-9);
            } else {
                EXPECT_EQ(r.summary.recovered, recoveredLitByAll);
                EXPECT_GE(double(recoveredLitByAll), 0.99 * double(litByAll));
                EXPECT_LT(worst, model == ModelRocky ? 0.01 : 1e-5);
            }
            EXPECT_EQ(r.summary.shadowedSeenLit, 0u);
        }
    }
}

// Five sources: a pixel two of them leave in shadow is recovered from the
// other three, one three leave in shadow is not, nor one whose three lit
// sources lie in one plane; a brightness clipped at 1 is left out as a
// shadow is, and a pixel whose clipped brightnesses leave too few is
// searched, its albedo taken as 1.
TEST(StereoSources, AMattePixelLitByThreeOfFiveIsRecovered)
{
    const StereoInputs in = inputsWith(ModelMatte, {{30, 20}, {-30, 20}, {0, -35}, {70, 0}, {0, 70}});
    // Facing (−0.9, −0.9): beyond the horizons of the fourth and the fifth sources, 70° to the right and downward.
    const float p0 = -0.9f, q0 = 0.9f;
    const StereoImages images = imagesOf({{p0, q0}, {-3, 3}, {0.1f, -0.1f}}, in);
    EXPECT_FALSE(images.lit[3][0]);
    EXPECT_FALSE(images.lit[4][0]);
    for (int k = 0; k < 3; ++k)
        EXPECT_TRUE(images.lit[std::size_t(k)][0]);
    int lit = 0;
    for (int k = 0; k < 5; ++k)
        lit += images.lit[std::size_t(k)][1];
    ASSERT_LT(lit, 3);
    const Recovery r = Recover(images, in);
    ASSERT_EQ(r.status[0], PixelStatus::Recovered);
    EXPECT_NEAR(r.p[0], p0, 1e-6);
    EXPECT_NEAR(r.q[0], q0, 1e-6);
    EXPECT_LT(r.errorDegrees[0], 1e-9);
    EXPECT_NEAR(r.albedo[0], 1.0, 1e-12);
    EXPECT_EQ(r.status[1], PixelStatus::Unlit);
    EXPECT_EQ(r.status[2], PixelStatus::Recovered);
    EXPECT_EQ(r.summary.unlit, 1u);
    // Both shadowed pixels seen dark, as the truth has them.
    EXPECT_EQ(r.summary.litSeenDark, 0u);
    EXPECT_EQ(r.summary.shadowedSeenLit, 0u);

    // Typed: ρ n = (0.05, −0.1, 0.6) by hand, the brightnesses S ρ n; the
    // first pixel with the fourth and fifth shadowed, the second with its
    // fourth clipped at 1 and its fifth shadowed, the third with the first
    // three shadowed (the lit two cannot tell it), the fourth lit by all
    // and clipped under all but the first two.
    StereoImages typed;
    const int n = 4;
    typed.columns = n;
    typed.rows = 1;
    typed.inside.assign(n, 1);
    typed.trueP.assign(n, float(0.05 / 0.6));
    typed.trueQ.assign(n, float(-0.1 / 0.6));
    typed.trueNormal.assign(n, UnitNormalOf(0.05 / 0.6, -0.1 / 0.6));
    typed.phi.assign(5, std::vector<double>(n));
    typed.lit.assign(5, std::vector<uint8_t>(n, 1));
    for (int k = 0; k < 5; ++k) {
        const reflectance::Lighting light = LightingOf(in, k);
        const LD length = std::sqrt(1 + LD(light.sourceP) * light.sourceP + LD(light.sourceQ) * light.sourceQ);
        const double phi = double((0.05L * light.sourceP - 0.1L * light.sourceQ + 0.6L) / length);
        ASSERT_GT(phi, 0.1);
        ASSERT_LT(phi, 0.9);
        for (int i = 0; i < n; ++i)
            typed.phi[std::size_t(k)][std::size_t(i)] = phi;
    }
    typed.phi[3][0] = typed.phi[4][0] = 0;
    typed.phi[3][1] = 1;
    typed.phi[4][1] = 0;
    typed.phi[0][2] = typed.phi[1][2] = typed.phi[2][2] = 0;
    typed.phi[2][3] = typed.phi[3][3] = typed.phi[4][3] = 1;
    const Recovery t = Recover(typed, in);
    const LD albedo = std::sqrt(0.0025L + 0.01L + 0.36L);
    for (int i : {0, 1}) {
        SCOPED_TRACE(i);
        ASSERT_EQ(t.status[std::size_t(i)], PixelStatus::Recovered);
        EXPECT_NEAR(t.p[std::size_t(i)], 0.05 / 0.6, 1e-7);
        EXPECT_NEAR(t.q[std::size_t(i)], -0.1 / 0.6, 1e-7);
        EXPECT_NEAR(t.albedo[std::size_t(i)], double(albedo), 1e-12);
    }
    EXPECT_EQ(t.status[2], PixelStatus::Unlit);
    // The search takes the albedo as 1: no orientation gives these brightnesses at albedo 0.61.
    EXPECT_NE(t.status[3], PixelStatus::Recovered);
    EXPECT_NE(t.status[3], PixelStatus::Unlit);
}

TEST(StereoSources, EveryThreadCountRecoversTheSameUnderFiveSources)
{
    const surface::HeightField field = surface::BuiltInField(surface::Shape::Vase, 96, 1);
    for (const Model model : {ModelMatte, ModelGlossy}) {
        StereoInputs in = inputsWith(model, ringOf(5));
        in.noise = 0.002;
        in.threads = 1;
        const StereoImages images = ImageUnder(field, in);
        const Recovery one = Recover(images, in);
        in.threads = 4;
        const Recovery many = Recover(images, in);
        EXPECT_EQ(many.p, one.p);
        EXPECT_EQ(many.q, one.q);
        EXPECT_EQ(many.status, one.status);
        EXPECT_EQ(many.errorDegrees, one.errorDegrees);
        EXPECT_GT(one.summary.recovered, 0u);
    }
}

TEST(StereoIsophotes, OnePerSource)
{
    const StereoInputs in = inputsWith(ModelMatte, ringOf(6));
    const StereoImages images = imagesOf({{0.1f, -0.15f}}, in);
    const PixelIsophotes at = IsophotesAt(images, in, 0, 0);
    ASSERT_EQ(at.lights.size(), 6u);
    ASSERT_EQ(at.phi.size(), 6u);
    for (int k = 0; k < 6; ++k) {
        EXPECT_TRUE(at.lit[std::size_t(k)]);
        EXPECT_EQ(at.phi[std::size_t(k)], images.phi[std::size_t(k)][0]);
        EXPECT_EQ(at.lights[std::size_t(k)].sourceP, LightingOf(in, k).sourceP);
    }
    ASSERT_EQ(at.crossings.size(), 1u);
    EXPECT_LT(AngleBetween(at.crossings[0][0], at.crossings[0][1], 0.1, -0.15), 1e-6);
    // Each source's isophote in its own colour, shown alone.
    IsophoteMaps maps;
    maps.prepare(at.lights, 120, 120, 40);
    for (int k = 0; k < 6; ++k) {
        std::vector<uint8_t> alone(6, 0);
        alone[std::size_t(k)] = 1;
        const QImage overlay = maps.overlay({at.phi, alone, at.crossings});
        bool found = false;
        for (int y = 0; y < overlay.height() && !found; ++y)
            for (int x = 0; x < overlay.width() && !found; ++x)
                found = overlay.pixel(x, y) == IsophoteColours[std::size_t(k)].argb();
        EXPECT_TRUE(found) << k;
    }
}

// --- the surfaces ------------------------------------------------------------

struct Accuracy {
    Model model;
    bool quantize;
    double meanAtMost;      // degrees, over the recovered pixels
    double recoveredAtLeast; // of the pixels lit by all three sources
};

TEST(StereoAccuracy, OnTheBuiltInSurfaces)
{
    const Accuracy cases[] = {
        {ModelMatte, false, 0.01, 0.99},
        {ModelGlossy, false, 0.05, 0.95},
        {ModelRocky, false, 0.05, 0.95},
        {ModelMatte, true, 0.5, 0.99},
    };
    for (const surface::Shape shape : {surface::Shape::Sphere, surface::Shape::Vase, surface::Shape::Hills}) {
        const surface::HeightField field = surface::BuiltInField(shape, 256, 1);
        for (const Accuracy &c : cases) {
            StereoInputs in = inputsFor(c.model);
            in.quantize = c.quantize;
            const StereoImages images = ImageUnder(field, in);
            // Lit by all as the truth has it, and as the brightnesses show it.
            std::size_t litByAll = 0, seenLit = 0, litSeenDark = 0;
            const double dark = DarkLevel(in);
            for (std::size_t i = 0; i < images.size(); ++i) {
                const bool seen = images.phi[0][i] > dark && images.phi[1][i] > dark && images.phi[2][i] > dark;
                litByAll += images.inside[i] && images.litByAll(i);
                seenLit += images.inside[i] && seen;
                litSeenDark += images.inside[i] && images.litByAll(i) && !seen;
            }
            const Recovery r = Recover(images, in);
            const Summary &s = r.summary;
            const double share = double(s.recovered) / double(litByAll);
            std::cout << surface::EntryOf(shape).name << ' ' << reflectance::EntryOf(c.model).name
                      << (c.quantize ? " 8-bit" : "") << ": lit by all " << litByAll << ", "
                      << str(SummaryLine(s)) << "; ambiguous " << s.ambiguous << "; mean " << s.mean << "°, max "
                      << s.max << "°\n";
            SCOPED_TRACE(surface::EntryOf(shape).name);
            SCOPED_TRACE(reflectance::EntryOf(c.model).name);
            EXPECT_EQ(s.domain, std::size_t(std::count(field.inside.begin(), field.inside.end(), 1)));
            EXPECT_EQ(s.unlit, s.domain - seenLit);
            // Exact images show every shadow as 0, and grey levels round some lit brightnesses to 0 too.
            EXPECT_EQ(s.shadowedSeenLit, 0u);
            EXPECT_EQ(s.litSeenDark, litSeenDark);
            EXPECT_LE(s.mean, c.meanAtMost);
            EXPECT_GE(share, c.recoveredAtLeast);
        }
    }
}

TEST(StereoThreads, EveryCountRecoversTheSame)
{
    const surface::HeightField field = surface::BuiltInField(surface::Shape::Vase, 128, 1);
    for (const Model model : {ModelMatte, ModelGlossy}) {
        StereoInputs in = inputsFor(model);
        in.noise = 0.002;
        in.threads = 1;
        const StereoImages images = ImageUnder(field, in);
        const Recovery one = Recover(images, in);
        for (int threads : {2, 5}) {
            in.threads = threads;
            EXPECT_EQ(ImageUnder(field, in).phi, images.phi);
            const Recovery many = Recover(images, in);
            EXPECT_EQ(many.p, one.p);
            EXPECT_EQ(many.q, one.q);
            EXPECT_EQ(many.status, one.status);
            EXPECT_EQ(many.errorDegrees, one.errorDegrees);
        }
    }
}

// The deviates as the images' noise is defined: a 64-bit Mersenne twister
// seeded with the seed, each pair of its outputs two uniforms of 53 bits
// and half a unit, and Box-Muller's cosine then sine of them.
std::vector<double> deviatesOf(uint32_t seed, std::size_t count)
{
    std::mt19937_64 engine(seed);
    const auto uniform = [&] { return (double(engine() >> 11) + 0.5) * 0x1p-53; };
    std::vector<double> out;
    while (out.size() < count) {
        const double u1 = uniform(), u2 = uniform();
        const double radius = std::sqrt(-2.0 * std::log(u1)), angle = 2.0 * 3.14159265 * u2;
        out.push_back(radius * std::cos(angle));
        out.push_back(radius * std::sin(angle));
    }
    return out;
}

TEST(StereoNoise, DrawnSourceBySourceOverTheDomainInRowOrderOnEveryThreadCount)
{
    // The vase leaves pixels off its domain in every row, so that the
    // threads' parts of the sequence start at odd deviates too.
    const surface::HeightField field = surface::BuiltInField(surface::Shape::Vase, 203, 1);
    struct Case {
        double noise;
        bool quantize;
    };
    for (const Case c : {Case{0.01, false}, Case{0.2, true}, Case{0, true}}) {
        StereoInputs in = inputsFor(ModelMatte);
        in.seed = 12;
        in.threads = 1;
        const StereoImages exact = ImageUnder(field, in);
        std::size_t domain = 0;
        for (const uint8_t v : field.inside)
            domain += v;
        const std::vector<double> deviates = deviatesOf(in.seed, 3 * domain);
        in.noise = c.noise;
        in.quantize = c.quantize;
        for (const int threads : {1, 3, 7, 16}) {
            SCOPED_TRACE(threads);
            in.threads = threads;
            const StereoImages images = ImageUnder(field, in);
            std::size_t j = 0, wrong = 0;
            for (int k = 0; k < 3; ++k) {
                for (std::size_t i = 0; i < images.size(); ++i) {
                    double expected = exact.phi[k][i];
                    if (field.inside[i]) {
                        if (c.noise != 0)
                            expected += c.noise * deviates[j++];
                        expected = std::clamp(expected, 0.0, 1.0);
                        if (c.quantize)
                            expected = std::round(255.0 * expected) / 255.0;
                    }
                    wrong += images.phi[k][i] != expected;
                }
                EXPECT_EQ(images.lit[k], exact.lit[k]);
            }
            EXPECT_EQ(wrong, 0u);
            EXPECT_EQ(images.trueNormal, exact.trueNormal);
        }
    }
}

// Every array and figure of two recoveries, bit for bit.
void expectSameRecovery(const Recovery &a, const Recovery &b)
{
    EXPECT_EQ(a.status, b.status);
    EXPECT_EQ(a.p, b.p);
    EXPECT_EQ(a.q, b.q);
    EXPECT_EQ(a.normal, b.normal);
    EXPECT_EQ(a.albedo, b.albedo);
    EXPECT_EQ(a.errorDegrees, b.errorDegrees);
    const Summary &s = a.summary, &t = b.summary;
    EXPECT_EQ(std::tuple(s.recovered, s.domain, s.unlit, s.ambiguous, s.noFit, s.shadowedSeenLit, s.litSeenDark),
              std::tuple(t.recovered, t.domain, t.unlit, t.ambiguous, t.noFit, t.shadowedSeenLit, t.litSeenDark));
    EXPECT_EQ(std::tuple(s.mean, s.median, s.p95, s.max), std::tuple(t.mean, t.median, t.p95, t.max));
}

TEST(StereoThreads, ARecoveryIntoAnEarlierOnesStorageIsAsNewOnEveryThreadCount)
{
    // Sides below and above the size whose outputs the caches cannot keep;
    // the earlier recovery a vase under other sources, its statuses where
    // the sphere has others; noise that leaves brightnesses clipped at 1 for
    // the search.
    struct Case {
        int side;
        double noise;
    };
    for (const Case c : {Case{96, 0}, Case{96, 0.05}, Case{1024, 0}, Case{1024, 0.001}}) {
        SCOPED_TRACE(c.side);
        SCOPED_TRACE(c.noise);
        StereoInputs in = inputsFor(ModelMatte);
        in.noise = c.noise;
        in.threads = 1;
        const StereoImages images = ImageUnder(surface::BuiltInField(surface::Shape::Sphere, c.side, 1), in);
        const Recovery fresh = Recover(images, in);
        StereoInputs earlier = inputsFor(ModelMatte, {{{60, 0}, {-10, 50}, {0, -70}}});
        earlier.noise = c.side < 256 ? 0.3 : 0.0;
        const StereoImages vase = ImageUnder(surface::BuiltInField(surface::Shape::Vase, c.side, 1), earlier);
        for (const int threads : {1, 4, 15}) {
            SCOPED_TRACE(threads);
            in.threads = threads;
            Recovery kept;
            Recover(vase, earlier, kept);
            Recover(images, in, kept);
            expectSameRecovery(kept, fresh);
            Recover(images, in, kept);
            expectSameRecovery(kept, fresh);
        }
        // The figures counted as the rows are recovered are those of a look at the finished recovery.
        expectSameRecovery(Recovery{fresh.columns, fresh.rows, fresh.p, fresh.q, fresh.normal, fresh.albedo,
                                    fresh.errorDegrees, fresh.status, SummaryOf(images, fresh, in)},
                           fresh);
        EXPECT_GT(fresh.summary.recovered, 0u);
        EXPECT_GT(fresh.summary.unlit, 0u);
    }
}

TEST(StereoIsophotes, WhatTheMapDrawsForAPixel)
{
    const StereoInputs in = inputsFor(ModelGlossy);
    const StereoImages images = imagesOf({{0.3f, -0.2f}, {-3, 0}}, in);
    const PixelIsophotes at = IsophotesAt(images, in, 0, 0);
    for (int k = 0; k < 3; ++k) {
        EXPECT_TRUE(at.lit[k]);
        EXPECT_EQ(at.phi[k], images.phi[k][0]);
        const reflectance::Lighting light = LightingOf(in, k);
        EXPECT_EQ(at.lights[k].sourceP, light.sourceP);
        EXPECT_EQ(at.lights[k].sourceQ, light.sourceQ);
    }
    // The first source (30 ; 20): q upward on the angle field, downward in the map's frame.
    EXPECT_NEAR(at.lights[0].sourceP, std::tan(30 * reflectance::Pi / 180), 1e-7);
    EXPECT_NEAR(at.lights[0].sourceQ, -std::tan(20 * reflectance::Pi / 180), 1e-7);
    EXPECT_EQ(at.trueP, 0.3f);
    ASSERT_EQ(at.crossings.size(), 1u);
    EXPECT_LT(AngleBetween(at.crossings[0][0], at.crossings[0][1], 0.3, -0.2), 1e-6);
    // A pixel one source leaves dark has no crossing of three.
    const PixelIsophotes dark = IsophotesAt(images, in, 1, 0);
    EXPECT_FALSE(dark.lit[0]);
    EXPECT_TRUE(dark.crossings.empty());
}

} // namespace
