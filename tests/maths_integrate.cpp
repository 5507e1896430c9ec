// SPDX-License-Identifier: GPL-3.0-or-later
// Slopes into heights: each method on surfaces whose heights are known in
// closed form, the filling of unresolved pixels, the refusals, the error
// measures, and the height files read back by parsers of their own.
#include "heights/heightfiles.h"
#include "heights/integrate.h"
#include "surface/surface.h"
#include "common.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <Eigen/SparseCholesky>
#include <Eigen/SparseCore>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace recovery;

namespace {

using Fn = std::function<double(double, double)>;

// A field sampled at the pixel centres x = (c + 0.5)/W − 0.5 (pitch 1/W),
// with its true heights beside it.
struct Sampled {
    GradientField field;
    // One entry per pixel in the order of field.at; pixels outside the domain hold 0 and are left
    // out of comparisons through field.inside.
    std::vector<double> z;
};

// The caller supplies the surface and its two derivatives separately, and nothing here checks that
// they agree. An empty inside takes in the whole rectangle. The resolved array is not touched, so
// a test that wants unresolved pixels has to size it itself.
Sampled sample(int columns, int rows, Fn z, Fn dzdx, Fn dzdy, std::function<bool(double, double)> inside = {})
{
    Sampled s;
    GradientField &f = s.field;
    f.columns = columns;
    f.rows = rows;
    // The width is always 1 and the pixels are square, so the height of the rectangle is rows /
    // columns: 64 x 40 pixels cover 1 by 0.625.
    f.pitch = 1.0 / columns;
    const std::size_t n = std::size_t(columns) * std::size_t(rows);
    f.dzdx.assign(n, 0);
    f.dzdy.assign(n, 0);
    f.inside.assign(n, 0);
    s.z.assign(n, 0);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            // Both coordinates are centred on the rectangle, and y grows with the row. On 64 x 40
            // the first row lies at 0.5/64 − 20/64 = −0.3047 and the last at +0.3047.
            const double x = (c + 0.5) * f.pitch - 0.5, y = (r + 0.5) * f.pitch - 0.5 * rows * f.pitch;
            const std::size_t i = f.at(c, r);
            // A pixel left out keeps the zeros assigned above in its slopes, its height and its
            // inside flag.
            if (inside && !inside(x, y))
                continue;
            f.inside[i] = 1;
            f.dzdx[i] = dzdx(x, y);
            f.dzdy[i] = dzdy(x, y);
            s.z[i] = z(x, y);
        }
    }
    return s;
}

// With constant slopes the mean slope of two neighbours times the pitch is exactly their height
// difference, so least squares over such steps leave rounding alone as the error.
Sampled plane(int columns, int rows)
{
    return sample(
        columns, rows, [](double x, double y) { return 0.3 * x - 0.7 * y + 0.1; }, [](double, double) { return 0.3; },
        [](double, double) { return -0.7; });
}

// Every term of the second degree.
Sampled quadric(int columns, int rows, std::function<bool(double, double)> inside = {})
{
    // The slopes are linear, and for these the mean of two neighbouring slopes is still exact. For
    // 0.8x² a step of h from x gives h(1.6x + 1.6(x + h))/2 = 1.6xh + 0.8h², the true difference.
    // A cubic term would break this and the 1e-12 bounds that rest on it.
    return sample(
        columns, rows, [](double x, double y) { return 0.8 * x * x - 0.5 * x * y + 1.3 * y * y + 0.2 * x - 0.1 * y; },
        [](double x, double y) { return 1.6 * x - 0.5 * y + 0.2; },
        [](double x, double y) { return -0.5 * x + 2.6 * y - 0.1; }, std::move(inside));
}

// The radius is a share of the width, so rows / columns must be at least 0.8 for the rectangle to
// hold the whole disc; 150 x 120 just does.
bool disc(double x, double y) { return x * x + y * y < 0.4 * 0.4; }

// Slopes fix heights only up to a constant. Compare takes away the mean difference over the
// domain, so the level a method settles on does not count as an error.
HeightError errorOf(const Sampled &s, Integration method)
{
    const Integrated out = Integrate(s.field, method);
    return Compare(s.z, out.heights.z, s.field.inside);
}

std::string nameOf(Integration method) { return str(IntegrationName(method)); }

} // namespace

// --- closed forms ------------------------------------------------------------

struct ExactCase {
    // "plane" selects the plane; any other text gives the quadric.
    const char *surface;
    Integration method;
    int columns, rows;
    // Read for the quadric alone: it restricts the domain to the disc. A plane case covers the
    // whole rectangle whatever this says.
    bool masked;
};

class Exact : public ::testing::TestWithParam<ExactCase> {};

TEST_P(Exact, LeastSquaresGiveTheSecondDegreeToRounding)
{
    const ExactCase &e = GetParam();
    // The name is made a std::string because comparing two char pointers would compare addresses.
    // A null function pointer turns into an empty std::function, which sample takes as no
    // restriction.
    const Sampled s = std::string(e.surface) == "plane" ? plane(e.columns, e.rows)
                                                        : quadric(e.columns, e.rows, e.masked ? disc : nullptr);
    const HeightError error = errorOf(s, e.method);
    EXPECT_LT(error.max, 1e-12) << e.surface << " by " << nameOf(e.method);
    // Without a surface of some height the absolute bound above would say little: heights near 0
    // would pass it too.
    EXPECT_GT(error.range, 0.1);
}

INSTANTIATE_TEST_SUITE_P(Integrate, Exact,
                         ::testing::Values(ExactCase{"plane", Integration::Dct, 64, 64, false},
                                           ExactCase{"plane", Integration::Dct, 37, 20, false},
                                           ExactCase{"quadric", Integration::Dct, 64, 48, false},
                                           ExactCase{"plane", Integration::Mask, 64, 64, false},
                                           ExactCase{"quadric", Integration::Mask, 33, 50, false},
                                           ExactCase{"quadric", Integration::Mask, 64, 64, true}));

// Frankot–Chellappa takes the field as periodic: a trigonometric surface of
// the lowest frequencies is exact.
TEST(Integrate, FourierGivesAPeriodicSurfaceToRounding)
{
    constexpr double Pi = std::numbers::pi;
    // The rectangle is 40/64 = 0.625 high, so the factor 64/40 on y makes the cosine run through
    // exactly one period over the rows. The products are evaluated from the left in double;
    // bracketing 64 / 40 would make it an integer division giving 1, and the surface would no
    // longer be periodic in y.
    const Sampled s = sample(
        64, 40, [](double x, double y) { return 0.1 * std::sin(2 * Pi * x) * std::cos(2 * Pi * y * 64 / 40); },
        [](double x, double y) { return 0.2 * Pi * std::cos(2 * Pi * x) * std::cos(2 * Pi * y * 64 / 40); },
        [](double x, double y) {
            return -0.2 * Pi * 64 / 40 * std::sin(2 * Pi * x) * std::sin(2 * Pi * y * 64 / 40);
        });
    const HeightError error = errorOf(s, Integration::Fft);
    EXPECT_LT(error.max, 1e-12);
    EXPECT_GT(error.range, 0.1);
}

// Over a full domain the masked system is the same least squares as the
// cosine transform's, whatever the slopes: here noise, far from integrable.
TEST(Integrate, MaskOverTheWholeRectangleEqualsTheFullSolver)
{
    // The plane serves only for its frame of size, pitch and full domain; its slopes are
    // overwritten below, and s.z no longer belongs to the field.
    Sampled s = plane(45, 38);
    std::mt19937 random(7);
    std::uniform_real_distribution<double> slope(-1, 1);
    for (std::size_t i = 0; i < s.field.size(); ++i) {
        s.field.dzdx[i] = slope(random);
        s.field.dzdy[i] = slope(random);
    }
    // Noise has no true surface, so the two solvers are compared with each other. They minimise
    // the same sum, hence their heights can differ by a constant and by rounding only.
    const HeightMap full = Integrate(s.field, Integration::Dct).heights;
    const HeightMap masked = Integrate(s.field, Integration::Mask).heights;
    const HeightError difference = Compare(full.z, masked.z, s.field.inside);
    EXPECT_GT(difference.range, 0.05);
    EXPECT_LT(difference.max, 1e-12);
}

// --- the masked solver against a direct solve -------------------------------------

// Noise for slopes, far from integrable, and gentle enough for the mean step.
void noisy(GradientField &f, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> slope(-1, 1);
    for (std::size_t i = 0; i < f.size(); ++i) {
        // Only pixels of the domain draw numbers, first for x and then for y, in row order. The
        // domain must therefore be set before the call: changing it afterwards would leave zero
        // slopes on pixels that were added.
        f.dzdx[i] = f.inside[i] ? slope(random) : 0.0;
        f.dzdy[i] = f.inside[i] ? slope(random) : 0.0;
    }
}

// The least squares over the pairs of the domain by the definition: the
// normal equations solved by Eigen's Cholesky, the first pixel in row order
// of each connected part held at 0, then the lowest of the domain at 0.
std::vector<double> directLeastSquares(const GradientField &f)
{
    const std::size_t n = f.size(), w = std::size_t(f.columns);
    // Both arrays use −1 for none. In part it marks a pixel outside the domain or not yet reached;
    // in unknown it marks one without a column in the system, either outside or held at 0.
    std::vector<int> part(n, -1), unknown(n, -1);
    int parts = 0, count = 0;
    // A flood fill over the four side neighbours labels the connected parts. Diagonal contact does
    // not join pixels, since no height step is taken along a diagonal.
    for (std::size_t start = 0; start < n; ++start) {
        if (!f.inside[start] || part[start] >= 0)
            continue;
        std::vector<std::size_t> stack{start};
        // A pixel is labelled when it is pushed, not when it is popped, so it gets on the stack
        // once even if several neighbours reach it.
        part[start] = parts;
        while (!stack.empty()) {
            const std::size_t a = stack.back();
            stack.pop_back();
            for (const std::size_t b : {a + 1, a - 1, a + w, a - w}) {
                // At the first pixel or in the first row a − 1 and a − w wrap round to huge
                // values. The conditions on a reject these, and the tests on a % w keep the last
                // pixel of a row from being joined to the first of the next. This has to be
                // settled before inside[b] is read.
                const bool neighbour = (b == a + 1 && a % w + 1 < w) || (b == a - 1 && a % w > 0)
                                       || (b == a + w && b < n) || (b == a - w && a >= w);
                if (neighbour && f.inside[b] && part[b] < 0) {
                    part[b] = parts;
                    stack.push_back(b);
                }
            }
        }
        ++parts;
    }
    // Steps between pixels leave each connected part free to shift as a whole, which would make
    // the normal matrix singular. Holding one pixel per part removes that freedom: a part of k
    // pixels contributes k − 1 unknowns, and a lone pixel none.
    std::vector<uint8_t> held(std::size_t(parts), 0);
    for (std::size_t i = 0; i < n; ++i) {
        if (part[i] < 0)
            continue;
        if (!held[std::size_t(part[i])])
            held[std::size_t(part[i])] = 1;
        else
            unknown[i] = count++;
    }
    // Entries at the same place are added up by setFromTriplets, so each diagonal element ends as
    // the number of pairs its pixel belongs to.
    std::vector<Eigen::Triplet<double>> entries;
    Eigen::VectorXd b = Eigen::VectorXd::Zero(count);
    // Adds the derivative of (z_c − z_a − t)² / 2 to the system. A held pixel has height 0, so its
    // terms drop out: with a held and t = 0.2 the pair adds just 1 to the diagonal of c and 0.2 to
    // its right side, and alone it would give z_c = 0.2.
    const auto pair = [&](std::size_t a, std::size_t c, double t) { // z_c − z_a = t
        const int i = unknown[a], j = unknown[c];
        if (i >= 0) {
            entries.emplace_back(i, i, 1.0);
            b[i] -= t;
        }
        if (j >= 0) {
            entries.emplace_back(j, j, 1.0);
            b[j] += t;
        }
        if (i >= 0 && j >= 0) {
            entries.emplace_back(i, j, -1.0);
            entries.emplace_back(j, i, -1.0);
        }
    };
    // Looking only right and down takes every pair once, from its left or upper pixel. Looking in
    // all four directions would take each twice.
    for (std::size_t a = 0; a < n; ++a) {
        if (!f.inside[a])
            continue;
        if (a % w + 1 < w && f.inside[a + 1])
            pair(a, a + 1, f.pitch * (f.dzdx[a] + f.dzdx[a + 1]) / 2);
        if (a + w < n && f.inside[a + w])
            pair(a, a + w, f.pitch * (f.dzdy[a] + f.dzdy[a + w]) / 2);
    }
    Eigen::SparseMatrix<double> normal(count, count);
    normal.setFromTriplets(entries.begin(), entries.end());
    // With a pixel held in each part the matrix is symmetric and positive definite, as this
    // factorisation wants. If no two pixels touch, count is 0 and the loop below never indexes the
    // solution, because every unknown is −1.
    const Eigen::SimplicialLDLT<Eigen::SparseMatrix<double>> solver(normal);
    const Eigen::VectorXd solved = solver.solve(b);
    std::vector<double> z(n, 0.0);
    double lowest = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < n; ++i) {
        // The height is stored and the minimum updated in the same expression. The minimum runs
        // over the whole domain, not over each part, so the offsets between the parts survive:
        // parts spanning 0 to 0.5 and −0.2 to 0.1 become 0.2 to 0.7 and 0 to 0.3.
        if (f.inside[i])
            lowest = std::min(lowest, z[i] = unknown[i] >= 0 ? solved[unknown[i]] : 0.0);
    }
    for (std::size_t i = 0; i < n; ++i)
        z[i] = f.inside[i] ? z[i] - lowest : 0.0;
    return z;
}

struct DomainCase {
    const char *name;
    int columns, rows;
    // Takes the column and the row each as a share of its own side, from −0.5 to 0.5, unlike the
    // predicate of sample, whose y is measured in widths. On an oblong grid a circle here is an
    // ellipse in pixels. Empty means the whole rectangle.
    std::function<bool(double, double)> inside;
    bool flat = false; // no pair in the domain: every height 0
};

class Domain : public ::testing::TestWithParam<DomainCase> {};

// Small domains are solved directly, large ones iteratively: both within
// 1e-9 of the range of the direct solve, on one thread as on many, each
// connected part with its first pixel as the direct solve holds it.
TEST_P(Domain, TheMaskedSolverGivesTheDirectLeastSquares)
{
    const DomainCase &d = GetParam();
    Sampled s = plane(d.columns, d.rows);
    if (d.inside) {
        for (int r = 0; r < d.rows; ++r)
            for (int c = 0; c < d.columns; ++c)
                s.field.inside[s.field.at(c, r)] = d.inside((c + 0.5) / d.columns - 0.5, (r + 0.5) / d.rows - 0.5);
    }
    // Has to follow the change of domain above, so that the pixels left out get slopes of 0 and
    // those kept get noise.
    noisy(s.field, 11);
    const std::vector<double> expected = directLeastSquares(s.field);
    const HeightMap one = Integrate(s.field, Integration::Mask, 1).heights;
    const HeightMap many = Integrate(s.field, Integration::Mask, 6).heights;
    const HeightError error = Compare(expected, one.z, s.field.inside);
    // Checks the case as much as the solver: a domain meant to have pairs must give real relief,
    // and a flat one must not, or the relative bounds below would test nothing.
    EXPECT_EQ(error.range > 0.01, !d.flat) << d.name << ": range " << error.range;
    // Compare removes a common offset, so this judges the shape alone; the loop after it compares
    // the heights as they stand. In a flat case its tolerance is 1e-9 times a range of 0, so the
    // zeros must match exactly.
    EXPECT_LT(error.maxShare, 1e-9) << d.name << ": max " << error.max << " of " << error.range;
    // Each part's level is the direct solve's too.
    for (std::size_t i = 0; i < expected.size(); ++i)
        ASSERT_NEAR(one.z[i], expected[i], 1e-9 * error.range) << d.name << " at " << i;
    // Equality to the last bit: the number of threads must not change the order in which the
    // masked solver rounds its sums. The transforms further down are held to a relative bound
    // instead.
    EXPECT_EQ(one.z, many.z) << d.name;
}

INSTANTIATE_TEST_SUITE_P(
    Integrate, Domain,
    ::testing::Values(
        DomainCase{"small", 70, 50, [](double x, double y) { return x * x + y * y < 0.2; }},
        // Every other pixel of every other row: no pair at all, directly and iteratively.
        DomainCase{"scattered", 20, 16,
                   [](double x, double y) {
                       // Undoes the mapping from pixel to share: column 3 of 20 gives x = 3.5/20 −
                       // 0.5 = −0.325, and (−0.325 + 0.5) · 20 − 0.5 = 3. The rounding matters
                       // because the double may come out just under the integer. Of the 320 pixels
                       // 80 remain.
                       return int(std::lround((x + 0.5) * 20 - 0.5)) % 2 == 0
                              && int(std::lround((y + 0.5) * 16 - 0.5)) % 2 == 0;
                   },
                   true},
        DomainCase{"scatteredWide", 420, 420,
                   [](double x, double y) {
                       // The same pattern on a larger grid, with 210 x 210 = 44100 pixels, each a
                       // part of its own.
                       return int(std::lround((x + 0.5) * 420 - 0.5)) % 2 == 0
                              && int(std::lround((y + 0.5) * 420 - 0.5)) % 2 == 0;
                   },
                   true},
        DomainCase{"full", 260, 210, nullptr},
        // One path of a pixel's width winding to and fro over every other row.
        DomainCase{"winding", 400, 400,
                   [](double x, double y) {
                       // Even rows are full. The odd ones hold a single link, at column 399 in row
                       // 1, at column 0 in row 3, and so on in turn. The path has no loops, so
                       // every step can be met exactly, but its 80200 pixels in a line make a
                       // correction travel as far as a domain of this size allows.
                       const long c = std::lround((x + 0.5) * 400 - 0.5), r = std::lround((y + 0.5) * 400 - 0.5);
                       return r % 2 == 0 || c == ((r / 2) % 2 == 0 ? 399 : 0);
                   }},
        // A disc and a lone pixel far from the grid's first row and column,
        // the box that holds them at odd offsets.
        DomainCase{"offset", 201, 163,
                   [](double x, double y) {
                       // The tolerance of 0.001 is below half a pixel on both sides, so the second
                       // line picks one pixel: column 20, since 20.5/201 − 0.5 = −0.39801, and row
                       // 17, since 17.5/163 − 0.5 = −0.39264.
                       return std::hypot(x - 0.15, y - 0.12) < 0.3
                              || (std::fabs(x + 0.39801) < 0.001 && std::fabs(y + 0.39264) < 0.001);
                   }},
        // Two bars that meet only at their feet: one part, though the rows
        // above the join meet its two halves apart.
        DomainCase{"fork", 400, 400,
                   [](double x, double y) {
                       // The bars take columns 60 to 139 and 260 to 339 from row 20 down, and the
                       // join fills rows 340 to 379. Scanning from the top, the two look like
                       // separate parts for 320 rows; holding a pixel in each would fix one height
                       // too many.
                       return (y > -0.45 && (std::fabs(x + 0.25) < 0.1 || std::fabs(x - 0.25) < 0.1))
                              || (y > 0.35 && y < 0.45 && std::fabs(x) < 0.35);
                   }},
        DomainCase{"parts", 400, 320,
                   [](double x, double y) {
                       // Five parts in all, so five pixels are held, and the relative levels of
                       // the parts come from those pixels alone. The ring encloses the disc
                       // without touching it, so a bounding box cannot tell them apart.
                       const double r = std::hypot(x + 0.2, y);
                       // A ring, a disc in its hole, a square apart, a lone pixel (column 360,
                       // row 16) and a strip of one row (row 303).
                       return (r > 0.12 && r < 0.28) || r < 0.06 || (std::fabs(x - 0.3) < 0.12 && std::fabs(y) < 0.3)
                              || (std::fabs(x - 0.40125) < 0.001 && std::fabs(y + 0.4484375) < 0.001)
                              || (std::fabs(y - 0.4484375) < 0.001 && x > 0.1);
                   }}),
    [](const auto &info) { return std::string(info.param.name); });

// A domain of some ten thousand pixels: solved iteratively for a few fields,
// by a kept factor for many; the heights are the least squares' either way.
TEST(Integrate, AnIntegratorForManyFieldsGivesTheSameHeights)
{
    Sampled s = quadric(150, 120, disc);
    noisy(s.field, 3);
    const std::size_t pixels = std::size_t(std::count(s.field.inside.begin(), s.field.inside.end(), uint8_t(1)));
    // The two limits decide which solver is taken. The asserts keep the domain between them, so
    // that the loop below really goes down two paths; if a limit moved past this size, the test
    // would stop here instead of trying one path twice.
    ASSERT_GT(pixels, GridLaplacian::DirectLimit);
    ASSERT_LT(pixels, GridLaplacian::ManyDirectLimit);
    const std::vector<double> expected = directLeastSquares(s.field);
    for (const Solves solves : {Solves::Few, Solves::Many}) {
        const MaskIntegrator integrator(s.field.columns, s.field.rows, s.field.inside, 0, solves);
        const HeightError error = Compare(expected, integrator.integrate(s.field).heights.z, s.field.inside);
        EXPECT_GT(error.range, 0.01);
        EXPECT_LT(error.maxShare, 1e-9) << (solves == Solves::Many ? "many" : "few");
    }
}

// What depends on the domain alone is made once: the same integrator gives
// each field on its domain what Integrate gives, and refuses another domain.
TEST(Integrate, AMaskIntegratorSolvesAnySlopesOnItsDomain)
{
    Sampled a = quadric(300, 260, disc), b = quadric(300, 260, disc);
    noisy(b.field, 5);
    // Ten pixels of row 100, all within the disc, are marked unresolved in this field only. The
    // filling thus belongs to the field and not to the integrator, which is built from the domain
    // alone.
    b.field.resolved.assign(b.field.size(), 1);
    for (int c = 100; c < 110; ++c)
        b.field.resolved[b.field.at(c, 100)] = 0;
    const MaskIntegrator integrator(a.field.columns, a.field.rows, a.field.inside);
    // The first field comes again after the second, so anything that a solve left behind in the
    // integrator would show in the third result.
    for (const GradientField *f : {&a.field, &b.field, &a.field}) {
        const Integrated once = integrator.integrate(*f), fresh = Integrate(*f, Integration::Mask);
        EXPECT_EQ(once.heights.z, fresh.heights.z);
        EXPECT_EQ(once.filled, fresh.filled);
    }
    EXPECT_LT(Compare(a.z, integrator.integrate(a.field).heights.z, a.field.inside).max, 1e-9);

    // The grid has the same size, but the domain is the full rectangle: fits must look at the mask
    // and not only at the columns and rows. A foreign domain raises std::invalid_argument, while
    // an integrator over no pixel at all is refused on construction with IntegrationError.
    const Sampled other = quadric(300, 260);
    EXPECT_FALSE(integrator.fits(other.field));
    EXPECT_THROW(integrator.integrate(other.field), std::invalid_argument);
    EXPECT_THROW(MaskIntegrator(4, 4, std::vector<uint8_t>(16, 0)), IntegrationError);
}

// Several callers at once, each spreading its own work over threads, among
// them one integrator shared: each gets what it gets alone.
TEST(Integrate, SeveralCallersAtOnceGetWhatEachGetsAlone)
{
    Sampled s = quadric(300, 260, disc);
    noisy(s.field, 9);
    const MaskIntegrator shared(s.field.columns, s.field.rows, s.field.inside);
    // The order matters below: index 2 is the masked solver, whose lone result is also what the
    // shared integrator has to give.
    const std::array<Integration, 3> methods = {Integration::Fft, Integration::Dct, Integration::Mask};
    // Made with the same three threads as the concurrent runs, since the results are compared bit
    // for bit and the transforms promise the same heights across thread counts only to rounding.
    std::array<std::vector<double>, 3> alone;
    for (std::size_t m = 0; m < methods.size(); ++m)
        alone[m] = Integrate(s.field, methods[m], 3).heights.z;
    std::array<std::vector<double>, 6> together;
    std::vector<std::thread> callers;
    for (std::size_t k = 0; k < together.size(); ++k) {
        // k is captured by value because the loop goes on changing it while the threads run. Each
        // caller writes its own element of together and reads the rest, so no lock is needed.
        callers.emplace_back([&, k] {
            together[k] = k == 5 ? shared.integrate(s.field, 3).heights.z
                                 : Integrate(s.field, methods[k % 3], 3).heights.z;
        });
    }
    // All callers are joined before their results are read.
    for (std::thread &caller : callers)
        caller.join();
    for (std::size_t k = 0; k < together.size(); ++k)
        EXPECT_EQ(together[k], alone[k == 5 ? 2 : k % 3]) << "caller " << k;
}

// The transforms on FFTW's threads and the tridiagonal solves spread over
// bands of frequencies give the one thread's heights to rounding.
TEST(Integrate, TheTransformsOnManyThreadsGiveTheOneThreadsHeights)
{
    Sampled s = plane(300, 260);
    noisy(s.field, 3);
    for (const Integration method : {Integration::Fft, Integration::Dct}) {
        const HeightMap one = Integrate(s.field, method, 1).heights;
        // Seven divides neither 300 nor 260, so the work cannot be shared out in equal bands.
        const HeightMap many = Integrate(s.field, method, 7).heights;
        const HeightError difference = Compare(one.z, many.z, s.field.inside);
        EXPECT_GT(difference.range, 0.01);
        EXPECT_LT(difference.maxShare, 1e-12) << nameOf(method);
    }
}

// --- accuracy from the true slopes at N = 256 ----------------------------------

struct AccuracyCase {
    // Both tests of this suite run over the same cases; the one that starts from rendered images
    // allows twice the bound given here.
    surface::Shape shape;
    Integration method;
    double rmsShare; // at most, of the true range
};

class Accuracy : public ::testing::TestWithParam<AccuracyCase> {};

TEST_P(Accuracy, FromTheSurfacesTrueSlopes)
{
    const AccuracyCase &a = GetParam();
    const surface::HeightField field = surface::BuiltInField(a.shape, 256, 1.0);
    const Integrated out = Integrate(TrueGradients(field), a.method);
    // True slopes are there for every pixel of the domain, so nothing may have been filled, and
    // the error below is that of the integration alone.
    EXPECT_EQ(out.filled, 0);
    const HeightError error = Compare(field.z, out.heights.z, field.inside);
    EXPECT_LE(error.rmsShare, a.rmsShare) << surface::EntryOf(a.shape).name << " by " << nameOf(a.method)
                                           << ": rms " << error.rms << ", max " << error.max << ", range "
                                           << error.range;
    // Puts the figures in the test report even when the bound holds, so that a slow loss of
    // accuracy can be followed.
    RecordProperty("rms_share", std::to_string(error.rmsShare));
    RecordProperty("max_share", std::to_string(error.maxShare));
}

INSTANTIATE_TEST_SUITE_P(Integrate, Accuracy,
                         ::testing::Values(AccuracyCase{surface::Shape::Hills, Integration::Dct, 0.0005},
                                           AccuracyCase{surface::Shape::Hills, Integration::Fft, 0.005},
                                           AccuracyCase{surface::Shape::Cone, Integration::Mask, 0.0005},
                                           AccuracyCase{surface::Shape::Vase, Integration::Mask, 0.02}),
                         [](const auto &info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, and they must differ: the method is added because the hills
                             // occur twice.
                             return std::string(surface::EntryOf(info.param.shape).name) + "_"
                                    + nameOf(info.param.method);
                         });

// Towards the vertical rim of the vase and the sphere the slopes grow
// without bound while the heights stay finite; how close the nearest pixel
// centre comes to the rim changes with N, and the error may not follow it.
struct RimCase {
    surface::Shape shape;
    double maxShare; // at most, of the true range, at every N
};

class Rim : public ::testing::TestWithParam<RimCase> {};

TEST_P(Rim, TheLargestErrorStaysBoundedWhateverTheSide)
{
    const RimCase &rim = GetParam();
    double worst = 0;
    // Seventy-one neighbouring sides, each checked by itself, so that one unlucky position of the
    // pixel centres against the rim cannot hide in an average. The worst share is kept for the
    // report only.
    for (int side = 140; side <= 210; ++side) {
        const surface::HeightField field = surface::BuiltInField(rim.shape, side, 1.0);
        const HeightError error = Compare(TrueHeights(field).z,
                                          Integrate(TrueGradients(field), Integration::Mask).heights.z, field.inside);
        EXPECT_LE(error.maxShare, rim.maxShare) << surface::EntryOf(rim.shape).name << " at N = " << side << ": max "
                                                << error.max << " of " << error.range;
        worst = std::max(worst, error.maxShare);
    }
    RecordProperty("max_share", std::to_string(worst));
}

INSTANTIATE_TEST_SUITE_P(Integrate, Rim,
                         ::testing::Values(RimCase{surface::Shape::Vase, 0.04}, RimCase{surface::Shape::Sphere, 0.01}),
                         [](const auto &info) { return std::string(surface::EntryOf(info.param.shape).name); });

// The same surfaces from noise-free matte photometric stereo under the
// window's three sources at start: within twice those bounds, the pixels
// that a source leaves unlit filled from their neighbours.
TEST_P(Accuracy, FromMattePhotometricStereo)
{
    const AccuracyCase &a = GetParam();
    const surface::HeightField field = surface::BuiltInField(a.shape, 256, 1.0);
    // Only the model is set; the remaining inputs keep their defaults. The same object goes to
    // ImageUnder and to Recover, so the images are read under exactly the conditions they were
    // made with.
    StereoInputs in;
    in.model = reflectance::ModelMatte;
    const Recovery recovered = Recover(ImageUnder(field, in), in);
    const Integrated out = Integrate(RecoveredGradients(recovered, field), a.method);
    // Pixels of the domain that the stereo did not recover must be the ones filled, neither more
    // nor fewer.
    EXPECT_EQ(std::size_t(out.filled), recovered.summary.domain - recovered.summary.recovered);
    const HeightError error = Compare(field.z, out.heights.z, field.inside);
    EXPECT_LE(error.rmsShare, 2 * a.rmsShare) << surface::EntryOf(a.shape).name << " by " << nameOf(a.method)
                                               << ": rms " << error.rms << ", max " << error.max << ", filled "
                                               << out.filled;
    RecordProperty("rms_share", std::to_string(error.rmsShare));
    RecordProperty("max_share", std::to_string(error.maxShare));
    RecordProperty("filled", out.filled);
}

// --- unresolved pixels and refusals --------------------------------------------

TEST(Integrate, FillsUnresolvedPixelsFromTheirNeighboursAndCountsThem)
{
    Sampled s = plane(40, 30);
    // sample leaves this array without entries, so it must be given one per pixel before single
    // flags are cleared.
    s.field.resolved.assign(s.field.size(), 1);
    // A block of 5 x 4 inside and one lone pixel on the border.
    for (int r = 10; r < 14; ++r)
        for (int c = 20; c < 25; ++c) {
            s.field.resolved[s.field.at(c, r)] = 0;
            // The wrong slope is a probe: if it entered any step, the heights would miss the 1e-12
            // bound below. The true slopes are the same everywhere, so filling from neighbours
            // restores them exactly.
            s.field.dzdx[s.field.at(c, r)] = 99; // never read
        }
    // The slopes of this corner pixel stay correct, so it shows in the count alone: 5 · 4 + 1 =
    // 21.
    s.field.resolved[s.field.at(0, 29)] = 0;
    // The Fourier method is left out because a tilted plane is not periodic, and its heights would
    // not come back to rounding.
    for (const Integration method : {Integration::Dct, Integration::Mask}) {
        const Integrated out = Integrate(s.field, method);
        EXPECT_EQ(out.filled, 21) << nameOf(method);
        EXPECT_LT(Compare(s.z, out.heights.z, s.field.inside).max, 1e-12) << nameOf(method);
    }
}

TEST(Integrate, APartOfTheDomainOutOfReachOfAnyResolvedPixelIsFlat)
{
    // Two discs apart; the right one wholly unresolved.
    Sampled s = sample(
        60, 30, [](double x, double) { return x; }, [](double, double) { return 1.0; },
        [](double, double) { return 0.0; },
        [](double x, double y) { return std::hypot(x + 0.25, y) < 0.2 || std::hypot(x - 0.25, y) < 0.2; });
    s.field.resolved.assign(s.field.size(), 1);
    // Column 30 is the first with x above 0. The left disc ends at x = −0.05 and the right one
    // begins at 0.05, so starting there reaches the right disc only.
    int right = 0;
    for (int r = 0; r < s.field.rows; ++r)
        for (int c = 30; c < s.field.columns; ++c)
            if (s.field.inside[s.field.at(c, r)]) {
                s.field.resolved[s.field.at(c, r)] = 0;
                ++right;
            }
    const Integrated out = Integrate(s.field, Integration::Mask);
    EXPECT_EQ(out.filled, right);
    // Restricts the comparison to the unresolved disc. Compare takes away the mean, so what is
    // tested against the zeros is that this part is flat, not at which level it lies.
    std::vector<uint8_t> rightDisc(s.field.size(), 0);
    for (int r = 0; r < s.field.rows; ++r)
        for (int c = 30; c < s.field.columns; ++c)
            rightDisc[s.field.at(c, r)] = s.field.inside[s.field.at(c, r)];
    EXPECT_LT(Compare(std::vector<double>(s.field.size(), 0.0), out.heights.z, rightDisc).max, 1e-12);
}

struct RefusalCase {
    const char *what;
    // Changes a valid 8 x 6 plane in one respect, so that the refusal can have no other cause.
    std::function<void(GradientField &)> spoil;
    const char *message;
};

class Refusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refusal, SaysWhyInRussian)
{
    GradientField f = plane(8, 6).field;
    GetParam().spoil(f);
    // Every method must refuse with the same text. A call that returns is reported as a failure
    // and the loop goes on; an exception of another type is not caught here and fails the test.
    for (const IntegrationEntry &entry : Integrations) {
        try {
            Integrate(f, entry.method);
            ADD_FAILURE() << GetParam().what << " was integrated by " << entry.name;
        } catch (const IntegrationError &error) {
            EXPECT_EQ(str(error.message()), GetParam().message) << GetParam().what;
        }
    }
}

// The messages are compared in full, so a change of wording in the integrator has to be made here
// too. The bad slope sits in column 5 of row 0, and the short array has 47 entries for 48 pixels.
INSTANTIATE_TEST_SUITE_P(
    Integrate, Refusal,
    ::testing::Values(
        RefusalCase{"no pixel", [](GradientField &f) { f = GradientField{}; },
                    "Поле наклонов пусто: интегрировать нечего."},
        RefusalCase{"an empty domain", [](GradientField &f) { f.inside.assign(f.size(), 0); },
                    "Область поверхности пуста: интегрировать нечего."},
        RefusalCase{"nothing resolved", [](GradientField &f) { f.resolved.assign(f.size(), 0); },
                    "Ни один пиксель области не восстановлен: интегрировать нечего."},
        RefusalCase{"a slope that is no number", [](GradientField &f) { f.dzdy[5] = std::nan(""); },
                    "Наклон в одном из пикселей области не является конечным числом."},
        RefusalCase{"short arrays", [](GradientField &f) { f.dzdx.pop_back(); },
                    "Размеры массивов поля наклонов не совпадают с его шириной и высотой."}));

TEST(Integrate, NamesAndCaptions)
{
    EXPECT_EQ(IntegrationNamed(QStringLiteral("fft")), Integration::Fft);
    EXPECT_EQ(IntegrationNamed(QStringLiteral("dct")), Integration::Dct);
    EXPECT_EQ(IntegrationNamed(QStringLiteral("mask")), Integration::Mask);
    // Names are matched with regard to case.
    EXPECT_EQ(IntegrationNamed(QStringLiteral("DCT")), std::nullopt);
    for (const IntegrationEntry &entry : Integrations) {
        EXPECT_EQ(IntegrationNamed(IntegrationName(entry.method)), entry.method);
        EXPECT_FALSE(IntegrationCaption(entry.method).isEmpty());
    }
}

// --- the error measures ------------------------------------------------------------

TEST(Compare, TakesAwayTheMeanDifferenceOverTheDomain)
{
    // The last pixel lies outside the domain and carries wild values: had it been counted, the
    // range would be 50 instead of 3 and the mean would be far off.
    const std::vector<double> truth = {0, 1, 2, 3, 50};
    const std::vector<double> recovered = {1, 2, 3, 5, -7};
    const std::vector<uint8_t> inside = {1, 1, 1, 1, 0};
    const HeightError e = Compare(truth, recovered, inside);
    // Differences 1, 1, 1, 2: mean 1.25, deviations −¼, −¼, −¼, ¾.
    EXPECT_DOUBLE_EQ(e.rms, std::sqrt(0.75 / 4));
    // The largest deviation is taken by its size after the mean is removed: 2 − 1.25 = 0.75, which
    // is 0.75 / 3 = 0.25 of the range.
    EXPECT_DOUBLE_EQ(e.max, 0.75);
    EXPECT_DOUBLE_EQ(e.range, 3);
    EXPECT_DOUBLE_EQ(e.rmsShare, std::sqrt(0.75 / 4) / 3);
    EXPECT_DOUBLE_EQ(e.maxShare, 0.25);
    EXPECT_EQ(e.pixels, 4u);
}

TEST(Compare, TheLineSaysTheMethodAndTheFigures)
{
    // Figures are printed to three significant digits without trailing zeros: 0.0010049 becomes
    // 0.001, and the share 0.000456789 becomes 0.0457%.
    HeightError e;
    e.rms = 0.000123456;
    e.rmsShare = 0.000456789;
    e.max = 0.0010049;
    EXPECT_EQ(str(HeightErrorLine(Integration::Dct, e)), "heights (dct): rms 0.000123 (0.0457% of range), max 0.001");
    e = HeightError{};
    EXPECT_EQ(str(HeightErrorLine(Integration::Mask, e)), "heights (mask): rms 0 (0% of range), max 0");
}

// A share of a range the doubles cannot resolve is no figure: "range 0".
TEST(Compare, ARangeBelowTheErrorsResolutionIsRangeZero)
{
    // In the last case the differences are 0, 0.5, 0 and 0.5, their mean is 0.25, and each
    // deviation is 0.25 in size; over a range of 3 that is 8.33%. The first two have the same
    // pattern, but no range worth dividing by.
    const struct {
        std::vector<double> truth, recovered;
        const char *line;
    } cases[] = {
        // The true heights within 1e-300 of each other, the recovered ones 1e-19 apart.
        {{0, 1e-300, 2e-300, 3e-300}, {0, 1e-19, 0, 1e-19}, "heights (fft): rms 5e-20 (range 0), max 5e-20"},
        // A flat truth under errors.
        {{0.5, 0.5, 0.5, 0.5}, {0.5, 0.75, 0.5, 0.75}, "heights (fft): rms 0.125 (range 0), max 0.125"},
        // At the resolution's edge the share is still a figure.
        {{0, 1, 2, 3}, {0, 1.5, 2, 3.5}, "heights (fft): rms 0.25 (8.33% of range), max 0.25"},
    };
    const std::vector<uint8_t> inside(4, 1);
    for (const auto &c : cases)
        EXPECT_EQ(str(HeightErrorLine(Integration::Fft, Compare(c.truth, c.recovered, inside))), c.line);
}

TEST(Compare, RefusesAnEmptyDomain)
{
    const std::vector<double> z = {1, 2};
    const std::vector<uint8_t> none = {0, 0};
    EXPECT_THROW(Compare(z, z, none), IntegrationError);
}

// --- files ---------------------------------------------------------------------

namespace {

// Heights over a disc with a hole at one pixel, rectangular.
HeightMap discHeights()
{
    // The sides are odd and unequal, so a writer that swapped columns and rows would be found out,
    // and the disc leaves pixels outside the domain for the formats to deal with.
    const Sampled s = quadric(23, 17, [](double x, double y) { return x * x + y * y < 0.3 * 0.3 && !(x > 0 && x < 0.04 && std::fabs(y) < 0.02); });
    return Integrate(s.field, Integration::Mask).heights;
}

std::vector<std::string> linesOf(const QByteArray &bytes)
{
    std::vector<std::string> lines;
    // A final newline adds no empty line, so line counts can be compared directly. A carriage
    // return would stay at the end of its line and make parsed fail there.
    std::istringstream in(bytes.toStdString());
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

template <typename T> T parsed(const std::string &text)
{
    T value{};
    // from_chars ignores the locale, so a decimal comma is never accepted. The whole text must be
    // used up: "1.5x", "+1" and an empty text all fail. The failure is recorded, but the caller
    // still gets a value and goes on.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    EXPECT_TRUE(error == std::errc() && end == text.data() + text.size()) << "'" << text << "'";
    return value;
}

std::vector<std::string> split(const std::string &line, char by)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(line);
    // Two separators in a row give an empty part, which the count or parsed then catches. One at
    // the very end adds none, and an empty line gives no parts at all, so callers must not read
    // the first part of an empty line.
    while (std::getline(in, part, by))
        parts.push_back(part);
    return parts;
}

struct ParsedMesh {
    std::vector<std::array<double, 3>> vertices;
    std::vector<std::array<int, 3>> faces; // from 0
};

// OBJ as a reader takes it: v and f lines, indices from 1.
ParsedMesh parseObj(const QByteArray &bytes)
{
    ParsedMesh mesh;
    for (const std::string &line : linesOf(bytes)) {
        if (line.empty() || line[0] == '#')
            continue;
        const auto parts = split(line, ' ');
        if (parts[0] == "v") {
            EXPECT_EQ(parts.size(), 4u) << line;
            // Read as doubles, since the OBJ coordinates are later compared with the heights
            // exactly.
            mesh.vertices.push_back({parsed<double>(parts[1]), parsed<double>(parts[2]), parsed<double>(parts[3])});
        } else if (parts[0] == "f") {
            EXPECT_EQ(parts.size(), 4u) << line;
            // Parsed as plain integers, so the forms with slashes for texture or normal indices
            // count as failures. Taking off 1 brings the indices to the same base as in the PLY.
            mesh.faces.push_back({parsed<int>(parts[1]) - 1, parsed<int>(parts[2]) - 1, parsed<int>(parts[3]) - 1});
        } else {
            ADD_FAILURE() << "unknown OBJ line " << line;
        }
    }
    return mesh;
}

// ASCII PLY: the header's elements and properties, then the rows they declare.
ParsedMesh parsePly(const QByteArray &bytes)
{
    ParsedMesh mesh;
    const auto lines = linesOf(bytes);
    // Nine lines are the least the header can take: two opening ones, two elements, four
    // properties and the end. A tenth is needed for any content.
    EXPECT_GE(lines.size(), 10u);
    EXPECT_EQ(lines[0], "ply");
    EXPECT_EQ(lines[1], "format ascii 1.0");
    // After the loop below, at stands on end_header, so vertex k is at line at + 1 + k, and the
    // faces follow right after the last vertex.
    std::size_t at = 2, vertices = 0, faces = 0;
    std::vector<std::string> properties;
    for (; at < lines.size() && lines[at] != "end_header"; ++at) {
        const auto parts = split(lines[at], ' ');
        if (parts[0] == "comment")
            continue;
        if (parts[0] == "element" && parts[1] == "vertex")
            vertices = parsed<std::size_t>(parts[2]);
        else if (parts[0] == "element" && parts[1] == "face")
            faces = parsed<std::size_t>(parts[2]);
        else if (parts[0] == "property")
            properties.push_back(lines[at]);
        else
            ADD_FAILURE() << "unknown header line " << lines[at];
    }
    // Names, types and order are all checked, because the rows carry no labels and are read below
    // by position.
    EXPECT_EQ(properties, (std::vector<std::string>{"property float x", "property float y", "property float z",
                                                    "property list uchar int vertex_indices"}));
    // Missing rows and surplus rows both show here. The loops below still check the bounds, since
    // a failed expectation does not stop the parser.
    EXPECT_EQ(lines.size(), at + 1 + vertices + faces);
    for (std::size_t k = 0; k < vertices && at + 1 + k < lines.size(); ++k) {
        const auto parts = split(lines[at + 1 + k], ' ');
        EXPECT_EQ(parts.size(), 3u);
        // Parsed as float, the type the header declares, then widened without loss, so a correct
        // text gives exactly the float nearest to the height.
        mesh.vertices.push_back({parsed<float>(parts[0]), parsed<float>(parts[1]), parsed<float>(parts[2])});
    }
    for (std::size_t k = 0; k < faces && at + 1 + vertices + k < lines.size(); ++k) {
        const auto parts = split(lines[at + 1 + vertices + k], ' ');
        EXPECT_EQ(parts.size(), 4u);
        EXPECT_EQ(parts[0], "3");
        mesh.faces.push_back({parsed<int>(parts[1]), parsed<int>(parts[2]), parsed<int>(parts[3])});
    }
    return mesh;
}

} // namespace

TEST(HeightExport, CsvHasEveryPixelOfTheDomainWithItsHeight)
{
    const HeightMap h = discHeights();
    const auto lines = linesOf(HeightCsvBytes(h));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "x,y,z");
    // Counts lines and starts after the header. Pixels are expected in row order, and after the
    // loops the count must equal the number of lines, so surplus rows are found as well.
    std::size_t row = 1;
    for (int r = 0; r < h.rows; ++r)
        for (int c = 0; c < h.columns; ++c) {
            if (!h.inside[h.at(c, r)])
                continue;
            ASSERT_LT(row, lines.size());
            const auto parts = split(lines[row++], ',');
            ASSERT_EQ(parts.size(), 3u);
            EXPECT_EQ(parsed<int>(parts[0]), c);
            EXPECT_EQ(parsed<int>(parts[1]), r);
            // Exact equality: the text has to carry enough digits for the double to come back
            // unchanged.
            EXPECT_EQ(parsed<double>(parts[2]), h.z[h.at(c, r)]);
        }
    EXPECT_EQ(row, lines.size());
}

class MeshExport : public ::testing::TestWithParam<HeightFormat> {};

// Every pixel of the domain a vertex at its place, two triangles facing up
// for every 2 x 2 block of the domain and none elsewhere.
TEST_P(MeshExport, ReadBackToTheDomainsPixelsAndQuads)
{
    const HeightMap h = discHeights();
    const bool obj = GetParam() == HeightFormat::Obj;
    const QByteArray bytes = HeightBytes(h, GetParam());
    const ParsedMesh mesh = obj ? parseObj(bytes) : parsePly(bytes);

    // Maps a pixel to its vertex number in row order, with −1 outside the domain. The quads
    // expected further down are built from it.
    std::vector<int> index(h.size(), -1);
    std::size_t k = 0;
    for (int r = 0; r < h.rows; ++r)
        for (int c = 0; c < h.columns; ++c) {
            if (!h.inside[h.at(c, r)])
                continue;
            ASSERT_LT(k, mesh.vertices.size());
            const double x = (c + 0.5) * h.pitch - 0.5 * h.columns * h.pitch;
            // The y axis of the mesh points up while rows count down: on 23 x 17 row 0 lies at
            // 8/23 and row 16 at −8/23. The coordinates are compared exactly, so rearranging this
            // expression could change the last bit and fail the test.
            const double y = 0.5 * h.rows * h.pitch - (r + 0.5) * h.pitch;
            const double z = h.z[h.at(c, r)];
            const auto &v = mesh.vertices[k];
            if (obj) {
                EXPECT_EQ(v[0], x);
                EXPECT_EQ(v[1], y);
                EXPECT_EQ(v[2], z);
            } else {
                // PLY vertices are floats, so the expected value goes through float as well before
                // it is compared.
                EXPECT_EQ(v[0], double(float(x)));
                EXPECT_EQ(v[1], double(float(y)));
                EXPECT_EQ(v[2], double(float(z)));
            }
            index[h.at(c, r)] = int(k++);
        }
    EXPECT_EQ(k, mesh.vertices.size());

    std::set<std::array<int, 3>> expected;
    for (int r = 0; r + 1 < h.rows; ++r)
        for (int c = 0; c + 1 < h.columns; ++c) {
            const int a = index[h.at(c, r)], b = index[h.at(c + 1, r)], d = index[h.at(c, r + 1)],
                      e = index[h.at(c + 1, r + 1)];
            // A block with even one pixel outside the domain gives no triangle, so the mesh has no
            // half quads along the border.
            if (a < 0 || b < 0 || d < 0 || e < 0)
                continue;
            // The quad's two triangles, each named from its least vertex on.
            for (std::array<int, 3> t : {std::array<int, 3>{a, d, e}, std::array<int, 3>{a, e, b}}) {
                // Turning the triangle until its least index comes first gives one name to its
                // three cyclic spellings: {5, 2, 9} becomes {2, 9, 5}. Sorting would also equate
                // the reverse winding, which faces the other way.
                std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());
                expected.insert(t);
            }
        }
    std::set<std::array<int, 3>> found;
    for (const auto &f : mesh.faces) {
        // Must come before the vertices are looked up, since a wrong index would read past the
        // array.
        for (const int v : f)
            ASSERT_TRUE(v >= 0 && std::size_t(v) < mesh.vertices.size());
        const auto &p = mesh.vertices[std::size_t(f[0])], &q = mesh.vertices[std::size_t(f[1])],
                   &s = mesh.vertices[std::size_t(f[2])];
        // Twice the signed area seen from above, positive when the corners run counter-clockwise.
        // For an upper left (0, 1), a lower left (0, 0) and a lower right (1, 0) it is 0 · (−1) −
        // (−1) · 1 = 1.
        const double up = (q[0] - p[0]) * (s[1] - p[1]) - (q[1] - p[1]) * (s[0] - p[0]);
        EXPECT_GT(up, 0) << "a triangle faces down";
        std::array<int, 3> t = f;
        std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());
        EXPECT_TRUE(found.insert(t).second) << "a triangle twice";
    }
    EXPECT_EQ(found, expected);
    // Two empty sets would be equal too.
    EXPECT_FALSE(expected.empty());
}

INSTANTIATE_TEST_SUITE_P(HeightExport, MeshExport, ::testing::Values(HeightFormat::Obj, HeightFormat::Ply),
                         [](const auto &info) { return info.param == HeightFormat::Obj ? "obj" : "ply"; });

TEST(HeightExport, PngHoldsSixteenBitsAndSaysItsScale)
{
    const HeightMap h = discHeights();
    const GreyScale scale = GreyScale::of(h);
    EXPECT_EQ(scale.lowest, 0);
    // QBuffer works on this array itself and does not copy it, so the array must outlive the
    // buffer and the reader.
    QByteArray bytes = HeightPngBytes(h);
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer, "PNG");
    const QString description = reader.text(QStringLiteral("Description"));
    const QImage image = reader.read();
    ASSERT_EQ(image.format(), QImage::Format_Grayscale16);
    ASSERT_EQ(image.size(), QSize(h.columns, h.rows));
    const QString k = description.section(QStringLiteral("height scale "), 1);
    EXPECT_EQ(k.toDouble(), scale.heightScale()) << str(description);
    for (int r = 0; r < h.rows; ++r) {
        const auto *line = reinterpret_cast<const quint16 *>(image.constScanLine(r));
        for (int c = 0; c < h.columns; ++c) {
            // Grey 65535 stands for the full height scale and 0 for the lowest height, which was
            // checked above to be 0, so no offset is added.
            const double read = scale.heightScale() * line[c] / 65535.0;
            const double z = h.inside[h.at(c, r)] ? h.z[h.at(c, r)] : 0.0;
            // Rounding to the nearest grey is off by at most half a level; the factor 1 + 1e-9
            // leaves room for rounding in the test's own arithmetic. Pixels outside the domain are
            // expected to be grey 0.
            EXPECT_LE(std::fabs(read - z), 0.5 * scale.heightScale() / 65535.0 * (1 + 1e-9)) << c << ", " << r;
        }
    }
}

// Flat heights (one pixel, a field without slopes, a spike no pixel around
// which is recovered) are all grey 0 and say a height scale the surface
// reader takes, which reads them back flat.
TEST(HeightExport, FlatHeightsSayAScaleThatReadsThemBack)
{
    // The levels above and below 0 show that a constant offset neither reaches the greys nor
    // upsets the scale.
    for (const auto &[side, z] : {std::pair{1, 0.0}, {5, 0.0}, {5, 0.25}, {5, -2.0}}) {
        HeightMap h;
        h.columns = h.rows = side;
        h.pitch = 1.0 / side;
        h.z.assign(std::size_t(side * side), z);
        h.inside.assign(std::size_t(side * side), 1);
        QByteArray bytes = HeightPngBytes(h);
        QBuffer buffer(&bytes);
        QImageReader reader(&buffer, "PNG");
        const QString description = reader.text(QStringLiteral("Description"));
        const double k = description.section(QStringLiteral("height scale "), 1).toDouble();
        EXPECT_TRUE(surface::HeightScaleAccepted(k)) << str(description);
        const GreyScale scale = GreyScale::of(h);
        EXPECT_EQ(k, scale.heightScale()) << str(description);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("flat.png"));
        // An empty result means success; a value means that writing failed.
        ASSERT_FALSE(WriteHeights(path, h, HeightFormat::Png).has_value());
        const surface::HeightField read = surface::FileField(surface::ReadHeightFile(path), k);
        // The file holds heights above the lowest one, so the level has to be added back: for −2
        // the reader gives about 0 and scale.lowest supplies the rest.
        for (std::size_t i = 0; i < read.size(); ++i)
            EXPECT_NEAR(read.z[i] + scale.lowest, z, 0.5 * k / 65535.0) << side << ", " << z;
    }
}

TEST(HeightExport, FormatBySuffix)
{
    // The suffix counts without regard to case, and an unknown one gives no format rather than a
    // default.
    EXPECT_EQ(HeightFormatOf(QStringLiteral("a/b.PNG")), HeightFormat::Png);
    EXPECT_EQ(HeightFormatOf(QStringLiteral("b.csv")), HeightFormat::Csv);
    EXPECT_EQ(HeightFormatOf(QStringLiteral("b.obj")), HeightFormat::Obj);
    EXPECT_EQ(HeightFormatOf(QStringLiteral("b.Ply")), HeightFormat::Ply);
    EXPECT_EQ(HeightFormatOf(QStringLiteral("b.stl")), std::nullopt);
}

TEST(HeightExport, WrittenWholeToTheirPath)
{
    QTemporaryDir dir;
    const HeightMap h = discHeights();
    const QString path = dir.filePath(QStringLiteral("heights.obj"));
    EXPECT_FALSE(WriteHeights(path, h, HeightFormat::Obj).has_value());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), HeightObjBytes(h));
    // The folder does not exist, and the writer has to report that instead of creating it.
    EXPECT_TRUE(WriteHeights(dir.filePath(QStringLiteral("missing/heights.obj")), h, HeightFormat::Obj).has_value());
}

// The surface window's "Из файла…" reads the PNG back to the same heights at
// the height scale its text gives, within one grey level.
TEST(HeightExport, PngReadsBackAsTheSameHeightsThroughTheSurfaceReader)
{
    const surface::HeightField vase = surface::BuiltInField(surface::Shape::Vase, 128, 1.0);
    const HeightMap h = Integrate(TrueGradients(vase), Integration::Mask).heights;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vase.png"));
    ASSERT_FALSE(WriteHeights(path, h, HeightFormat::Png).has_value());
    const GreyScale scale = GreyScale::of(h);
    const surface::HeightField read = surface::FileField(surface::ReadHeightFile(path), scale.heightScale());
    ASSERT_EQ(read.columns, h.columns);
    ASSERT_EQ(read.rows, h.rows);
    double worst = 0;
    // No lowest height is added back here, unlike in the flat case, so the comparison relies on
    // the integrated heights having their lowest at 0.
    for (std::size_t i = 0; i < h.size(); ++i)
        worst = std::max(worst, std::fabs(read.z[i] - h.z[i]));
    EXPECT_LE(worst, scale.heightScale() / 65535.0);
    // Makes sure that the vase has kept real relief, without which the match above would mean
    // little.
    EXPECT_GT(scale.heightScale(), 0.1);
}
