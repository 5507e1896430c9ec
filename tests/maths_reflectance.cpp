// SPDX-License-Identifier: GPL-3.0-or-later
// The photometric angles and the three brightness models, against values
// worked out by hand or from the closed forms in long double.
#include "reflectance/reflectance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace reflectance;

namespace {

constexpr long double TruePi = 3.141592653589793238462643383279502884L;

double above(double v) { return std::nextafter(v, std::numeric_limits<double>::infinity()); }

// --- cos i -------------------------------------------------------------------

struct CosIncidenceCase {
    const char *name;
    float p, q;
    double ps, qs, zn, zs;
    long double expected;
};

std::ostream &operator<<(std::ostream &os, const CosIncidenceCase &c) { return os << c.name; }

const CosIncidenceCase CosIncidenceCases[] = {
    {"NormalTowardsTheSource", 0.5f, -0.25f, 0.5, -0.25, 1, 1, 1.0L},
    {"SourceOverhead", 1, 0, 0, 0, 1, 1, 1 / std::sqrt(2.0L)},
    // (1 + 1 - 1) / (sqrt 3 * sqrt 3)
    {"OneThird", 1, 1, 1, -1, 1, 1, 1.0L / 3},
    // 1 + 0.5 * -2 = 0: the normal is at right angles to the source.
    {"ExactlyZero", 0.5f, 0.25f, -2, 0, 1, 1, 0.0L},
    // (1 - 2) / (sqrt 5 * sqrt 2)
    {"FacingAway", 2, 0, -1, 0, 1, 1, -1 / std::sqrt(10.0L)},
    // (1 + 2 * 0.5) / (sqrt(1 + 4) * sqrt(1 + 0.25)) = 2 / 2.5
    {"ZTermsEnterNumeratorAndNorms", 1, 0, 1, 0, 2, 0.5, 0.8L},
    // p is the 32-bit 0.1: 1 / sqrt(1 + p^2) of that value, not of 0.1.
    {"TakesPAsItsFloat", 0.1f, 0, 0, 0, 1, 1, 1 / std::sqrt(1 + (long double)0.1f * (long double)0.1f)},
};

class CosIncidence : public ::testing::TestWithParam<CosIncidenceCase> {};

TEST_P(CosIncidence, ClosedForm)
{
    const CosIncidenceCase &c = GetParam();
    const double result = CosIncidenceOf(c.p, c.q, c.ps, c.qs, c.zn, c.zs);
    EXPECT_NEAR(result, double(c.expected), 4e-16);
}

INSTANTIATE_TEST_SUITE_P(Table, CosIncidence, ::testing::ValuesIn(CosIncidenceCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(CosIncidence, ExactZeroStaysZero)
{
    EXPECT_EQ(CosIncidenceOf(0.5f, 0.25f, -2, 0, 1, 1), 0.0);
}

// --- i -----------------------------------------------------------------------

struct IncidenceCase {
    const char *name;
    double c;
    long double expected;
    long double tolerance;
};

std::ostream &operator<<(std::ostream &os, const IncidenceCase &c) { return os << c.name; }

const IncidenceCase IncidenceCases[] = {
    {"One", 1.0, 0.0L, 0},
    {"AnUlpAboveOne", above(1.0), 0.0L, 0},
    {"Half", 0.5, TruePi / 3, 4e-16L},
    {"RootHalf", 0.70710678118654752440, TruePi / 4, 4e-16L},
    {"TinyButLit", 1e-300, TruePi / 2, 4e-16L},
    // Self-shadow: half of 3.14159265, not of pi.
    {"Zero", 0.0, 1.570796325L, 0},
    {"NegativeZero", -0.0, 1.570796325L, 0},
    {"Negative", -0.3, 1.570796325L, 0},
    {"MinusOne", -1.0, 1.570796325L, 0},
};

class IncidenceAngle : public ::testing::TestWithParam<IncidenceCase> {};

TEST_P(IncidenceAngle, FromItsCosine)
{
    const IncidenceCase &c = GetParam();
    const double i = IncidenceAngleOf(c.c);
    ASSERT_FALSE(std::isnan(i));
    if (c.tolerance == 0)
        EXPECT_EQ(i, double(c.expected));
    else
        EXPECT_NEAR(i, double(c.expected), double(c.tolerance));
}

INSTANTIATE_TEST_SUITE_P(Table, IncidenceAngle, ::testing::ValuesIn(IncidenceCases),
                         [](const auto &info) { return std::string(info.param.name); });

// See docs/design-rules.md, "π is 3.14159265".
TEST(IncidenceAngle, ShadowFallbackIsNotQuiteARightAngle)
{
    const double i = IncidenceAngleOf(0.0);
    EXPECT_EQ(i, 1.570796325);
    EXPECT_EQ(i, 3.14159265 / 2);
    // pi/2 - 1.570796325 = 1.7948966e-9
    EXPECT_NEAR(std::cos(i), 1.7948965e-9, 1e-16);
    EXPECT_GT(MatteBrightness(std::cos(i)), 0.0);
}

TEST(IncidenceAngle, RoundingAboveOneWhereNormalAndSourceCoincide)
{
    // 1 + 1/4096 over the square of its rounded root comes out an ulp above 1.
    const double c = CosIncidenceOf(0.015625f, 0, 0.015625, 0, 1, 1);
    ASSERT_GT(c, 1.0);
    const double i = IncidenceAngleOf(c);
    EXPECT_EQ(i, 0.0);
    EXPECT_EQ(std::cos(i), 1.0);
    EXPECT_EQ(MatteBrightness(c), 1.0);
}

// --- e and g -----------------------------------------------------------------

struct EmissionCase {
    const char *name;
    float xc, yc, mapScale;
    long double expected;
};

std::ostream &operator<<(std::ostream &os, const EmissionCase &c) { return os << c.name; }

const EmissionCase EmissionCases[] = {
    {"ThreeFourFive", 30, 40, 50, TruePi / 4},
    {"Diagonal", 0.5f, -0.5f, 1, std::atan(std::sqrt(0.5L))},
    {"Corner", -148.5f, 148.5f, 50.014137f,
     std::atan(std::sqrt(2 * 148.5L * 148.5L) / (long double)50.014137f)},
    {"CentreOfOddMap", 0.5f, 0.5f, 50.014137f, std::atan(std::sqrt(0.5L) / (long double)50.014137f)},
    {"NegativeScale", 30, 40, -50, -TruePi / 4},
};

class EmissionAngle : public ::testing::TestWithParam<EmissionCase> {};

TEST_P(EmissionAngle, FromTheOffsets)
{
    const EmissionCase &c = GetParam();
    EXPECT_NEAR(EmissionAngleOf(c.xc, c.yc, c.mapScale), double(c.expected), 4e-16);
}

INSTANTIATE_TEST_SUITE_P(Table, EmissionAngle, ::testing::ValuesIn(EmissionCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(EmissionAngle, CosineIsTheInverseNormLength)
{
    const float xc = -148.5f, yc = 147.5f, scale = 50.014137f;
    const long double r2 = ((long double)xc * xc + (long double)yc * yc) / ((long double)scale * scale);
    EXPECT_NEAR(std::cos(EmissionAngleOf(xc, yc, scale)), double(1 / std::sqrt(1 + r2)), 1e-15);
}

TEST(EmissionAngle, ZeroScaleDividesByZero)
{
    try {
        EmissionAngleOf(1, 1, 0);
        FAIL() << "no error";
    } catch (const rt::RuntimeError &error) {
        EXPECT_EQ(error.number(), rt::ErrorNumber::DivisionByZero);
    }
}

struct PhaseCase {
    const char *name;
    double ps, qs;
    long double cosG;
};

std::ostream &operator<<(std::ostream &os, const PhaseCase &c) { return os << c.name; }

const PhaseCase PhaseCases[] = {
    {"Overhead", 0, 0, 1.0L},
    {"FortyFive", 1, 0, 1 / std::sqrt(2.0L)},
    {"FortyFiveAlongQ", 0, -1, 1 / std::sqrt(2.0L)},
    // The slopes of 30 and 20 degrees as a render stores them.
    {"ThirtyTwenty", double(0.57735026f), -double(0.36397022f),
     1 / std::sqrt(1 + (long double)0.57735026f * 0.57735026f + (long double)0.36397022f * 0.36397022f)},
};

class PhaseAngle : public ::testing::TestWithParam<PhaseCase> {};

TEST_P(PhaseAngle, CosineIsTheInverseNormLength)
{
    const PhaseCase &c = GetParam();
    EXPECT_NEAR(std::cos(PhaseAngleOf(c.ps, c.qs)), double(c.cosG), 4e-16);
}

INSTANTIATE_TEST_SUITE_P(Table, PhaseAngle, ::testing::ValuesIn(PhaseCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(PhaseAngle, OverheadIsZero) { EXPECT_EQ(PhaseAngleOf(0, 0), 0.0); }

// --- the models --------------------------------------------------------------

struct MatteCase {
    double cosI, expected;
};

TEST(MatteBrightness, CosineLimitedToOne)
{
    const MatteCase cases[] = {
        {0.5, 0.5}, {0.25, 0.25}, {1.0, 1.0}, {above(1.0), 1.0}, {1.7948965e-9, 1.7948965e-9},
    };
    for (const MatteCase &c : cases)
        EXPECT_EQ(MatteBrightness(c.cosI), c.expected) << "cos i " << c.cosI;
}

struct GlossyCase {
    const char *name;
    double cosI, cosE, cosG;
    float s, n;
    long double expected;
};

std::ostream &operator<<(std::ostream &os, const GlossyCase &c) { return os << c.name; }

const GlossyCase GlossyCases[] = {
    // p = q = 0 under an overhead source: 1 * 0.5 * 17 / 2 + 0.5 = 4.75, limited to 1.
    {"OverheadClampedFrom475", 1, 1, 1, 0.5f, 16, 1.0L},
    // base 1.2 * 0.9 - 0.95 = 0.13: 0.0169 * 0.5 * 3 / 2 + 0.5 * 0.6
    {"BelowTheClamp", 0.6, 0.9, 0.95, 0.5f, 2, 0.312675L},
    {"NoShareIsMatte", 0.7, 0.9, 0.8, 0, 16, 0.7L},
    {"NoShareIsMatteInShade", 0.3, 0.5, 0.9, 0, 16, 0.3L},
    // n = 0: s/2 + (1 - s) cos i = 0.25 + 0.4
    {"FlatPeak", 0.8, 0.9, 1, 0.5f, 0, 0.65L},
    // 0^0 is 1 as well: 0.25 + 0.25
    {"FlatPeakAtBaseZero", 0.5, 1, 1, 0.5f, 0, 0.5L},
    // base (0.5 + 0.5) * 1 - 1 = 0 takes the power branch: 0 + 0.5 * 0.5
    {"BaseExactlyZero", 0.5, 1, 1, 0.5f, 16, 0.25L},
    {"BaseJustBelowZero", 0.5, 1, above(1.0), 0.5f, 16, 0.25L},
    // Below 0 no power is taken, so a negative n does no harm.
    {"BaseJustBelowZeroNegativeN", 0.5, 1, above(1.0), 0.5f, -1, 0.25L},
    // s above 1: (1 - 1.5) * 0.4
    {"NegativeBrightness", 0.4, 0.5, 0.9, 1.5f, 16, -0.2L},
    {"ShareAboveOneClamped", 1, 1, 1, 1.5f, 16, 1.0L},
    // s is its 32-bit value: (1 - 0.100000001490116) * 0.5
    {"ShareAsItsFloat", 0.5, 1, 1, 0.1f, 16, (1 - (long double)0.1f) * 0.5L},
    // n = -1 with a base above 0: the specular term is times (n + 1) = 0.
    {"MinusOneNoPeak", 0.6, 0.9, 0.95, 0.5f, -1, 0.3L},
};

class GlossyBrightnessTable : public ::testing::TestWithParam<GlossyCase> {};

TEST_P(GlossyBrightnessTable, Value)
{
    const GlossyCase &c = GetParam();
    EXPECT_NEAR(GlossyBrightness(c.cosI, c.cosE, c.cosG, c.s, c.n), double(c.expected), 4e-16);
}

INSTANTIATE_TEST_SUITE_P(Table, GlossyBrightnessTable, ::testing::ValuesIn(GlossyCases),
                         [](const auto &info) { return std::string(info.param.name); });

struct GlossyFailure {
    const char *name;
    double cosI, cosE, cosG;
    float n;
    rt::ErrorNumber error;
};

std::ostream &operator<<(std::ostream &os, const GlossyFailure &c) { return os << c.name; }

const GlossyFailure GlossyFailures[] = {
    {"ZeroBaseToMinusOne", 0.5, 1, 1, -1, rt::ErrorNumber::DivisionByZero},
    {"ZeroBaseToMinusSixteen", 0.5, 1, 1, -16, rt::ErrorNumber::DivisionByZero},
    // base 1.5 to a huge power
    {"HugePower", 1, 1, 0.5, 1e30f, rt::ErrorNumber::Overflow},
    // base 0.08 to the power -1000
    {"SmallBaseHugeNegativePower", 0.6, 0.9, 1, -1000, rt::ErrorNumber::Overflow},
};

class GlossyBrightnessFails : public ::testing::TestWithParam<GlossyFailure> {};

TEST_P(GlossyBrightnessFails, WithTheErrorNumber)
{
    const GlossyFailure &c = GetParam();
    try {
        const double phi = GlossyBrightness(c.cosI, c.cosE, c.cosG, 0.5f, c.n);
        FAIL() << "no error, brightness " << phi;
    } catch (const rt::RuntimeError &error) {
        EXPECT_EQ(error.number(), c.error);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, GlossyBrightnessFails, ::testing::ValuesIn(GlossyFailures),
                         [](const auto &info) { return std::string(info.param.name); });

struct RockyCase {
    const char *name;
    double cosI, cosE;
    long double expected;
};

std::ostream &operator<<(std::ostream &os, const RockyCase &c) { return os << c.name; }

const RockyCase RockyCases[] = {
    // 0.9 / 0.6 = 1.5 folds to 1 / 1.5, not to 1.
    {"FoldsToReciprocal", 0.9, 0.6, 2.0L / 3},
    {"BelowOneUnchanged", 0.6, 0.9, 2.0L / 3},
    {"ExactlyOneUnchanged", 0.5, 0.5, 1.0L},
    {"Half", 0.3, 0.6, 0.5L},
    // Normal towards the source: 1 / cos e folds to cos e.
    {"TowardsTheSource", 1, 0.8, 0.8L},
};

class RockyBrightnessTable : public ::testing::TestWithParam<RockyCase> {};

// See docs/design-rules.md, "The rocky surface folds instead of clamping".
TEST_P(RockyBrightnessTable, Value)
{
    const RockyCase &c = GetParam();
    EXPECT_NEAR(RockyBrightness(c.cosI, c.cosE), double(c.expected), 4e-16);
}

INSTANTIATE_TEST_SUITE_P(Table, RockyBrightnessTable, ::testing::ValuesIn(RockyCases),
                         [](const auto &info) { return std::string(info.param.name); });

// One point from its pixel offsets to each model, the way a map goes through
// the functions: the orientation that faces the source.
TEST(ReflectanceChain, NormalTowardsTheSource)
{
    const float scale = 50, xc = 25, yc = -12.5f;
    const float p = xc / scale, q = yc / scale; // 0.5, -0.25 exactly
    const double c = CosIncidenceOf(p, q, 0.5, -0.25, 1, 1);
    const double i = IncidenceAngleOf(c);
    const double e = EmissionAngleOf(xc, yc, scale);
    const double cosE = double(1 / std::sqrt(1 + 0.3125L)); // 1 / sqrt(1 + p^2 + q^2)

    EXPECT_NEAR(c, 1.0, 4e-16);
    EXPECT_NEAR(i, 0.0, 3e-8); // sqrt(2 ulp) at most
    EXPECT_NEAR(MatteBrightness(c), 1.0, 4e-16);
    EXPECT_NEAR(std::cos(e), cosE, 4e-16);
    EXPECT_NEAR(RockyBrightness(std::cos(i), std::cos(e)), cosE, 1e-15);
    // base 2 cos e - cos g is 2 cos e - cos e = cos e here.
    const double cosG = std::cos(PhaseAngleOf(0.5, -0.25));
    const long double base = cosE;
    const long double glossy = std::pow(base, 16.0L) * 0.5L * 17 / 2 + 0.5L;
    EXPECT_NEAR(GlossyBrightness(std::cos(i), std::cos(e), cosG, 0.5f, 16), double(glossy), 1e-14);
}

// The bounds a map pixel may be coloured from without the incidence angle
// must hold what the model gives from cos(IncidenceAngleOf(c)), and must be
// empty wherever that fails; they are of use only if they are rarely empty.
struct BoundsSweep {
    int held = 0, empty = 0;

    template <typename Exact>
    void check(const BrightnessBounds &bounds, Exact exact, const std::string &what)
    {
        if (!bounds.known()) {
            ++empty;
            return;
        }
        double value = 0;
        try {
            value = exact();
        } catch (const rt::RuntimeError &) {
            ADD_FAILURE() << what << ": bounds given where the model fails";
            return;
        }
        if (bounds.low <= value && value <= bounds.high)
            ++held;
        else
            ADD_FAILURE() << what << ": " << value << " outside [" << bounds.low << ", " << bounds.high << "]";
    }
};

// cos i over the whole lit range, with its ends and the values just below 1
// where i comes out of a square root of a cancellation.
std::vector<double> litCosines()
{
    std::vector<double> all{1.0, std::nextafter(1.0, 2.0), 1e-300, 0x1p-999, 1e-17, 1e-9, 0.5};
    for (int k = 1; k <= 64; ++k)
        all.push_back(1.0 - k * 0x1p-53);
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int k = 0; k < 400; ++k)
        all.push_back(unit(random));
    return all;
}

TEST(BrightnessBounds, HoldTheGlossyValue)
{
    const std::vector<double> cosines = litCosines();
    BoundsSweep usual, unusual;
    for (float n : {16.0f, 1.0f, 0.5f, 0.0f, 1000.0f, -2.0f, -1000.0f, 3e5f}) {
        for (float s : {0.5f, 0.0f, 1.0f, 1.5f, -0.5f}) {
            BoundsSweep &sweep = n >= 0 && n <= 16 && s >= 0 && s <= 1 ? usual : unusual;
            for (double cosE : {1.0, 0.8, 0.3, 0.01}) {
                for (double cosG : {1.0, 0.7, 0.2}) {
                    for (double c : cosines) {
                        const std::string what = "n " + std::to_string(n) + ", s " + std::to_string(s) + ", cos e " +
                                                 std::to_string(cosE) + ", cos g " + std::to_string(cosG) +
                                                 ", c " + std::to_string(c);
                        sweep.check(GlossyBrightnessBounds(c, cosE, cosG, s, n),
                                    [&] { return GlossyBrightness(std::cos(IncidenceAngleOf(c)), cosE, cosG, s, n); },
                                    what);
                    }
                }
            }
        }
    }
    EXPECT_GT(usual.held, 50 * usual.empty);
    EXPECT_GT(unusual.held, 0);
}

TEST(BrightnessBounds, HoldTheRockyValue)
{
    BoundsSweep sweep;
    for (double cosE : {1.0, 0.999, 0.8, 0.5, 0.3, 0.01, 1e-10, 6.123e-17}) {
        for (double c : litCosines())
            sweep.check(RockyBrightnessBounds(c, cosE),
                        [&] { return RockyBrightness(std::cos(IncidenceAngleOf(c)), cosE); },
                        "cos e " + std::to_string(cosE) + ", c " + std::to_string(c));
    }
    EXPECT_GT(sweep.held, 5 * sweep.empty);
}

// Where the peak's power overflows or divides by zero the bounds give way to
// the model, which raises.
TEST(BrightnessBounds, EmptyWhereTheGlossyModelFails)
{
    const struct {
        double c, cosE, cosG;
        float s, n;
    } failing[] = {
        {0.5, 1.0, 1.0, 0.5f, -1000}, // base 0 to a negative power
        {0.9, 1.0, 0.2, 0.5f, 3e5f},  // 1.6^300000
        {0.50001, 1.0, 1.0, 0.5f, -1e5f},
    };
    for (const auto &f : failing) {
        EXPECT_THROW(GlossyBrightness(std::cos(IncidenceAngleOf(f.c)), f.cosE, f.cosG, f.s, f.n), rt::RuntimeError);
        EXPECT_FALSE(GlossyBrightnessBounds(f.c, f.cosE, f.cosG, f.s, f.n).known());
    }
}

} // namespace
