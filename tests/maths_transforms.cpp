// SPDX-License-Identifier: GPL-3.0-or-later
// The transform methods on fields large enough to be spread over threads and
// to get FFTW's measured plans: exact heights of surfaces known in closed
// form from the estimated plans and from the measured ones, measured plans
// made in the background while callers go on integrating, and the refusals
// found in any band of rows.
#include "heights/fftwplans.h"
#include "heights/integrate.h"
#include "reflectance/grid.h"
#include "common.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

using namespace recovery;

namespace {

constexpr double Pi = std::numbers::pi;
using Fn = std::function<double(double, double)>;

struct Sampled {
    GradientField field;
    std::vector<double> z;
};

// At the pixel centres x = (c + 0.5)/W − 0.5, y likewise by the same pitch.
Sampled sample(int columns, int rows, const Fn &z, const Fn &dzdx, const Fn &dzdy)
{
    Sampled s;
    GradientField &f = s.field;
    f.columns = columns;
    f.rows = rows;
    f.pitch = 1.0 / columns;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const double x = (c + 0.5) * f.pitch - 0.5, y = (r + 0.5) * f.pitch - 0.5 * rows * f.pitch;
            f.dzdx.push_back(dzdx(x, y));
            f.dzdy.push_back(dzdy(x, y));
            s.z.push_back(z(x, y));
        }
    }
    f.inside.assign(f.size(), 1);
    return s;
}

// The least squares give any surface of the second degree to rounding.
Sampled quadric(int columns, int rows)
{
    return sample(
        columns, rows, [](double x, double y) { return 0.8 * x * x - 0.5 * x * y + 1.3 * y * y + 0.2 * x - 0.1 * y; },
        [](double x, double y) { return 1.6 * x - 0.5 * y + 0.2; },
        [](double x, double y) { return -0.5 * x + 2.6 * y - 0.1; });
}

// Frankot–Chellappa gives a trigonometric surface of the grid's lowest
// frequencies to rounding.
Sampled periodic(int columns, int rows)
{
    const double v = double(columns) / rows;
    return sample(
        columns, rows, [v](double x, double y) { return 0.1 * std::sin(2 * Pi * x) * std::cos(2 * Pi * y * v); },
        [v](double x, double y) { return 0.2 * Pi * std::cos(2 * Pi * x) * std::cos(2 * Pi * y * v); },
        [v](double x, double y) { return -0.2 * Pi * v * std::sin(2 * Pi * x) * std::sin(2 * Pi * y * v); });
}

Sampled exactFor(Integration method, int columns, int rows)
{
    return method == Integration::Fft ? periodic(columns, rows) : quadric(columns, rows);
}

std::string nameOf(Integration method) { return str(IntegrationName(method)); }

std::vector<transforms::Transform> transformsOf(Integration method)
{
    using transforms::Transform;
    return method == Integration::Fft ? std::vector{Transform::RealForward, Transform::RealBackward}
                                      : std::vector{Transform::CosineRows, Transform::CosineRowsBack};
}

// What Integrate spreads a field of this size over when asked for threads.
int spreadOf(int threads, int columns, int rows)
{
    return reflectance::ThreadsFor(threads, std::size_t(columns) * std::size_t(rows) / 16);
}

void expectExact(const Sampled &s, const HeightMap &heights, const std::string &what)
{
    const HeightError error = Compare(s.z, heights.z, s.field.inside);
    EXPECT_GT(error.range, 0.1) << what;
    // Rounding grows with the side: some 1e-12 at 600 pixels.
    EXPECT_LT(error.maxShare, 1e-11) << what << ": " << error.max;
    // The lowest of the domain at 0 exactly, wherever it lies.
    EXPECT_EQ(*std::min_element(heights.z.begin(), heights.z.end()), 0.0) << what;
}

struct SizeCase {
    Integration method;
    int columns, rows, threads;
};

std::string caseName(const ::testing::TestParamInfo<SizeCase> &info)
{
    return nameOf(info.param.method) + "_" + std::to_string(info.param.columns) + "x"
           + std::to_string(info.param.rows) + "_on" + std::to_string(info.param.threads);
}

} // namespace

// The same heights to rounding on one thread and spread, from FFTW's
// estimated plans and from its measured ones.
class Plans : public ::testing::TestWithParam<SizeCase> {};

TEST_P(Plans, EstimatedAndMeasuredGiveExactHeights)
{
    const SizeCase &c = GetParam();
    ASSERT_GE(std::size_t(c.columns) * std::size_t(c.rows), transforms::MeasuredPixels);
    const Sampled s = exactFor(c.method, c.columns, c.rows);
    const HeightMap one = Integrate(s.field, c.method, 1).heights;
    const HeightMap estimated = Integrate(s.field, c.method, c.threads).heights;
    PlanIntegration(c.method, c.columns, c.rows, c.threads);
    for (const transforms::Transform kind : transformsOf(c.method))
        EXPECT_TRUE(transforms::Measured(kind, c.columns, c.rows, spreadOf(c.threads, c.columns, c.rows)));
    const HeightMap measured = Integrate(s.field, c.method, c.threads).heights;
    expectExact(s, one, "one thread");
    expectExact(s, estimated, "estimated");
    expectExact(s, measured, "measured");
    EXPECT_LT(Compare(estimated.z, measured.z, s.field.inside).maxShare, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Integrate, Plans,
                         ::testing::Values(SizeCase{Integration::Fft, 640, 410, 5}, SizeCase{Integration::Fft, 515, 513, 3},
                                           SizeCase{Integration::Dct, 610, 440, 7}, SizeCase{Integration::Dct, 513, 515, 2}),
                         caseName);

// A size asked for a second time gets its measured plans from the planning
// thread, while the estimates serve callers on several threads meanwhile;
// each gets the same heights to rounding.
class Background : public ::testing::TestWithParam<SizeCase> {};

TEST_P(Background, ASizeAskedForAgainIsMeasuredWhileTheEstimateServes)
{
    const SizeCase &c = GetParam();
    const Sampled s = exactFor(c.method, c.columns, c.rows);
    const int spread = spreadOf(c.threads, c.columns, c.rows);
    const HeightMap first = Integrate(s.field, c.method, c.threads).heights;
    for (const transforms::Transform kind : transformsOf(c.method))
        EXPECT_FALSE(transforms::Measured(kind, c.columns, c.rows, spread)) << "measured at the first call";
    const auto measured = [&] {
        for (const transforms::Transform kind : transformsOf(c.method)) {
            if (!transforms::Measured(kind, c.columns, c.rows, spread))
                return false;
        }
        return true;
    };
    std::vector<std::thread> callers;
    std::vector<double> worst(4, 0.0);
    std::vector<int> calls(4, 0);
    // Bounded for a planner that never finishes, far beyond any machine's measuring time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    for (std::size_t k = 0; k < worst.size(); ++k) {
        callers.emplace_back([&, k] {
            do {
                const HeightMap again = Integrate(s.field, c.method, c.threads).heights;
                worst[k] = std::max(worst[k], Compare(first.z, again.z, s.field.inside).maxShare);
                ++calls[k];
            } while (!measured() && std::chrono::steady_clock::now() < deadline);
        });
    }
    for (std::thread &caller : callers)
        caller.join();
    EXPECT_TRUE(measured()) << nameOf(c.method);
    const HeightMap last = Integrate(s.field, c.method, c.threads).heights;
    expectExact(s, last, "after the measurement");
    for (std::size_t k = 0; k < worst.size(); ++k) {
        EXPECT_GE(calls[k], 1);
        EXPECT_LT(worst[k], 1e-12) << "caller " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Integrate, Background,
                         ::testing::Values(SizeCase{Integration::Fft, 600, 450, 3}, SizeCase{Integration::Dct, 610, 450, 3}),
                         caseName);

// A field too small to pay for a measurement keeps FFTW's estimate: its
// heights do not change from one call to the next.
TEST(Integrate, ASmallFieldKeepsItsEstimatedPlans)
{
    for (const Integration method : {Integration::Fft, Integration::Dct}) {
        const Sampled s = exactFor(method, 300, 260);
        const HeightMap first = Integrate(s.field, method, 3).heights;
        PlanIntegration(method, 300, 260, 3);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(Integrate(s.field, method, 3).heights.z, first.z) << nameOf(method);
        for (const transforms::Transform kind : transformsOf(method))
            EXPECT_FALSE(transforms::Measured(kind, 300, 260, spreadOf(3, 300, 260))) << nameOf(method);
    }
}

// --- refusals and the domain found in any band of a field spread over threads ---

struct BandCase {
    const char *what;
    std::function<void(GradientField &)> change;
    const char *message; // none: integrated
};

class Bands : public ::testing::TestWithParam<BandCase> {};

TEST_P(Bands, WhatAnyRowHoldsIsFound)
{
    const BandCase &b = GetParam();
    GradientField f = quadric(500, 400).field;
    b.change(f);
    for (const Integration method : {Integration::Fft, Integration::Dct}) {
        for (const int threads : {1, 7}) {
            try {
                const Integrated out = Integrate(f, method, threads);
                EXPECT_EQ(b.message, nullptr) << b.what << " was integrated by " << nameOf(method);
                EXPECT_EQ(out.heights.z.size(), f.size());
                EXPECT_TRUE(std::all_of(out.heights.z.begin(), out.heights.z.end(),
                                        [](double z) { return std::isfinite(z) && z >= 0; }));
            } catch (const IntegrationError &error) {
                ASSERT_NE(b.message, nullptr) << b.what << ": " << str(error.message());
                EXPECT_EQ(str(error.message()), b.message) << b.what << " by " << nameOf(method) << " on " << threads;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Integrate, Bands,
    ::testing::Values(
        BandCase{"no number in the last pixel", [](GradientField &f) { f.dzdx.back() = std::nan(""); },
                 "Наклон в одном из пикселей области не является конечным числом."},
        BandCase{"an infinite slope in a middle row",
                 [](GradientField &f) { f.dzdy[f.at(311, 250)] = std::numeric_limits<double>::infinity(); },
                 "Наклон в одном из пикселей области не является конечным числом."},
        BandCase{"no number outside the domain, where it plays no part",
                 [](GradientField &f) {
                     f.inside[f.at(5, 300)] = 0;
                     f.dzdx[f.at(5, 300)] = std::nan("");
                 },
                 nullptr},
        BandCase{"a domain of the last pixel alone",
                 [](GradientField &f) {
                     f.inside.assign(f.size(), 0);
                     f.inside.back() = 1;
                 },
                 nullptr},
        BandCase{"a domain resolved in its last pixel alone",
                 [](GradientField &f) {
                     f.resolved.assign(f.size(), 0);
                     f.resolved.back() = 1;
                 },
                 nullptr},
        BandCase{"an empty domain", [](GradientField &f) { f.inside.assign(f.size(), 0); },
                 "Область поверхности пуста: интегрировать нечего."},
        BandCase{"nothing resolved", [](GradientField &f) { f.resolved.assign(f.size(), 0); },
                 "Ни один пиксель области не восстановлен: интегрировать нечего."}),
    [](const auto &info) {
        std::string name = info.param.what;
        std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
        return name;
    });
