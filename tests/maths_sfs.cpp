// SPDX-License-Identifier: GPL-3.0-or-later
// Shape from one image: each method on the program's own surfaces, matte and
// exact, against their true heights and normals; the failures the methods are
// known for; what each refuses; stepping, cancelling and the report's line.
#include "sfs/sfs.h"

#include "reflectance/fieldvalues.h"
#include "surface/surface.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <utility>
#include <vector>
#include <string>

namespace {

using sfs::Method;
using surface::Shape;

// Tests the solvers that recover heights from one shaded image, by making each image from a
// surface whose heights and normals are known. A chain of helpers turns angles into a lighting, a
// shape into a problem with some heights given, and a method into a run carried to its end;
// table-driven suites then hold the resulting report to bounds. Tests that need the heights, a
// cancellation or a failure keep the solver and step it themselves. Refusal tests damage a
// finished problem before handing it over, so that one thing is wrong at a time.
reflectance::Lighting lightOf(float a, float b, reflectance::Model model = reflectance::ModelMatte)
{
    // The lighting takes the source as a gradient, so degrees become slopes first and are then
    // moved into the map's frame.
    const auto [ps, qs] =
        reflectance::SourceInMapFrame(reflectance::SlopeOfDegrees(a), reflectance::SlopeOfDegrees(b), 1);
    return reflectance::Lighting::of(model, ps, qs, 0.5f, 16);
}

// The known heights go in last because they are read from the truth that the built-in surface
// brings with it. Tests that pass 0 for the knowns start with no height given and may add their
// own.
sfs::Problem problemOf(Shape shape, int side, float a, float b, sfs::Knowns knowns,
                       reflectance::Model model = reflectance::ModelMatte)
{
    sfs::Problem problem = sfs::ProblemOf(surface::BuiltInField(shape, side, 1), lightOf(a, b, model));
    sfs::AddKnownHeights(problem, knowns);
    return problem;
}

// Run to the end, as the command line does.
sfs::Report solved(Method method, const sfs::Problem &problem)
{
    // The first report is read before any step, so a solver that is finished from the start still
    // returns a valid one. Each batch of up to 100 iterations then replaces it, and the last one
    // is returned.
    auto solver = sfs::Solve(method, problem);
    sfs::Report report = solver->report();
    while (!solver->finished())
        report = solver->step(100);
    return report;
}

// These are flags, joined with | in the tables below; 0 gives the solver nothing.
constexpr sfs::Knowns Singular = sfs::KnownSingular, Rim = sfs::KnownRim, Border = sfs::KnownBorder,
                      Minimum = sfs::KnownMinimum;

// One accuracy run. Both bounds are upper limits, so a row must hold the larger error the method
// may show, not the one expected of it.
struct Case {
    const char *label;
    Method method;
    Shape shape;
    float a, b; // the source's angles in degrees
    sfs::Knowns knowns;
    // The report gives the rms error as a share of the range and the check multiplies it by 100: a
    // share of 0.025 passes a bound of 3.
    double rmsPercent, angleDegrees; // the most each may be
    // Last and defaulted, so that matte rows can leave it out.
    reflectance::Model model = reflectance::ModelMatte;
};

// GoogleTest takes only ASCII letters, digits and underscores in a parameter's name, and names
// must differ within a suite. "lf vase -30 -20" becomes lf_vase__30__20, still distinct from
// lf_vase_30_20. Two labels that differ in punctuation alone would collide.
std::string nameOf(const testing::TestParamInfo<Case> &info)
{
    std::string name = info.param.label;
    // The character goes to isalnum as unsigned char because a negative value there is undefined
    // behaviour.
    for (char &ch : name)
        ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return name;
}

void expectWithin(const Case &c)
{
    const sfs::Report report = solved(c.method, problemOf(c.shape, 256, c.a, c.b, c.knowns, c.model));
    // Printed before the checks, so the measured figures are at hand even when a bound fails.
    std::printf("%-28s %s\n", c.label, qPrintable(sfs::ReportLine(c.method, report)));
    // Both figures are absent when there is no truth to compare with. The assertion leaves this
    // function before they are dereferenced.
    ASSERT_TRUE(report.rmsShare && report.angularError);
    EXPECT_LE(100 * *report.rmsShare, c.rmsPercent);
    EXPECT_LE(*report.angularError, c.angleDegrees);
}

class SfsAccuracy : public testing::TestWithParam<Case> {};
TEST_P(SfsAccuracy, WithinItsBoundsAt256)
{
    expectWithin(GetParam());
}

// Each of these rows has its source straight above, the only position fast marching accepts; the
// refusal table below holds the oblique case.
INSTANTIATE_TEST_SUITE_P(
    ShapeFromShading, SfsAccuracy,
    testing::Values(Case{"fmm vase vertical", Method::FastMarching, Shape::Vase, 0, 0, Singular | Border, 3, 2},
                    Case{"fmm hills vertical", Method::FastMarching, Shape::Hills, 0, 0, Border | Minimum, 0.5, 0.6},
                    Case{"fmm sphere vertical", Method::FastMarching, Shape::Sphere, 0, 0, Singular, 1.2, 0.8}),
    nameOf);

// Seconds each in Release: a CTest entry of their own.
class SfsSlowAccuracy : public testing::TestWithParam<Case> {};
// The same check as the quick suite. The separate fixture only gives the slow rows a suite name
// that a test filter can pick out.
TEST_P(SfsSlowAccuracy, WithinItsBoundsAt256)
{
    expectWithin(GetParam());
}

// Horn's rows are given the border on the hills and the rim on the vase, since the hills have no
// rim. The bounds follow the model closely: on the hills under the same source Horn is allowed
// 0.2% when matte, 2.5% when glossy and 9% when rocky.
INSTANTIATE_TEST_SUITE_P(
    ShapeFromShadingSlow, SfsSlowAccuracy,
    testing::Values(Case{"lf hills 30 20", Method::LaxFriedrichs, Shape::Hills, 30, 20, Border | Minimum, 3, 2.5},
                    Case{"lf vase vertical", Method::LaxFriedrichs, Shape::Vase, 0, 0, Singular | Border, 6, 6.5},
                    Case{"horn hills 30 20", Method::Horn, Shape::Hills, 30, 20, Border, 0.2, 0.3},
                    Case{"horn vase vertical", Method::Horn, Shape::Vase, 0, 0, Rim, 3.5, 4},
                    Case{"horn vase 30 20", Method::Horn, Shape::Vase, 30, 20, Rim, 6.5, 5},
                    Case{"horn glossy hills 30 20", Method::Horn, Shape::Hills, 30, 20, Border, 2.5, 2,
                         reflectance::ModelGlossy},
                    Case{"horn rocky hills 30 20", Method::Horn, Shape::Hills, 30, 20, Border, 9, 7.5,
                         reflectance::ModelRocky}),
    nameOf);

TEST(ShapeFromShading, FastMarchingErrorShrinksAsTheImageGrows)
{
    const sfs::Report coarse = solved(Method::FastMarching, problemOf(Shape::Vase, 256, 0, 0, Singular | Border));
    const sfs::Report fine = solved(Method::FastMarching, problemOf(Shape::Vase, 512, 0, 0, Singular | Border));
    ASSERT_TRUE(coarse.rmsShare && fine.rmsShare);
    // An error proportional to the pixel size would halve when the side doubles, and 0.6 leaves
    // some room above that. If 256 pixels a side give 2%, 512 must give 1.2% or less.
    EXPECT_LE(*fine.rmsShare, 0.6 * *coarse.rmsShare);
    EXPECT_LE(*fine.angularError, 0.6 * *coarse.angularError);
}

// Under a source straight above, matte brightness tells how steep the surface is but not which way
// it falls, so a dip and a bump give the same image. Only a known height inside the dip settles
// the choice.
TEST(ShapeFromShading, FastMarchingWithoutThePitsHeightTurnsTheDipIntoABump)
{
    const sfs::Problem problem = problemOf(Shape::Hills, 256, 0, 0, Border);
    auto solver = sfs::Solve(Method::FastMarching, problem);
    // One iteration is enough for fast marching to carry heights from the border as far as the
    // pit, so no loop is needed.
    const sfs::Report report = solver->step(1);
    // The pit's bottom: the lowest true height off the border.
    std::size_t pit = problem.at(1, 1);
    // The outermost ring is left out, since its heights are the ones given to the solver. The
    // search starts at (1, 1) for the same reason.
    for (int r = 1; r + 1 < problem.rows; ++r) {
        for (int c = 1; c + 1 < problem.columns; ++c) {
            if (problem.truth->z[problem.at(c, r)] < problem.truth->z[pit])
                pit = problem.at(c, r);
        }
    }
    const double border = problem.truth->z[problem.at(0, 0)];
    const std::vector<double> &z = solver->heights();
    EXPECT_LT(problem.truth->z[pit], border - 0.03); // a dip below the plain
    EXPECT_GT(z[pit], border + 0.03);                // recovered as a bump above it
    // Ten times the 0.5% allowed to the same image in the quick suite, where the minimum is given
    // as well.
    EXPECT_GT(*report.rmsShare, 0.05);

    // Given the pit's height, the dip is a dip.
    auto given = sfs::Solve(Method::FastMarching, problemOf(Shape::Hills, 256, 0, 0, Border | Minimum));
    given->step(1);
    // A given height must come through unchanged, hence a tolerance of rounding size only.
    EXPECT_NEAR(given->heights()[pit], problem.truth->z[pit], 1e-12);
    // Three columns to the right of the pit, to show that its surroundings went down with it and
    // not the given pixel alone.
    EXPECT_LT(given->heights()[pit + 3], border - 0.03);
}

// The error is bounded from below here: the method is expected to miss by more than 20% of the
// range, and its table entry must say that it does not converge. A change that makes it accurate
// will fail this test and should bring new expectations with it.
TEST(ShapeFromShading, TsaiShahStaysFarFromTheVase)
{
    // The second angle follows the first, giving the sources (0, 0) and (30, 20).
    for (const float a : {0.0f, 30.0f}) {
        const sfs::Report report =
            solved(Method::TsaiShah, problemOf(Shape::Vase, 256, a, a == 0 ? 0.0f : 20.0f, 0));
        ASSERT_TRUE(report.rmsShare);
        EXPECT_GT(*report.rmsShare, 0.2) << "source " << a;
    }
    EXPECT_FALSE(sfs::EntryOf(Method::TsaiShah).converges);
}

// Under an oblique source the pixels on the far side of a rim, or dark
// enough that their cone of normals reaches the horizon, bound no slope by
// the image alone; the sweeps' start, far above every height, must not be
// left in any of them.
class SfsObliqueSweeps : public testing::TestWithParam<Case> {};
TEST_P(SfsObliqueSweeps, EveryHeightNearTheTrueOnes)
{
    const Case &c = GetParam();
    const sfs::Problem problem = problemOf(c.shape, 256, c.a, c.b, c.knowns);
    // The solver is kept, unlike in the accuracy suites, because the heights themselves are
    // examined after the report.
    auto solver = sfs::Solve(c.method, problem);
    sfs::Report report = solver->report();
    while (!solver->finished())
        report = solver->step(100);
    std::printf("%-28s %s\n", c.label, qPrintable(sfs::ReportLine(c.method, report)));
    ASSERT_TRUE(report.rmsShare && report.angularError);
    EXPECT_LE(100 * *report.rmsShare, c.rmsPercent);
    EXPECT_LE(*report.angularError, c.angleDegrees);
    // Infinities of opposite sign, so the first pixel of the domain sets both ends. The second
    // initialiser reads the first, which makes their order matter.
    double lowest = std::numeric_limits<double>::infinity(), highest = -lowest;
    for (std::size_t i = 0; i < problem.size(); ++i) {
        if (problem.inside[i]) {
            lowest = std::min(lowest, problem.truth->z[i]);
            highest = std::max(highest, problem.truth->z[i]);
        }
    }
    // The mean errors can hide a few stray pixels, so each height must also lie within two spans
    // of the true range. For true heights from 0 to 0.5 that allows −1 to 1.5.
    const double span = highest - lowest;
    const std::vector<double> &z = solver->heights();
    for (std::size_t i = 0; i < problem.size(); ++i) {
        if (problem.inside[i]) {
            // Fatal, so a failed run names its first stray pixel and stops instead of listing
            // thousands. The message turns the index into column and row for a side of 256.
            ASSERT_GE(z[i], lowest - 2 * span) << "pixel " << i % 256 << ", " << i / 256;
            ASSERT_LE(z[i], highest + 2 * span) << "pixel " << i % 256 << ", " << i / 256;
        }
    }
}

// The last row gives the hills' singular points in place of their minimum, and is allowed 4.5% and
// 3.5° where the slow accuracy suite allows 3% and 2.5°.
INSTANTIATE_TEST_SUITE_P(
    ShapeFromShadingSlow, SfsObliqueSweeps,
    testing::Values(Case{"lf vase 30 20", Method::LaxFriedrichs, Shape::Vase, 30, 20, Singular | Border, 15, 10},
                    Case{"lf vase -30 -20", Method::LaxFriedrichs, Shape::Vase, -30, -20, Singular | Border, 17, 9},
                    Case{"lf sphere 30 20", Method::LaxFriedrichs, Shape::Sphere, 30, 20, Singular, 7, 3.5},
                    Case{"lf hills 30 20 from the tops", Method::LaxFriedrichs, Shape::Hills, 30, 20,
                         Singular | Border, 4.5, 3.5}),
    nameOf);

TEST(ShapeFromShading, SingularPointsAreTheBrightestPeaks)
{
    // The sphere under the source above: the four pixels round its centre.
    const sfs::Problem problem = problemOf(Shape::Sphere, 64, 0, 0, 0);
    // With an even side the centre falls between pixels 31 and 32 on both axes, so four pixels
    // share the greatest brightness and all of them must be returned.
    const std::vector<std::size_t> points = sfs::SingularPoints(problem);
    ASSERT_EQ(points.size(), 4u);
    for (const std::size_t i : points) {
        // Indices run along rows: 2016 is 31 · 64 + 32, so column 32 of row 31.
        const int c = int(i % 64), r = int(i / 64);
        EXPECT_TRUE((c == 31 || c == 32) && (r == 31 || r == 32)) << c << ", " << r;
    }
}

// A problem that must be turned down, with a fragment of the reason. Matching a fragment leaves
// the rest of the sentence free to change.
struct Refused {
    const char *label;
    Method method;
    Shape shape;
    float a, b;
    sfs::Knowns knowns;
    // Applied to the finished problem; null where the method, source and knowns are enough for a
    // refusal. Being a plain function pointer, it accepts only lambdas without captures.
    void (*spoil)(sfs::Problem &);
    const char *says; // a part of the sentence
};

class SfsRefusal : public testing::TestWithParam<Refused> {};
TEST_P(SfsRefusal, NamesWhatIsWrong)
{
    const Refused &c = GetParam();
    sfs::Problem problem = problemOf(c.shape, 64, c.a, c.b, c.knowns);
    if (c.spoil)
        c.spoil(problem);
    try {
        // The refusal must come while the solver is being made, before any step, so the returned
        // solver is not kept.
        sfs::Solve(c.method, problem);
        // FAIL returns from the test and throws nothing, so the handler below cannot swallow it.
        FAIL() << "not refused";
    } catch (const sfs::Refusal &refusal) {
        EXPECT_TRUE(refusal.message().contains(QString::fromUtf8(c.says))) << qPrintable(refusal.message());
    }
}

// Rows with nullptr are refused for their combination alone; a rim by itself counts as no heights
// for fast marching. The others break one thing: 64 fewer mask entries are one row of the image,
// and column 0 at row 32 lies beside the vase. The islands are pixels switched on outside the
// sphere's disc, and the message must name one by column and row, (0 ; 0) for the pair at the
// corner.
INSTANTIATE_TEST_SUITE_P(
    ShapeFromShading, SfsRefusal,
    testing::Values(
        Refused{"fmm oblique", Method::FastMarching, Shape::Vase, 30, 20, Singular, nullptr, "только источник"},
        Refused{"fmm without heights", Method::FastMarching, Shape::Vase, 0, 0, Rim, nullptr, "нужны высоты"},
        Refused{"lf without heights", Method::LaxFriedrichs, Shape::Hills, 30, 20, 0, nullptr, "нужны высоты"},
        Refused{"horn without the rim", Method::Horn, Shape::Vase, 0, 0, Singular, nullptr, "заслоняющий контур"},
        // Hills have no rim: under the source above nothing would move Horn's flat start.
        Refused{"horn above without an edge", Method::Horn, Shape::Hills, 0, 0, Rim, nullptr, "плоского начала"},
        Refused{"all dark", Method::Horn, Shape::Hills, 0, 0, 0,
                [](sfs::Problem &p) { std::fill(p.image.begin(), p.image.end(), 0.0); }, "тёмное"},
        Refused{"all saturated", Method::TsaiShah, Shape::Hills, 0, 0, 0,
                [](sfs::Problem &p) { std::fill(p.image.begin(), p.image.end(), 1.0); }, "насыщено"},
        Refused{"mask of another size", Method::TsaiShah, Shape::Hills, 0, 0, 0,
                [](sfs::Problem &p) { p.inside.resize(p.inside.size() - 64); }, "другого размера"},
        Refused{"source below the horizon", Method::Horn, Shape::Hills, 0, 0, 0,
                [](sfs::Problem &p) { p.light.sourceZ = -1; }, "ниже горизонта"},
        Refused{"point off the domain", Method::FastMarching, Shape::Vase, 0, 0, 0,
                [](sfs::Problem &p) { p.heights.push_back({0, 32, 0.1}); }, "вне области"},
        // An island in the sphere's corner that no known height reaches.
        Refused{"fmm island unreached", Method::FastMarching, Shape::Sphere, 0, 0, Singular,
                [](sfs::Problem &p) { p.inside[p.at(1, 0)] = p.inside[p.at(0, 0)] = 1; }, "у точки (0 ; 0) не связана"},
        Refused{"lf island unreached", Method::LaxFriedrichs, Shape::Sphere, 30, 20, Singular,
                [](sfs::Problem &p) { p.inside[p.at(63, 62)] = 1; }, "у точки (63 ; 62) не связана"}),
    [](const testing::TestParamInfo<Refused> &info) {
        // The same clean-up as for the accuracy cases, repeated because the parameter type
        // differs. The labels must stay distinct after it.
        std::string name = info.param.label;
        for (char &ch : name)
            ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    });

TEST(ShapeFromShading, KnownHeightsNeedATruthOrPoints)
{
    sfs::Problem problem = problemOf(Shape::Hills, 64, 0, 0, 0);
    problem.truth.reset();
    // Border heights are copied from the truth, so without one they cannot be supplied. The rim
    // asks for no true height and is still accepted.
    EXPECT_THROW(sfs::AddKnownHeights(problem, Border), sfs::Refusal);
    EXPECT_NO_THROW(sfs::AddKnownHeights(problem, Rim));
}

TEST(ShapeFromShading, SingularPointsGivenStandAtTheTruthsHeightOrAtZero)
{
    sfs::Problem problem = problemOf(Shape::Hills, 64, 0, 0, 0);
    // Two arbitrary pixels, not peaks found in the image: the function takes the caller's word for
    // which points are singular.
    const std::vector<std::size_t> points{problem.at(3, 5), problem.at(40, 17)};
    sfs::AddSingularHeights(problem, points);
    ASSERT_EQ(problem.heights.size(), 2u);
    // The problem started with no knowns, so the flag was set by the call itself.
    EXPECT_EQ(problem.knowns, sfs::KnownSingular);
    EXPECT_EQ(problem.heights[1].column, 40);
    EXPECT_EQ(problem.heights[1].row, 17);
    EXPECT_EQ(problem.heights[1].z, problem.truth->z[problem.at(40, 17)]);
    problem.truth.reset();
    // Emptied so that entries 0 and 1 can come only from the second call.
    problem.heights.clear();
    sfs::AddSingularHeights(problem, points);
    EXPECT_EQ(problem.heights[0].z, 0.0);
    EXPECT_EQ(problem.heights[1].z, 0.0);
}

struct VectorCase {
    double x, y, z;
    std::optional<std::pair<double, double>> gradient; // none: refused
};

// The camera's y points up and the image's q down, hence the change of sign: (1, 2, 4) gives 1 / 4
// and −2 / 4. A vector is refused when it is zero, points below the horizon or has a component
// that is not finite.
TEST(ShapeFromShading, ASourceVectorOfTheCameraIsTheMapsGradientAboveTheHorizon)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // y up in the camera, q counted downward in the image: (x / z, -y / z).
    const std::vector<VectorCase> cases{
        {1, 2, 4, std::pair{0.25, -0.5}}, {0, 0, 3, std::pair{0.0, 0.0}},   {-3, 1, 2, std::pair{-1.5, -0.5}},
        {0, 0, 0, std::nullopt},          {1, 0, -1, std::nullopt},         {nan, 0, 1, std::nullopt},
        {0, inf, 1, std::nullopt},        {0, 0, inf, std::nullopt},
    };
    for (const VectorCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << ", " << c.z);
        if (!c.gradient) {
            // Even (0, 0, inf) is refused, although dividing by its z would give an ordinary
            // gradient of 0.
            EXPECT_THROW(sfs::LightingOfVector(reflectance::ModelGlossy, c.x, c.y, c.z, 0.5f, 16), sfs::Refusal);
            continue;
        }
        const reflectance::Lighting light = sfs::LightingOfVector(reflectance::ModelGlossy, c.x, c.y, c.z, 0.25f, 8);
        // Compared exactly, since the quotients in the table, such as 0.25 and −1.5, have exact
        // binary values.
        EXPECT_EQ(light.sourceP, c.gradient->first);
        EXPECT_EQ(light.sourceQ, c.gradient->second);
        EXPECT_EQ(light.model, reflectance::ModelGlossy);
        EXPECT_EQ(light.specularFraction, 0.25f);
        EXPECT_EQ(light.peakSharpness, 8.0f);
    }
}

TEST(ShapeFromShading, AFilesProblemIsItsValuesOverItsMaskWithoutTruth)
{
    surface::HeightImage image, mask;
    image.width = mask.width = 4;
    image.height = mask.height = 3;
    for (int i = 0; i < 12; ++i) {
        image.value.push_back(i / 11.0);
        // The domain needs a value strictly above 0.5, so pixels 0, 3, 6 and 9 are off it.
        mask.value.push_back(i % 3 == 0 ? 0.5 : 0.75); // the half is off the domain
    }
    const sfs::Problem problem = sfs::FileProblem(image, mask, reflectance::Lighting::of(reflectance::ModelMatte, 0.5, 0, 0.5f, 16));
    EXPECT_EQ(problem.columns, 4);
    EXPECT_EQ(problem.rows, 3);
    // One over the width of 4; the height of 3 plays no part.
    EXPECT_EQ(problem.pitch, 0.25);
    EXPECT_EQ(problem.image, image.value);
    EXPECT_EQ(problem.inside, (std::vector<uint8_t>{0, 1, 1, 0, 1, 1, 0, 1, 1, 0, 1, 1}));
    EXPECT_EQ(problem.light.sourceP, 0.5);
    EXPECT_FALSE(problem.truth);
    // Both images still hold 12 values, so it is the stated dimensions that must be compared, not
    // the lengths.
    mask.width = 3;
    EXPECT_THROW(sfs::FileProblem(image, mask, problem.light), sfs::Refusal);
}

// A method whose third iteration leaves a height that is no number.
class Exploding final : public sfs::Solver {
public:
    // The limit lies beyond the third iteration, so the run cannot end before the bad height
    // appears.
    explicit Exploding(const sfs::Problem &problem) : Solver(problem) { limit_ = 10; }

protected:
    bool iterate() override
    {
        ++count_;
        // The count has already been raised, so the middle pixel takes 0.1, then 0.2, then the
        // value that is no number.
        z_[z_.size() / 2] = count_ == 3 ? std::numeric_limits<double>::quiet_NaN() : 0.1 * count_;
        // Returning false lets the run go on to its next iteration.
        return false;
    }

private:
    int count_ = 0;
};

TEST(ShapeFromShading, AHeightThatIsNoNumberStopsTheRunAtItsIteration)
{
    Exploding solver(problemOf(Shape::Hills, 64, 30, 20, Border));
    EXPECT_EQ(solver.step(2).iterations, 2);
    try {
        // Ten iterations are asked for, but the first of them is the run's third and must end it.
        // The count carries over from the earlier call.
        solver.step(10);
        FAIL() << "no divergence";
    } catch (const sfs::Divergence &divergence) {
        EXPECT_EQ(divergence.iteration(), 3);
        EXPECT_TRUE(divergence.message().contains(u"итерации 3"_qs)) << qPrintable(divergence.message());
    }
}

TEST(ShapeFromShading, StepsAreCountedAndCancelled)
{
    auto solver = sfs::Solve(Method::LaxFriedrichs, problemOf(Shape::Hills, 64, 30, 20, Border | Minimum));
    const sfs::Report first = solver->step(3);
    EXPECT_EQ(first.iterations, 3);
    EXPECT_FALSE(first.finished);
    const std::atomic<bool> cancelled{true};
    // The flag is set before the call, so no iteration is made and the count stays at 3. The next
    // step carries on to 7, which shows that cancelling leaves the solver usable.
    const sfs::Report second = solver->step(50, &cancelled);
    EXPECT_EQ(second.iterations, 3);
    const sfs::Report third = solver->step(4);
    EXPECT_EQ(third.iterations, 7);
    EXPECT_LT(*third.rmsShare, *first.rmsShare);
}

// Figures that the report lacks are left out of the line along with their labels. Those present
// are shortened: a share of 0.019712 prints as 1.97%, and 1.7749 as 1.77°.
TEST(ShapeFromShading, ReportLineGivesWhatIsKnown)
{
    sfs::Report report;
    report.iterations = 379;
    report.residual = 0.015904;
    EXPECT_EQ(sfs::ReportLine(Method::LaxFriedrichs, report), u"lf: 379 iterations, brightness residual 0.0159"_qs);
    report.rmsShare = 0.019712;
    report.angularError = 1.7749;
    EXPECT_EQ(sfs::ReportLine(Method::LaxFriedrichs, report),
              u"lf: 379 iterations, rms 1.97% of range, mean angular error 1.77°, brightness residual 0.0159"_qs);
}

TEST(ShapeFromShading, ValuesNameEveryPixelOfTheDomain)
{
    const sfs::Problem problem = problemOf(Shape::Sphere, 64, 0, 0, Singular);
    auto solver = sfs::Solve(Method::FastMarching, problem);
    solver->step(1);
    const QByteArray csv = sfs::ValuesCsv(*solver);
    // Trimmed first, as a final line break would add an empty entry and put the count of pixels
    // out by one.
    const QList<QByteArray> lines = csv.trimmed().split('\n');
    EXPECT_EQ(lines.front(), "x,y,z,z_true,p,q,error_deg");
    const std::size_t domain = std::size_t(std::count(problem.inside.begin(), problem.inside.end(), 1));
    EXPECT_EQ(std::size_t(lines.size() - 1), domain);
    // A singular point keeps its true height.
    const std::size_t i = sfs::SingularPoints(problem).front();
    // The closing comma matters: without it, column 3 and row 1 would also match a line for row
    // 14.
    const QByteArray start = QByteArray::number(int(i % 64)) + ',' + QByteArray::number(int(i / 64)) + ',';
    for (const QByteArray &line : lines) {
        if (line.startsWith(start)) {
            const QList<QByteArray> fields = line.split(',');
            // z and z_true are compared as text, so the digits written must agree exactly.
            EXPECT_EQ(fields[2], fields[3]);
        }
    }
}

} // namespace
