// SPDX-License-Identifier: GPL-3.0-or-later
// The relief of heights: slopes from the heights' own differences, lit by
// the matte rule, and the offset between recovered and true heights.
#include "heights/relief.h"
#include "oracle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace recovery;

namespace {

HeightMap sampled(int columns, int rows, const std::function<double(double, double)> &z,
                  const std::function<bool(int, int)> &inside = {})
{
    HeightMap h{columns, rows, 1.0 / columns, {}, {}};
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const bool in = !inside || inside(c, r);
            h.inside.push_back(in);
            h.z.push_back(in ? z((c + 0.5) * h.pitch, (r + 0.5) * h.pitch) : 0.0);
        }
    }
    return h;
}

TEST(Relief, APlaneHasItsSlopesEverywhereAlsoAtTheEdgesOfTheDomain)
{
    // A disc of a plane: central, one-sided and lone pixels alike.
    const HeightMap h = sampled(9, 7, [](double x, double y) { return 0.25 + 0.5 * x - 1.5 * y; },
                                [](int c, int r) { return (c - 4) * (c - 4) + (r - 3) * (r - 3) <= 9 || (c == 0 && r == 0); });
    const auto in = [&](int c, int r) { return c >= 0 && r >= 0 && c < h.columns && r < h.rows && h.inside[h.at(c, r)]; };
    for (int r = 0; r < h.rows; ++r) {
        for (int c = 0; c < h.columns; ++c) {
            if (!in(c, r))
                continue;
            // Along an axis with no neighbour in the domain: flat.
            const Slopes s = SlopesAt(h, c, r);
            EXPECT_NEAR(s.dzdx, in(c - 1, r) || in(c + 1, r) ? 0.5 : 0.0, 1e-12) << c << ", " << r;
            EXPECT_NEAR(s.dzdy, in(c, r - 1) || in(c, r + 1) ? -1.5 : 0.0, 1e-12) << c << ", " << r;
        }
    }
    EXPECT_EQ(SlopesAt(h, 0, 0).dzdx, 0.0);
}

TEST(Relief, EachPixelIsGreyByTheCosineOfIncidenceOfItsNormalClippedAtZero)
{
    struct Case {
        double a, b;   // z = a·x + b·y
        double ps, qs; // the source
    };
    for (const Case &k : {Case{0, 0, 0, 0}, Case{0.3, -0.2, 0.5, 0.4}, Case{-1, 0.5, -0.7, 0.2}, Case{4, 0, 0.5, 0},
                          Case{0.2, 0.1, 0, 0}}) {
        const HeightMap h = sampled(6, 5, [&](double x, double y) { return k.a * x + k.b * y; },
                                    [](int c, int) { return c != 2; });
        const auto light = reflectance::Lighting::of(reflectance::ModelGlossy, k.ps, k.qs, 0.5f, 16);
        const QImage image = ShadedRelief(h, light, qRgb(1, 2, 3));
        ASSERT_EQ(image.size(), QSize(6, 5));
        // The surface's orientation of these slopes is p = −a, q = −b.
        const oracle::LD c = oracle::cosIncidence(-k.a, -k.b, k.ps, k.qs);
        const int grey = c > 0 ? int(std::floor(double(c) * 255 + 0.5)) : 0;
        for (int r = 0; r < 5; ++r) {
            for (int x = 0; x < 6; ++x)
                EXPECT_EQ(image.pixel(x, r), x == 2 ? qRgb(1, 2, 3) : qRgb(grey, grey, grey))
                    << k.a << ", " << k.b << " at " << x << ", " << r;
        }
        EXPECT_NEAR(MatteShade(light, k.a, k.b), double(std::max<oracle::LD>(c, 0)), 1e-7);
    }
}

TEST(Relief, MeanDifferenceIsTakenOverTheDomainOnly)
{
    const std::vector<double> truth{1, 2, 3, 100}, recovered{0.5, 1.5, 2, -50};
    const std::vector<uint8_t> inside{1, 1, 1, 0};
    EXPECT_DOUBLE_EQ(MeanDifference(truth, recovered, inside), (0.5 + 0.5 + 1) / 3);
    EXPECT_EQ(MeanDifference(truth, recovered, std::vector<uint8_t>(4, 0)), 0.0);
}

} // namespace
