// SPDX-License-Identifier: GPL-3.0-or-later
#include "heights/multigrid.h"

#include "reflectance/grid.h"

#include <Eigen/SparseCholesky>
#include <Eigen/SparseCore>

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <mutex>
#include <utility>

namespace recovery {

namespace {

// Transparent huge pages come in blocks of this size, where the kernel has them.
constexpr std::size_t LargePage = std::size_t(2) << 20;

} // namespace

void *AllocatePages(std::size_t bytes)
{
    if (bytes > std::numeric_limits<std::size_t>::max() - LargePage)
        throw std::bad_alloc();
    void *p = nullptr;
    if (bytes >= LargePage) {
        const std::size_t rounded = (bytes + LargePage - 1) / LargePage * LargePage;
        p = std::aligned_alloc(LargePage, rounded);
#ifdef MADV_HUGEPAGE
        if (p)
            madvise(p, rounded, MADV_HUGEPAGE); // a hint: small pages serve as well
#endif
    } else {
        p = std::malloc(std::max<std::size_t>(bytes, 1));
    }
    if (!p)
        throw std::bad_alloc();
    return p;
}

void FreePages(void *p) noexcept { std::free(p); }

namespace {

// The coarsest grid, solved directly at every cycle.
constexpr std::size_t CoarsestLimit = 1500;
// Rows per band of work: a fixed partition keeps the sums' order, and so the
// answer, the same on any number of threads.
constexpr int BandRows = 8;
// Rows per band of a smoothing sweep, which goes over its edge rows twice.
constexpr int SweepRows = 16;
// Piecewise constant interpolation makes a coarse correction too small
// by about half for a smooth error; a larger step makes up for it.
constexpr double CorrectionScale = 1.9;
constexpr double Tolerance = 1e-10; // of the right-hand side's norm
// A domain's grid takes 12 to 14 cycles from 256 to 2048 pixels a side. One
// that the blocks serve badly (a path winding to and fro, whose blocks join
// pixels far apart along it) is solved directly after these.
constexpr int MostIterations = 100;

// A weighted Laplacian of four neighbours: right[i] links pixel i to the
// next in its row, down[i] to the one below; diagonal[i] is the sum of the
// weights at i, 0 off the domain. Weights count pixel pairs, exact in float.
struct Level {
    int w = 0, h = 0;
    PageVector<float> right, down, diagonal;
    std::size_t count = 0; // pixels of the domain
    std::size_t size() const { return std::size_t(w) * std::size_t(h); }
};

// The direct solve of the last level: one pixel of each connected part held
// at 0, which makes the Laplacian positive definite; its own equation follows
// from the others.
struct Direct {
    using Factor = Eigen::SimplicialLDLT<Eigen::SparseMatrix<double>, Eigen::Lower, Eigen::AMDOrdering<int>>;
    std::vector<int> unknown; // per pixel, -1 off the domain or where held
    std::unique_ptr<Factor> factor;
    int unknowns = 0;
};

// A sweep over a pixel costs a few operations: a thread more pays for itself
// over this many times more pixels than over a picture's.
constexpr std::size_t PixelsPerPosition = 16;

int threadsFor(int asked, std::size_t pixels) { return reflectance::ThreadsFor(asked, pixels / PixelsPerPosition); }

template <typename Body> void overBands(int rows, int threads, int bandRows, const Body &body)
{
    const int bands = (rows + bandRows - 1) / bandRows;
    const auto band = [&](int k) { body(k * bandRows, std::min(rows, (k + 1) * bandRows)); };
    if (threads <= 1 || bands <= 1) {
        for (int k = 0; k < bands; ++k)
            band(k);
        return;
    }
    reflectance::RunSpread(bands, threads, band);
}

} // namespace

struct GridLaplacian::Data {
    int columns = 0, rows = 0;
    std::vector<uint8_t> inside;
    // The levels cover the domain's bounding box alone, whose pixel (c, r)
    // is the grid's (left + c, top + r).
    int left = 0, top = 0;
    std::vector<uint8_t> boxInside;
    std::vector<Level> levels;
    Direct direct;
    std::vector<int> part;           // on the finest level
    std::vector<std::size_t> first;  // each part's first pixel there
    // The finest grid's direct solve, made when the iterations first fail.
    mutable std::mutex fallbackMaking;
    mutable std::unique_ptr<Direct> fallback;
};

namespace {

using Data = GridLaplacian::Data;

// diagonal[i], the sum of the weights at i, for the rows [r0, r1).
void sumWeights(Level &l, int r0, int r1)
{
    const std::size_t w = std::size_t(l.w);
    for (int r = r0; r < r1; ++r) {
        for (int c = 0; c < l.w; ++c) {
            const std::size_t i = std::size_t(r) * w + std::size_t(c);
            l.diagonal[i] = l.right[i] + l.down[i] + (c > 0 ? l.right[i - 1] : 0.0f) + (r > 0 ? l.down[i - w] : 0.0f);
        }
    }
}

// The pixels of the domain, counted by bands.
std::size_t countInside(const std::vector<uint8_t> &inside, int columns, int rows, int threads)
{
    std::vector<std::size_t> partial(std::size_t((rows + BandRows - 1) / BandRows), 0);
    const std::size_t w = std::size_t(columns);
    overBands(rows, threads, BandRows, [&](int r0, int r1) {
        partial[std::size_t(r0 / BandRows)] = std::size_t(
            std::count(inside.begin() + std::ptrdiff_t(std::size_t(r0) * w), inside.begin() + std::ptrdiff_t(std::size_t(r1) * w), 1));
    });
    std::size_t count = 0;
    for (const std::size_t p : partial)
        count += p;
    return count;
}

Level finest(int columns, int rows, const std::vector<uint8_t> &inside, int threads)
{
    Level l;
    l.w = columns;
    l.h = rows;
    const std::size_t n = l.size(), w = std::size_t(columns);
    l.right.resize(n);
    l.down.resize(n);
    l.diagonal.resize(n);
    const int spread = threadsFor(threads, n);
    overBands(rows, spread, BandRows, [&](int r0, int r1) {
        for (int r = r0; r < r1; ++r) {
            for (int c = 0; c < columns; ++c) {
                const std::size_t i = std::size_t(r) * w + std::size_t(c);
                l.right[i] = inside[i] && c + 1 < columns && inside[i + 1];
                l.down[i] = inside[i] && r + 1 < rows && inside[i + w];
            }
        }
    });
    overBands(rows, spread, BandRows, [&](int r0, int r1) { sumWeights(l, r0, r1); });
    l.count = countInside(inside, columns, rows, spread);
    return l;
}

// The Galerkin coarse level: the weight between two blocks is the sum of the
// weights of the pairs that cross from one to the other.
Level coarser(const Level &f, const std::vector<uint8_t> &fineInside, std::vector<uint8_t> &inside, int threads)
{
    Level l;
    l.w = (f.w + 1) / 2;
    l.h = (f.h + 1) / 2;
    const std::size_t n = l.size(), w = std::size_t(l.w), fw = std::size_t(f.w);
    l.right.resize(n);
    l.down.resize(n);
    l.diagonal.resize(n);
    inside.resize(n);
    const auto at = [&](int c, int r) { return std::size_t(r) * fw + std::size_t(c); };
    const int spread = threadsFor(threads, f.size());
    overBands(l.h, spread, BandRows, [&](int R0, int R1) {
        for (int R = R0; R < R1; ++R) {
            for (int C = 0; C < l.w; ++C) {
                const std::size_t I = std::size_t(R) * w + std::size_t(C);
                uint8_t any = 0;
                for (int r = 2 * R; r < std::min(2 * R + 2, f.h); ++r) {
                    for (int c = 2 * C; c < std::min(2 * C + 2, f.w); ++c)
                        any |= fineInside[at(c, r)];
                }
                inside[I] = any;
                const int c = 2 * C + 1, r = 2 * R;
                float weight = 0;
                if (c + 1 < f.w) {
                    weight = f.right[at(c, r)];
                    if (r + 1 < f.h)
                        weight += f.right[at(c, r + 1)];
                }
                l.right[I] = weight;
                weight = 0;
                if (r + 2 < f.h) {
                    weight = f.down[at(2 * C, r + 1)];
                    if (2 * C + 1 < f.w)
                        weight += f.down[at(2 * C + 1, r + 1)];
                }
                l.down[I] = weight;
            }
        }
    });
    overBands(l.h, spread, BandRows, [&](int r0, int r1) { sumWeights(l, r0, r1); });
    l.count = countInside(inside, l.w, l.h, spread);
    return l;
}

// Parts of the graph: two pixels of the domain are of one part when a chain
// of weights above 0 joins them. In one pass in row order each pixel joins
// the parts of its linked neighbours to the left and above, every part's
// root its first pixel; then the parts are numbered in the order of their
// roots.
void label(const Level &l, const std::vector<uint8_t> &inside, std::vector<int> &part, std::vector<std::size_t> &first)
{
    const std::size_t w = std::size_t(l.w), n = l.size();
    // A pixel's parent first, a pixel of its part before it in row order.
    part.assign(n, -1);
    int *const parent = part.data();
    const auto root = [parent](int a) {
        while (parent[a] != a) {
            parent[a] = parent[parent[a]];
            a = parent[a];
        }
        return a;
    };
    for (std::size_t i = 0; i < n; ++i) {
        if (!inside[i])
            continue;
        const int here = int(i);
        parent[i] = i % w > 0 && l.right[i - 1] > 0 ? root(here - 1) : here;
        if (i >= w && l.down[i - w] > 0) {
            const int a = root(here), b = root(int(i - w));
            parent[std::max(a, b)] = std::min(a, b);
        }
    }
    first.clear();
    for (std::size_t i = 0; i < n; ++i) {
        if (!inside[i])
            continue;
        if (parent[i] == int(i)) {
            part[i] = int(first.size());
            first.push_back(i);
        } else {
            part[i] = part[std::size_t(parent[i])];
        }
    }
}

Direct factorise(const Level &l, const std::vector<uint8_t> &inside)
{
    std::vector<int> part;
    std::vector<std::size_t> first;
    label(l, inside, part, first);
    Direct d;
    d.unknown.assign(l.size(), -1);
    for (std::size_t i = 0; i < l.size(); ++i) {
        if (inside[i] && first[std::size_t(part[i])] != i)
            d.unknown[i] = d.unknowns++;
    }
    std::vector<Eigen::Triplet<double>> entries;
    entries.reserve(std::size_t(d.unknowns) * 3);
    const std::size_t w = std::size_t(l.w);
    for (std::size_t i = 0; i < l.size(); ++i) {
        const int u = d.unknown[i];
        if (u < 0)
            continue;
        entries.emplace_back(u, u, double(l.diagonal[i]));
        // Only the lower triangle is read; a held neighbour is a known 0.
        if (i % w > 0 && l.right[i - 1] > 0 && d.unknown[i - 1] >= 0)
            entries.emplace_back(u, d.unknown[i - 1], -double(l.right[i - 1]));
        if (i >= w && l.down[i - w] > 0 && d.unknown[i - w] >= 0)
            entries.emplace_back(u, d.unknown[i - w], -double(l.down[i - w]));
    }
    Eigen::SparseMatrix<double> laplacian(d.unknowns, d.unknowns);
    laplacian.setFromTriplets(entries.begin(), entries.end());
    d.factor = std::make_unique<Direct::Factor>(laplacian);
    if (d.factor->info() != Eigen::Success)
        throw std::bad_alloc();
    return d;
}

void solveDirect(const Direct &d, const double *b, double *x, std::size_t n)
{
    Eigen::VectorXd rhs(d.unknowns);
    for (std::size_t i = 0; i < n; ++i) {
        if (d.unknown[i] >= 0)
            rhs[d.unknown[i]] = b[i];
    }
    const Eigen::VectorXd solved = d.factor->solve(rhs);
    for (std::size_t i = 0; i < n; ++i)
        x[i] = d.unknown[i] >= 0 ? solved[d.unknown[i]] : 0.0;
}

// One colour of Gauss–Seidel along row r, the pixels with (c + r) % 2 ==
// colour; value(j, c, r) is the value of the neighbour j at column c, row r.
template <typename Value>
inline void relaxRow(const Level &l, const double *b, double *x, int r, int colour, const Value &value)
{
    const std::size_t w = std::size_t(l.w), row = std::size_t(r) * w;
    const float *right = l.right.data(), *down = l.down.data(), *diagonal = l.diagonal.data();
    for (int c = (colour + r) % 2; c < l.w; c += 2) {
        const std::size_t i = row + std::size_t(c);
        if (diagonal[i] == 0)
            continue;
        double sum = b[i];
        if (c > 0)
            sum += right[i - 1] * value(i - 1, c - 1, r);
        if (c + 1 < l.w)
            sum += right[i] * value(i + 1, c + 1, r);
        if (r > 0)
            sum += down[i - w] * value(i - w, c, r - 1);
        if (r + 1 < l.h)
            sum += down[i] * value(i + w, c, r + 1);
        x[i] = sum / diagonal[i];
    }
}

// One red–black sweep: the colour first, then the other from it; firstValue
// reads the first colour's old values, which the sweep needs only through its
// second colour. A band relaxes its rows' first colour and, a row behind,
// the second colour of its inner rows while they are in the cache; the
// second colour of the bands' edge rows, next to another band's first
// colour, after all bands. The result is that of two whole passes.
template <typename FirstValue>
void sweep(const Level &l, const double *b, double *x, int first, int threads, const FirstValue &firstValue)
{
    const int second = 1 - first;
    const auto own = [x](std::size_t j, int, int) { return x[j]; };
    overBands(l.h, threads, SweepRows, [&](int r0, int r1) {
        for (int r = r0; r < r1; ++r) {
            relaxRow(l, b, x, r, first, firstValue);
            if (r - 1 > r0)
                relaxRow(l, b, x, r - 1, second, own);
        }
    });
    overBands(l.h, threads, SweepRows, [&](int r0, int r1) {
        relaxRow(l, b, x, r0, second, own);
        if (r1 - 1 > r0)
            relaxRow(l, b, x, r1 - 1, second, own);
    });
}

// (L x)[i] at pixel i of column c, row r.
inline double applied(const Level &l, const double *x, std::size_t i, int c, int r)
{
    const std::size_t w = std::size_t(l.w);
    double sum = l.diagonal[i] * x[i];
    if (c > 0)
        sum -= l.right[i - 1] * x[i - 1];
    if (c + 1 < l.w)
        sum -= l.right[i] * x[i + 1];
    if (r > 0)
        sum -= l.down[i - w] * x[i - w];
    if (r + 1 < l.h)
        sum -= l.down[i] * x[i + w];
    return sum;
}

// Partial sums, one per band of BandRows rows, added in order: the same
// total on any number of threads.
class BandSums {
public:
    explicit BandSums(int rows) : partial_(std::size_t((rows + BandRows - 1) / BandRows), 0.0) {}
    void set(int r0, double sum) { partial_[std::size_t(r0 / BandRows)] = sum; }
    double total() const
    {
        double sum = 0;
        for (const double p : partial_)
            sum += p;
        return sum;
    }

private:
    std::vector<double> partial_;
};

// out = L x; Σ x·(L x).
double applyDot(const Level &l, const double *x, double *out, int threads)
{
    const std::size_t w = std::size_t(l.w);
    BandSums sums(l.h);
    overBands(l.h, threads, BandRows, [&](int r0, int r1) {
        double sum = 0;
        for (int r = r0; r < r1; ++r) {
            for (int c = 0; c < l.w; ++c) {
                const std::size_t i = std::size_t(r) * w + std::size_t(c);
                out[i] = applied(l, x, i, c, r);
                sum += x[i] * out[i];
            }
        }
        sums.set(r0, sum);
    });
    return sums.total();
}

struct Work {
    std::vector<PageVector<double>> x, b; // per level below the finest
};

void cycle(const Data &d, Work &work, std::size_t k, const double *b, double *x, int threads)
{
    const Level &l = d.levels[k];
    if (k + 1 == d.levels.size()) {
        solveDirect(d.direct, b, x, l.size());
        return;
    }
    const int spread = threadsFor(threads, l.size());
    // From x = 0: the first colour's neighbours are all 0.
    sweep(l, b, x, 0, spread, [](std::size_t, int, int) { return 0.0; });

    // The residual summed over each 2 × 2 block.
    const Level &next = d.levels[k + 1];
    double *coarseB = work.b[k + 1].data(), *coarseX = work.x[k + 1].data();
    const std::size_t w = std::size_t(l.w), cw = std::size_t(next.w);
    overBands(next.h, threadsFor(threads, next.size()), BandRows, [&](int r0, int r1) {
        for (int R = r0; R < r1; ++R) {
            for (int C = 0; C < next.w; ++C) {
                double sum = 0;
                for (int r = 2 * R; r < std::min(2 * R + 2, l.h); ++r) {
                    for (int c = 2 * C; c < std::min(2 * C + 2, l.w); ++c) {
                        const std::size_t i = std::size_t(r) * w + std::size_t(c);
                        sum += l.diagonal[i] > 0 ? b[i] - applied(l, x, i, c, r) : 0.0;
                    }
                }
                coarseB[std::size_t(R) * cw + std::size_t(C)] = sum;
            }
        }
    });
    cycle(d, work, k + 1, coarseB, coarseX, threads);
    // The mirror of the first sweep, the coarse correction read into the
    // colour that it then relaxes anew.
    sweep(l, b, x, 1, spread, [&](std::size_t j, int c, int r) {
        return x[j] + CorrectionScale * coarseX[std::size_t(r / 2) * cw + std::size_t(c / 2)];
    });
}

// Σ a·b over the grid.
double dot(const double *a, const double *b, int columns, int rows, int threads)
{
    BandSums sums(rows);
    const std::size_t w = std::size_t(columns);
    overBands(rows, threads, BandRows, [&](int r0, int r1) {
        double sum = 0;
        for (std::size_t i = std::size_t(r0) * w; i < std::size_t(r1) * w; ++i)
            sum += a[i] * b[i];
        sums.set(r0, sum);
    });
    return sums.total();
}

// Body(i0, i1) over the pixels of bands of rows.
template <typename Body> void overRange(std::size_t n, int columns, int rows, int threads, const Body &body)
{
    const std::size_t w = std::size_t(columns);
    overBands(rows, threads, BandRows, [&](int r0, int r1) { body(std::min(n, std::size_t(r0) * w), std::min(n, std::size_t(r1) * w)); });
}

// The grid's values on the box's rows [r0, r1): body(k, i), the box's
// pixel k, the grid's i.
template <typename Body> void overBox(const Data &d, int r0, int r1, const Body &body)
{
    const Level &box = d.levels.front();
    for (int r = r0; r < r1; ++r) {
        const std::size_t k0 = std::size_t(r) * std::size_t(box.w);
        const std::size_t i0 = std::size_t(r + d.top) * std::size_t(d.columns) + std::size_t(d.left);
        for (std::size_t c = 0; c < std::size_t(box.w); ++c)
            body(k0 + c, i0 + c);
    }
}

// b on the box, made to sum to 0 over each part, as it does but for
// rounding, so that the system has a solution; 0 off the domain.
void balance(const Data &d, const double *b, double *out, int threads)
{
    // Per part its sum and its count of pixels.
    std::vector<std::pair<double, double>> parts(d.first.size());
    const Level &box = d.levels.front();
    overBox(d, 0, box.h, [&](std::size_t k, std::size_t i) {
        if (d.part[k] >= 0) {
            parts[std::size_t(d.part[k])].first += b[i];
            parts[std::size_t(d.part[k])].second += 1;
        }
    });
    overBands(box.h, threads, BandRows, [&](int r0, int r1) {
        overBox(d, r0, r1, [&](std::size_t k, std::size_t i) {
            if (d.part[k] >= 0) {
                const auto &[sum, count] = parts[std::size_t(d.part[k])];
                out[k] = b[i] - sum / count;
            } else {
                out[k] = 0.0;
            }
        });
    });
}

// z on the grid from x on the box, less each part's level where given; 0
// off the domain.
void scatter(const Data &d, const double *x, const std::vector<double> *level, double *z, int threads)
{
    const Level &box = d.levels.front();
    const std::size_t w = std::size_t(d.columns);
    overBands(d.rows, threads, BandRows, [&](int r0, int r1) {
        std::fill(z + std::size_t(r0) * w, z + std::size_t(r1) * w, 0.0);
        overBox(d, std::clamp(r0 - d.top, 0, box.h), std::clamp(r1 - d.top, 0, box.h), [&](std::size_t k, std::size_t i) {
            if (d.part[k] >= 0)
                z[i] = level ? x[k] - (*level)[std::size_t(d.part[k])] : x[k];
        });
    });
}

} // namespace

GridLaplacian::GridLaplacian(int columns, int rows, std::span<const uint8_t> inside, int threads, Solves solves)
    : d_(std::make_unique<Data>())
{
    if (columns <= 0 || rows <= 0 || inside.size() != std::size_t(columns) * std::size_t(rows))
        throw std::invalid_argument("GridLaplacian: the domain's size differs from columns × rows");
    d_->columns = columns;
    d_->rows = rows;
    d_->inside.assign(inside.begin(), inside.end());
    // The bounding box of the domain; of the whole grid for an empty one.
    int left = columns, right = 0, top = rows, bottom = 0;
    for (int r = 0; r < rows; ++r) {
        const auto row = d_->inside.begin() + std::ptrdiff_t(std::size_t(r) * std::size_t(columns));
        const auto first = std::find(row, row + columns, uint8_t(1));
        if (first == row + columns)
            continue;
        const auto last = std::find(std::make_reverse_iterator(row + columns), std::make_reverse_iterator(row), uint8_t(1));
        left = std::min(left, int(first - row));
        right = std::max(right, int(last.base() - row));
        top = std::min(top, r);
        bottom = r + 1;
    }
    if (right <= left) {
        left = top = 0;
        right = columns;
        bottom = rows;
    }
    d_->left = left;
    d_->top = top;
    const int w = right - left, h = bottom - top;
    d_->boxInside.resize(std::size_t(w) * std::size_t(h));
    for (int r = 0; r < h; ++r) {
        const auto from = d_->inside.begin() + std::ptrdiff_t(std::size_t(r + top) * std::size_t(columns) + std::size_t(left));
        std::copy(from, from + w, d_->boxInside.begin() + std::ptrdiff_t(std::size_t(r) * std::size_t(w)));
    }
    d_->levels.push_back(finest(w, h, d_->boxInside, threads));
    label(d_->levels.front(), d_->boxInside, d_->part, d_->first);
    std::vector<uint8_t> levelInside = d_->boxInside;
    if (d_->levels.front().count > (solves == Solves::Many ? ManyDirectLimit : DirectLimit)) {
        while (d_->levels.back().count > CoarsestLimit && d_->levels.back().size() > 1) {
            std::vector<uint8_t> next;
            Level l = coarser(d_->levels.back(), levelInside, next, threads);
            d_->levels.push_back(std::move(l));
            levelInside.swap(next);
        }
    }
    d_->direct = factorise(d_->levels.back(), levelInside);
}

GridLaplacian::~GridLaplacian() = default;
GridLaplacian::GridLaplacian(GridLaplacian &&) noexcept = default;
GridLaplacian &GridLaplacian::operator=(GridLaplacian &&) noexcept = default;

int GridLaplacian::columns() const { return d_->columns; }
int GridLaplacian::rows() const { return d_->rows; }
const std::vector<uint8_t> &GridLaplacian::inside() const { return d_->inside; }

void GridLaplacian::solve(std::span<const double> b, std::span<double> z, int threads, const rt::CancelToken *cancel) const
{
    const Data &d = *d_;
    const Level &top = d.levels.front();
    const std::size_t n = top.size();
    if (b.size() != d.inside.size() || z.size() != d.inside.size())
        throw std::invalid_argument("GridLaplacian: the right-hand side's size differs from the domain's");
    const int spread = threadsFor(threads, n);
    const int w = top.w, h = top.h;
    // The vectors on the box, their pages first touched by the bands that use them.
    PageVector<double> rv(n), xv(n);
    double *const r = rv.data(), *const x = xv.data();
    if (d.levels.size() == 1) {
        overBands(h, spread, BandRows, [&](int r0, int r1) { overBox(d, r0, r1, [&](std::size_t k, std::size_t i) { r[k] = b[i]; }); });
        solveDirect(d.direct, r, x, n);
        scatter(d, x, nullptr, z.data(), threadsFor(threads, z.size()));
        return;
    }

    Work work;
    work.x.resize(d.levels.size());
    work.b.resize(d.levels.size());
    for (std::size_t k = 1; k < d.levels.size(); ++k) {
        work.x[k].assign(d.levels[k].size(), 0.0);
        work.b[k].resize(d.levels[k].size());
    }

    // Preconditioned conjugate gradients; the V-cycle is symmetric, its
    // smoothing after the correction the mirror of the one before.
    PageVector<double> sv(n), pv(n), qv(n);
    double *const s = sv.data(), *const p = pv.data(), *const q = qv.data();
    balance(d, b.data(), r, spread);
    overRange(n, w, h, spread, [&](std::size_t i0, std::size_t i1) {
        std::fill(x + i0, x + i1, 0.0);
        std::fill(s + i0, s + i1, 0.0);
    });
    const double limit = Tolerance * std::sqrt(dot(r, r, w, h, spread));
    cycle(d, work, 0, r, s, threads);
    overRange(n, w, h, spread, [&](std::size_t i0, std::size_t i1) { std::copy(s + i0, s + i1, p + i0); });
    double rs = dot(r, s, w, h, spread);
    bool converged = !(rs > 0);
    for (int iteration = 0; iteration < MostIterations && !converged; ++iteration) {
        if (cancel)
            cancel->check();
        const double alpha = rs / applyDot(top, p, q, spread);
        if (!std::isfinite(alpha))
            break;
        BandSums squares(h);
        overBands(h, spread, BandRows, [&](int r0, int r1) {
            double sum = 0;
            for (std::size_t i = std::size_t(r0) * std::size_t(w); i < std::size_t(r1) * std::size_t(w); ++i) {
                x[i] += alpha * p[i];
                r[i] -= alpha * q[i];
                sum += r[i] * r[i];
            }
            squares.set(r0, sum);
        });
        if (std::sqrt(squares.total()) <= limit) {
            converged = true;
            break;
        }
        cycle(d, work, 0, r, s, threads);
        const double next = dot(r, s, w, h, spread);
        const double beta = next / rs;
        rs = next;
        overBands(h, spread, BandRows, [&](int r0, int r1) {
            for (std::size_t i = std::size_t(r0) * std::size_t(w); i < std::size_t(r1) * std::size_t(w); ++i)
                p[i] = s[i] + beta * p[i];
        });
    }
    if (!converged) {
        const Direct *direct = nullptr;
        {
            const std::lock_guard lock(d.fallbackMaking);
            if (!d.fallback)
                d.fallback = std::make_unique<Direct>(factorise(top, d.boxInside));
            direct = d.fallback.get();
        }
        balance(d, b.data(), r, spread);
        solveDirect(*direct, r, x, n);
        scatter(d, x, nullptr, z.data(), threadsFor(threads, z.size()));
        return;
    }
    // Each part's level: its first pixel at 0.
    std::vector<double> level(d.first.size());
    for (std::size_t k = 0; k < d.first.size(); ++k)
        level[k] = x[d.first[k]];
    scatter(d, x, &level, z.data(), threadsFor(threads, z.size()));
}

} // namespace recovery
