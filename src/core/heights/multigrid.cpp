// SPDX-License-Identifier: GPL-3.0-or-later
#include "heights/multigrid.h"

#include "reflectance/grid.h"

#include <Eigen/SparseCholesky>
#include <Eigen/SparseCore>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <mutex>
#include <utility>

namespace recovery {

namespace {

// The coarsest grid, solved directly at every cycle.
constexpr std::size_t CoarsestLimit = 1500;
// Rows per band of work: a fixed partition keeps the sums' order, and so the
// answer, the same on any number of threads.
constexpr int BandRows = 8;
// Piecewise constant interpolation makes a coarse correction too small
// by about half for a smooth error; a larger step makes up for it.
constexpr double CorrectionScale = 1.9;
constexpr double Tolerance = 1e-10; // of the right-hand side's norm
// A domain's grid takes 11 to 13 cycles from 256 to 2048 pixels a side. One
// that the blocks serve badly (a path winding to and fro, whose blocks join
// pixels far apart along it) is solved directly after these.
constexpr int MostIterations = 100;

// A weighted Laplacian of four neighbours: right[i] links pixel i to the
// next in its row, down[i] to the one below; diagonal[i] is the sum of the
// weights at i, 0 off the domain. Weights count pixel pairs, exact in float.
struct Level {
    int w = 0, h = 0;
    std::vector<float> right, down, diagonal;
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

template <typename Body> void overBands(int rows, int threads, const Body &body)
{
    const int bands = (rows + BandRows - 1) / BandRows;
    const auto band = [&](int k) { body(k * BandRows, std::min(rows, (k + 1) * BandRows)); };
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
    std::vector<Level> levels;
    Direct direct;
    std::vector<int> part;           // on the finest grid
    std::vector<std::size_t> first;  // each part's first pixel
    // The finest grid's direct solve, made when the iterations first fail.
    mutable std::mutex fallbackMaking;
    mutable std::unique_ptr<Direct> fallback;
};

namespace {

using Data = GridLaplacian::Data;

Level finest(int columns, int rows, const std::vector<uint8_t> &inside)
{
    Level l;
    l.w = columns;
    l.h = rows;
    const std::size_t n = l.size(), w = std::size_t(columns);
    l.right.assign(n, 0);
    l.down.assign(n, 0);
    l.diagonal.assign(n, 0);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const std::size_t i = std::size_t(r) * w + std::size_t(c);
            if (!inside[i])
                continue;
            ++l.count;
            if (c + 1 < columns && inside[i + 1])
                l.right[i] = 1;
            if (r + 1 < rows && inside[i + w])
                l.down[i] = 1;
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        l.diagonal[i] += l.right[i] + l.down[i];
        if (i % w + 1 < w)
            l.diagonal[i + 1] += l.right[i];
        if (i + w < n)
            l.diagonal[i + w] += l.down[i];
    }
    return l;
}

// The Galerkin coarse level: the weight between two blocks is the sum of the
// weights of the pairs that cross from one to the other.
Level coarser(const Level &f, const std::vector<uint8_t> &fineInside, std::vector<uint8_t> &inside)
{
    Level l;
    l.w = (f.w + 1) / 2;
    l.h = (f.h + 1) / 2;
    const std::size_t n = l.size(), w = std::size_t(l.w), fw = std::size_t(f.w);
    l.right.assign(n, 0);
    l.down.assign(n, 0);
    l.diagonal.assign(n, 0);
    inside.assign(n, 0);
    const auto at = [&](int c, int r) { return std::size_t(r) * fw + std::size_t(c); };
    for (int r = 0; r < f.h; ++r) {
        for (int c = 0; c < f.w; ++c) {
            if (fineInside[at(c, r)])
                inside[std::size_t(r / 2) * w + std::size_t(c / 2)] = 1;
        }
    }
    for (int R = 0; R < l.h; ++R) {
        for (int C = 0; C < l.w; ++C) {
            const std::size_t I = std::size_t(R) * w + std::size_t(C);
            l.count += inside[I];
            const int c = 2 * C + 1, r = 2 * R;
            if (c + 1 < f.w) {
                float weight = f.right[at(c, r)];
                if (r + 1 < f.h)
                    weight += f.right[at(c, r + 1)];
                l.right[I] = weight;
            }
            if (r + 2 < f.h) {
                float weight = f.down[at(2 * C, r + 1)];
                if (2 * C + 1 < f.w)
                    weight += f.down[at(2 * C + 1, r + 1)];
                l.down[I] = weight;
            }
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        l.diagonal[i] += l.right[i] + l.down[i];
        if (i % w + 1 < w)
            l.diagonal[i + 1] += l.right[i];
        if (i + w < n)
            l.diagonal[i + w] += l.down[i];
    }
    return l;
}

// Parts of the graph: two pixels of the domain are of one part when a chain
// of weights above 0 joins them.
void label(const Level &l, const std::vector<uint8_t> &inside, std::vector<int> &part, std::vector<std::size_t> &first)
{
    part.assign(l.size(), -1);
    first.clear();
    std::vector<std::size_t> stack;
    const std::size_t w = std::size_t(l.w), n = l.size();
    for (std::size_t start = 0; start < n; ++start) {
        if (!inside[start] || part[start] != -1)
            continue;
        const int id = int(first.size());
        first.push_back(start);
        part[start] = id;
        stack.push_back(start);
        while (!stack.empty()) {
            const std::size_t a = stack.back();
            stack.pop_back();
            const auto visit = [&](std::size_t b, float weight) {
                if (weight > 0 && part[b] == -1) {
                    part[b] = id;
                    stack.push_back(b);
                }
            };
            if (a % w + 1 < w)
                visit(a + 1, l.right[a]);
            if (a % w > 0)
                visit(a - 1, l.right[a - 1]);
            if (a + w < n)
                visit(a + w, l.down[a]);
            if (a >= w)
                visit(a - w, l.down[a - w]);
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

// One colour of red–black Gauss–Seidel: the pixels with (c + r) % 2 == colour.
void relax(const Level &l, const double *b, double *x, int colour, int threads)
{
    const std::size_t w = std::size_t(l.w);
    overBands(l.h, threads, [&](int r0, int r1) {
        for (int r = r0; r < r1; ++r) {
            const std::size_t row = std::size_t(r) * w;
            for (int c = (colour + r) % 2; c < l.w; c += 2) {
                const std::size_t i = row + std::size_t(c);
                if (l.diagonal[i] == 0)
                    continue;
                double sum = b[i];
                if (c > 0)
                    sum += l.right[i - 1] * x[i - 1];
                if (c + 1 < l.w)
                    sum += l.right[i] * x[i + 1];
                if (r > 0)
                    sum += l.down[i - w] * x[i - w];
                if (r + 1 < l.h)
                    sum += l.down[i] * x[i + w];
                x[i] = sum / l.diagonal[i];
            }
        }
    });
}

// out = L x, row by row.
void apply(const Level &l, const double *x, double *out, int threads)
{
    const std::size_t w = std::size_t(l.w);
    overBands(l.h, threads, [&](int r0, int r1) {
        for (int r = r0; r < r1; ++r) {
            const std::size_t row = std::size_t(r) * w;
            for (int c = 0; c < l.w; ++c) {
                const std::size_t i = row + std::size_t(c);
                double sum = l.diagonal[i] * x[i];
                if (c > 0)
                    sum -= l.right[i - 1] * x[i - 1];
                if (c + 1 < l.w)
                    sum -= l.right[i] * x[i + 1];
                if (r > 0)
                    sum -= l.down[i - w] * x[i - w];
                if (r + 1 < l.h)
                    sum -= l.down[i] * x[i + w];
                out[i] = sum;
            }
        }
    });
}

struct Work {
    std::vector<std::vector<double>> x, b, r; // per level
};

void cycle(const Data &d, Work &work, std::size_t k, const double *b, double *x, int threads)
{
    const Level &l = d.levels[k];
    if (k + 1 == d.levels.size()) {
        solveDirect(d.direct, b, x, l.size());
        return;
    }
    const int spread = threadsFor(threads, l.size());
    std::fill(x, x + l.size(), 0.0);
    relax(l, b, x, 0, spread);
    relax(l, b, x, 1, spread);

    double *applied = work.r[k].data();
    apply(l, x, applied, spread);
    const Level &next = d.levels[k + 1];
    double *coarseB = work.b[k + 1].data(), *coarseX = work.x[k + 1].data();
    const std::size_t w = std::size_t(l.w), cw = std::size_t(next.w);
    overBands(next.h, threadsFor(threads, next.size()), [&](int r0, int r1) {
        for (int R = r0; R < r1; ++R) {
            for (int C = 0; C < next.w; ++C) {
                double sum = 0;
                for (int r = 2 * R; r < std::min(2 * R + 2, l.h); ++r) {
                    for (int c = 2 * C; c < std::min(2 * C + 2, l.w); ++c) {
                        const std::size_t i = std::size_t(r) * w + std::size_t(c);
                        sum += l.diagonal[i] > 0 ? b[i] - applied[i] : 0.0;
                    }
                }
                coarseB[std::size_t(R) * cw + std::size_t(C)] = sum;
            }
        }
    });
    cycle(d, work, k + 1, coarseB, coarseX, threads);
    overBands(l.h, spread, [&](int r0, int r1) {
        for (int r = r0; r < r1; ++r) {
            const double *from = coarseX + std::size_t(r / 2) * cw;
            double *to = x + std::size_t(r) * w;
            for (int c = 0; c < l.w; ++c) {
                if (l.diagonal[std::size_t(r) * w + std::size_t(c)] > 0)
                    to[c] += CorrectionScale * from[c / 2];
            }
        }
    });
    relax(l, b, x, 1, spread);
    relax(l, b, x, 0, spread);
}

// Σ a·b over the grid, in bands whose partial sums are added in order.
double dot(const double *a, const double *b, int columns, int rows, int threads)
{
    const int bands = (rows + BandRows - 1) / BandRows;
    std::vector<double> partial(std::size_t(bands), 0.0);
    const std::size_t w = std::size_t(columns);
    overBands(rows, threads, [&](int r0, int r1) {
        double sum = 0;
        for (std::size_t i = std::size_t(r0) * w; i < std::size_t(r1) * w; ++i)
            sum += a[i] * b[i];
        partial[std::size_t(r0 / BandRows)] = sum;
    });
    double sum = 0;
    for (const double p : partial)
        sum += p;
    return sum;
}

} // namespace

GridLaplacian::GridLaplacian(int columns, int rows, std::span<const uint8_t> inside) : d_(std::make_unique<Data>())
{
    if (columns <= 0 || rows <= 0 || inside.size() != std::size_t(columns) * std::size_t(rows))
        throw std::invalid_argument("GridLaplacian: the domain's size differs from columns × rows");
    d_->columns = columns;
    d_->rows = rows;
    d_->inside.assign(inside.begin(), inside.end());
    d_->levels.push_back(finest(columns, rows, d_->inside));
    label(d_->levels.front(), d_->inside, d_->part, d_->first);
    std::vector<uint8_t> levelInside = d_->inside;
    if (d_->levels.front().count > DirectLimit) {
        while (d_->levels.back().count > CoarsestLimit && d_->levels.back().size() > 1) {
            std::vector<uint8_t> next;
            Level l = coarser(d_->levels.back(), levelInside, next);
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
    if (b.size() != n || z.size() != n)
        throw std::invalid_argument("GridLaplacian: the right-hand side's size differs from the domain's");
    if (d.levels.size() == 1) {
        solveDirect(d.direct, b.data(), z.data(), n);
        return;
    }

    // The right-hand side made to sum to 0 over each part, as it does but
    // for rounding, so that the system has a solution.
    std::vector<double> rhs(n, 0.0);
    {
        // Per part its sum and its count of pixels.
        std::vector<std::pair<double, double>> parts(d.first.size() + 1);
        for (std::size_t i = 0; i < n; ++i) {
            if (d.part[i] >= 0) {
                parts[std::size_t(d.part[i])].first += b[i];
                parts[std::size_t(d.part[i])].second += 1;
            }
        }
        for (std::size_t i = 0; i < n; ++i) {
            if (d.part[i] >= 0) {
                const auto &[sum, count] = parts[std::size_t(d.part[i])];
                rhs[i] = b[i] - sum / count;
            }
        }
    }

    Work work;
    work.x.resize(d.levels.size());
    work.b.resize(d.levels.size());
    work.r.resize(d.levels.size());
    for (std::size_t k = 0; k < d.levels.size(); ++k) {
        work.r[k].resize(d.levels[k].size());
        if (k > 0) {
            work.x[k].resize(d.levels[k].size());
            work.b[k].resize(d.levels[k].size());
        }
    }

    // Preconditioned conjugate gradients; the V-cycle is symmetric, its
    // smoothing after the correction the mirror of the one before.
    const int spread = threadsFor(threads, n);
    const int w = top.w, h = top.h;
    std::vector<double> x(n, 0.0), r = rhs, s(n), p(n), q(n);
    const double limit = Tolerance * std::sqrt(dot(rhs.data(), rhs.data(), w, h, spread));
    cycle(d, work, 0, r.data(), s.data(), threads);
    p = s;
    double rs = dot(r.data(), s.data(), w, h, spread);
    bool converged = !(rs > 0);
    for (int iteration = 0; iteration < MostIterations && !converged; ++iteration) {
        if (cancel)
            cancel->check();
        apply(top, p.data(), q.data(), spread);
        const double alpha = rs / dot(p.data(), q.data(), w, h, spread);
        if (!std::isfinite(alpha))
            break;
        overBands(h, spread, [&](int r0, int r1) {
            for (std::size_t i = std::size_t(r0) * std::size_t(w); i < std::size_t(r1) * std::size_t(w); ++i) {
                x[i] += alpha * p[i];
                r[i] -= alpha * q[i];
            }
        });
        if (std::sqrt(dot(r.data(), r.data(), w, h, spread)) <= limit) {
            converged = true;
            break;
        }
        cycle(d, work, 0, r.data(), s.data(), threads);
        const double next = dot(r.data(), s.data(), w, h, spread);
        const double beta = next / rs;
        rs = next;
        overBands(h, spread, [&](int r0, int r1) {
            for (std::size_t i = std::size_t(r0) * std::size_t(w); i < std::size_t(r1) * std::size_t(w); ++i)
                p[i] = s[i] + beta * p[i];
        });
    }
    if (!converged) {
        const Direct *direct = nullptr;
        {
            const std::lock_guard lock(d.fallbackMaking);
            if (!d.fallback)
                d.fallback = std::make_unique<Direct>(factorise(top, d.inside));
            direct = d.fallback.get();
        }
        solveDirect(*direct, rhs.data(), z.data(), n);
        return;
    }
    // Each part's constant: its first pixel at 0.
    for (std::size_t i = 0; i < n; ++i)
        z[i] = d.part[i] >= 0 ? x[i] - x[d.first[std::size_t(d.part[i])]] : 0.0;
}

} // namespace recovery
