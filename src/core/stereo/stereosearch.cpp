// SPDX-License-Identifier: GPL-3.0-or-later
#include "stereo/stereosearch.h"

#include "stereo/stereo.h"
#include "reflectance/grid.h"
#include "reflectance/reflectance.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>

namespace recovery::search {

using namespace reflectance;

// Keeps the norm of (ps, qs, 1) beside the gradient, so that evaluations and the table's peak and
// fold tests can use it without working it out again.
Source Source::of(const Lighting &light)
{
    return {light, light.sourceP, light.sourceQ, NormOf(light.sourceP, light.sourceQ, 1.0)};
}

// Sources keep the order of lights: index k here is index k of phi, of the stored values and of
// the boxes throughout. The problem holds a pointer to model, which must outlive it.
Problem Problem::of(const ModelEntry &model, std::span<const Lighting> lights)
{
    Problem problem;
    problem.model = &model;
    for (const Lighting &light : lights)
        problem.sources.push_back(Source::of(light));
    return problem;
}

Slope BrightnessWithSlope(const Problem &problem, int k, double p, double q)
{
    const Source &s = problem.sources[std::size_t(k)];
    return problem.model->slope(s.light, GradientTermsOf(p, q, s.ps, s.qs, s.length));
}

namespace {

// The residuals and derivatives of N sources at most; three, the most
// frequent count, have their own loops of a fixed length.
template <int N> struct Evaluation {
    // With N = 3 the arrays are full; otherwise N is MostSources and just the first count entries
    // are filled, the rest holding no value to read.
    std::array<double, N> r, jp, jq;
    int count = N;
    double cost = 0;

    // For N = 3 the bound is a constant whatever count says, which gives the loops their fixed
    // length.
    int size() const { return N == 3 ? 3 : count; }
};

// Residuals are model minus measured, so a step that lowers the cost goes against Jᵀr, J being the
// rows (jp, jq).
template <int N> Evaluation<N> evaluate(const Problem &problem, std::span<const double> phi, double p, double q)
{
    Evaluation<N> e;
    e.count = problem.count();
    for (int k = 0; k < e.size(); ++k) {
        const Slope s = BrightnessWithSlope(problem, k, p, q);
        e.r[k] = s.value - phi[k];
        e.jp[k] = s.dp;
        e.jq[k] = s.dq;
        e.cost += e.r[k] * e.r[k];
    }
    // A NaN cost would compare false with everything. As infinity it keeps its order: a trial with
    // it loses to a finite cost, and any finite trial beats it.
    if (!std::isfinite(e.cost))
        e.cost = HUGE_VAL;
    return e;
}

// The smaller eigenvalue of the 2 x 2 matrix JᵀJ: how fast the cost rises along the direction in
// which it rises least, near 0 in a valley. With h11 = 4, h22 = 1 and h12 = 0 it is 2.5 − 1.5 = 1.
// Rounding may take it just below 0, hence the clamp.
template <int N> double weakestOf(const Evaluation<N> &e)
{
    double h11 = 0, h12 = 0, h22 = 0;
    for (int k = 0; k < e.size(); ++k) {
        h11 += e.jp[k] * e.jp[k];
        h12 += e.jp[k] * e.jq[k];
        h22 += e.jq[k] * e.jq[k];
    }
    const double mean = (h11 + h22) / 2.0, half = (h11 - h22) / 2.0;
    return std::max(0.0, mean - std::sqrt(half * half + h12 * h12));
}

// A refinement that comes this close to a minimum found already that fits,
// relative to the gradient, ends there: it would settle on it.
constexpr double JoinDistance = 3e-3;

// Levenberg-Marquardt in the two unknowns p and q. The caller hands in e, the evaluation at (p0,
// q0) itself, since the first step is built from it without evaluating the model again. With known
// empty, as by default, the descent runs to its own end.
template <int N>
Minimum RefineFrom(const Problem &problem, std::span<const double> phi, double p0, double q0, Evaluation<N> e,
                   std::span<const Minimum> known = {}, double fits = 0)
{
    constexpr int MaxSteps = 80;
    double p = p0, q = q0;
    // Near 0 the step is Gauss-Newton's; large, it is a short step down the slope. Each accepted
    // trial divides it by ten and each refused one multiplies it by ten.
    double damping = 1e-4;
    bool settled = false;
    for (int step = 0; step < MaxSteps && !settled; ++step) {
        double h11 = 0, h12 = 0, h22 = 0, g1 = 0, g2 = 0;
        for (int k = 0; k < e.size(); ++k) {
            h11 += e.jp[k] * e.jp[k];
            h12 += e.jp[k] * e.jq[k];
            h22 += e.jq[k] * e.jq[k];
            g1 += e.jp[k] * e.r[k];
            g2 += e.jq[k] * e.r[k];
        }
        // Nothing is left to descend: an exact fit, or a stationary point, where the step would be
        // zero.
        if (e.cost == 0.0 || (g1 == 0.0 && g2 == 0.0)) {
            settled = true;
            break;
        }
        // Damping scales each axis by its own curvature. The tiny addend serves an axis along
        // which no brightness changes: its diagonal would be exactly 0 and det with it, whereas
        // now its step comes out 0, its g being 0 too.
        const double a11 = h11 * (1.0 + damping) + 1e-300, a22 = h22 * (1.0 + damping) + 1e-300;
        const double det = a11 * a22 - h12 * h12;
        // Written so that a NaN determinant lands here as well. The retry uses up one of MaxSteps,
        // so the loop ends even if damping never helps.
        if (!(det > 0.0)) {
            damping *= 10.0;
            continue;
        }
        // Cramer's rule for the damped system, with −g on its right-hand side.
        const double dp = -(a22 * g1 - h12 * g2) / det;
        const double dq = -(a11 * g2 - h12 * g1) / det;
        const Evaluation<N> trial = evaluate<N>(problem, phi, p + dp, q + dq);
        // An equal cost is accepted too, so that at the level of rounding the step can still
        // shrink to the settling test below.
        if (trial.cost <= e.cost) {
            p += dp;
            q += dq;
            e = trial;
            damping = std::max(damping * 0.1, 1e-15);
            // Converging quadratically, the next step would be some 1e-12 of the gradient.
            if (std::fabs(dp) + std::fabs(dq) <= 1e-6 * (1.0 + std::fabs(p) + std::fabs(q)))
                settled = true;
            // The descent is running off towards the horizon, where gradients grow without bound;
            // stopping here does not itself mark the result settled.
            if (std::fabs(p) + std::fabs(q) > FarGradient)
                break;
            // Returning the known minimum itself, not the nearby point, lets MinimaFor recognise
            // it as one it has. Minima that do not fit are passed over, so a descent near one goes
            // on.
            for (const Minimum &m : known) {
                if (m.cost <= fits && std::fabs(p - m.p) + std::fabs(q - m.q) <= JoinDistance * (1.0 + std::fabs(m.p) + std::fabs(m.q)))
                    return m;
            }
        } else {
            // The position and e stay as they were; the next step is solved from the same
            // derivatives, only shorter. From 1e-4 it takes some fifteen refusals in a row to pass
            // 1e10.
            damping *= 10.0;
            // No step however short lowers the cost: the minimum, to rounding.
            if (damping > 1e10)
                settled = true;
        }
    }
    // settled is still false where the steps ran out. The weakest curvature is that of the last
    // accepted point.
    return {p, q, e.cost, weakestOf(e), settled};
}

} // namespace

// For a start that is no node of a table, so the first evaluation is made here. The sources may
// number at most MostSources, the length of the arrays.
Minimum Refine(const Problem &problem, std::span<const double> phi, double p0, double q0)
{
    if (problem.count() == 3)
        return RefineFrom<3>(problem, phi, p0, q0, evaluate<3>(problem, phi, p0, q0));
    return RefineFrom<MostSources>(problem, phi, p0, q0, evaluate<MostSources>(problem, phi, p0, q0));
}

// Starts from a node without calling the model: the evaluation is put together from the stored
// brightnesses and slopes. start.cost must be that node's cost for this same phi, as startsFor and
// bestStart give it.
Minimum Table::refineFrom(const Problem &problem, std::span<const double> phi, const Start &start,
                          std::span<const Minimum> known, double fits) const
{
    auto from = [&]<int N>(Evaluation<N> e) {
        e.count = count_;
        const std::size_t node = std::size_t(start.node);
        // Each node has count_ values and 2 · count_ slopes, dp and dq alternating. With four
        // sources, source 2 of node 10 has its value at 42 and its slopes at 84 and 85.
        const double *values = &values_[node * std::size_t(count_)];
        const double *slopes = &slopes_[node * std::size_t(2 * count_)];
        for (int k = 0; k < e.size(); ++k) {
            e.r[k] = values[k] - phi[k];
            e.jp[k] = slopes[2 * k];
            e.jq[k] = slopes[2 * k + 1];
        }
        e.cost = start.cost;
        return RefineFrom<N>(problem, phi, start.p, start.q, e, known, fits);
    };
    return count_ == 3 ? from(Evaluation<3>{}) : from(Evaluation<MostSources>{});
}

// Tabulates the brightnesses over a grid even in angle, then boxes each cell's range of brightness
// and bins the boxes, so that startsFor reads one bin instead of the whole grid. margin widens
// each box and must be above 0, as the number of bins is found by dividing by it.
Table::Table(const Problem &problem, double margin, int threads)
{
    // Even steps in angle are uneven in gradient: the nodes crowd near the flat surface and spread
    // where it is steep, which is why reachOf measures the spacing at each node.
    gradients_.resize(Nodes);
    for (int i = 0; i < Nodes; ++i)
        gradients_[std::size_t(i)] = std::tan((FirstDegrees + StepDegrees * i) * Pi / 180.0);
    count_ = problem.count();
    // The first three brightnesses index the cells.
    if (count_ < 3 || count_ > MostSources)
        throw std::invalid_argument("search::Table: three to twelve sources");
    const std::size_t nodes = std::size_t(Nodes) * Nodes;
    // Nodes skipped below keep these zeros, which are no brightnesses: their cost means nothing,
    // and the lookups must stay off them.
    values_.assign(nodes * std::size_t(count_), 0.0);
    slopes_.assign(nodes * std::size_t(2 * count_), 0.0);
    litByAll_.resize(nodes);
    for (int j = 0; j < Nodes; ++j) {
        for (int i = 0; i < Nodes; ++i) {
            const double p = gradients_[std::size_t(i)], q = gradients_[std::size_t(j)];
            // The sign of p·ps + q·qs + 1 is that of cos i, the norms being positive. These flags
            // must be complete before litNear reads its neighbours' from several threads.
            bool lit = true;
            for (const Source &s : problem.sources)
                lit = lit && p * s.ps + q * s.qs + 1.0 > 0.0;
            litByAll_[std::size_t(j) * Nodes + std::size_t(i)] = lit;
        }
    }
    // The brightnesses of the nodes of cells with a corner lit by all: the others serve no cell.
    auto litNear = [&](int i, int j) {
        // The cells that touch a node have their corners within one step of it, so this 3 x 3
        // block, cut at the grid's border, covers them all.
        for (int b = std::max(j - 1, 0); b <= std::min(j + 1, Nodes - 1); ++b)
            for (int a = std::max(i - 1, 0); a <= std::min(i + 1, Nodes - 1); ++a)
                if (litByAll_[std::size_t(b) * Nodes + std::size_t(a)])
                    return true;
        return false;
    };
    // Each row j writes its own stretch of values_ and slopes_, so the threads need no lock.
    RunSpread(Nodes, threads, [&](int j) {
        for (int i = 0; i < Nodes; ++i) {
            if (!litNear(i, j))
                continue;
            const std::size_t node = std::size_t(j) * Nodes + std::size_t(i);
            for (int k = 0; k < count_; ++k) {
                const Slope at = BrightnessWithSlope(problem, k, gradients_[std::size_t(i)], gradients_[std::size_t(j)]);
                values_[node * std::size_t(count_) + std::size_t(k)] = at.value;
                slopes_[node * std::size_t(2 * count_) + std::size_t(2 * k)] = at.dp;
                slopes_[node * std::size_t(2 * count_) + std::size_t(2 * k + 1)] = at.dq;
            }
        }
    });

    // The cell of each source's peaks: where its brightness tops out within a
    // cell rather than at a corner (the source's own direction for cos i,
    // the half-way direction for the glossy peak).
    auto cellOf = [](double gradient) {
        // The inverse of the gradients' formula. A steep source may give a cell off the grid; that
        // does no harm, as the result is compared and not used as an index.
        return int(std::floor((std::atan(gradient) * 180.0 / Pi - FirstDegrees) / StepDegrees));
    };
    std::vector<std::vector<std::array<int, 2>>> peaks(static_cast<std::size_t>(count_));
    for (int k = 0; k < count_; ++k) {
        const Source &s = problem.sources[std::size_t(k)];
        peaks[std::size_t(k)].push_back({cellOf(s.ps), cellOf(s.qs)});
        // The half-way direction is the sum of the unit vectors to the source and to the viewer,
        // so its gradient is (ps, qs) / (1 + length). For the source (1, 0), of length 1.414, it
        // is 0.414 = tan 22.5°, half of 45°.
        peaks[std::size_t(k)].push_back({cellOf(s.ps / (1.0 + s.length)), cellOf(s.qs / (1.0 + s.length))});
    }
    // The neighbouring cells count too, since a peak close to an edge lifts the brightness on both
    // sides of it.
    auto nearPeak = [&](int k, int i, int j) {
        return std::any_of(peaks[std::size_t(k)].begin(), peaks[std::size_t(k)].end(),
                           [&](const std::array<int, 2> &at) { return std::abs(at[0] - i) <= 1 && std::abs(at[1] - j) <= 1; });
    };

    std::array<double, 3> low{HUGE_VAL, HUGE_VAL, HUGE_VAL}, high{-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    const std::size_t more = std::size_t(count_ - 3);
    // A low and a high for each source beyond the third, placed by the cell's position on the
    // grid; empty with three sources.
    more_.assign(std::size_t(Cells) * Cells * 2 * more, 0.0f);
    for (int j = 0; j + 1 < Nodes; ++j) {
        for (int i = 0; i + 1 < Nodes; ++i) {
            const std::size_t corners[4] = {std::size_t(j) * Nodes + std::size_t(i),
                                            std::size_t(j) * Nodes + std::size_t(i + 1),
                                            std::size_t(j + 1) * Nodes + std::size_t(i),
                                            std::size_t(j + 1) * Nodes + std::size_t(i + 1)};
            // The search serves pixels lit under every source, so a cell without such a corner is
            // left out of the bins.
            if (!(litByAll_[corners[0]] || litByAll_[corners[1]] || litByAll_[corners[2]] || litByAll_[corners[3]]))
                continue;
            Cell cell{int16_t(i), int16_t(j), {}, {}};
            float *moreBox = more_.data() + (std::size_t(j) * Cells + std::size_t(i)) * 2 * more;
            for (int k = 0; k < count_; ++k) {
                const Source &s = problem.sources[std::size_t(k)];
                double lo = HUGE_VAL, hi = -HUGE_VAL, unfoldedLow = HUGE_VAL, unfoldedHigh = -HUGE_VAL;
                for (int corner = 0; corner < 4; ++corner) {
                    const double v = valueAt(int(corners[corner]), k);
                    lo = std::min(lo, v);
                    hi = std::max(hi, v);
                    // The same corner order as in corners: the remainder steps along i, the
                    // quotient along j.
                    const double p = gradients_[std::size_t(i + corner % 2)], q = gradients_[std::size_t(j + corner / 2)];
                    // This is cos i over the cosine of the angle to the viewer, and it is 1 where
                    // the two angles are equal, on the fold. It is linear in p and q, so its
                    // extremes over the cell lie at the corners and the test for a crossing is
                    // exact.
                    const double t = (p * s.ps + q * s.qs + 1.0) / s.length;
                    unfoldedLow = std::min(unfoldedLow, t);
                    unfoldedHigh = std::max(unfoldedHigh, t);
                }
                // Within a cell the brightness bends away from its corners' box by a fraction of its span.
                const double widen = 0.25 * (hi - lo) + margin;
                // A peak, or the rocky fold, inside the cell: its top may be anything up to 1.
                const bool alongFold = problem.model->crest == Crest::AlongFold;
                const bool fold = alongFold && unfoldedLow <= 1.0 && unfoldedHigh >= 1.0;
                // widen was taken from the corners alone, so lifting the top to 1 does not widen
                // the bottom.
                if (fold || (!alongFold && nearPeak(k, i, j)))
                    hi = std::max(hi, 1.0);
                // The bins have three dimensions, one for each of the first three sources; further
                // boxes are tested by moreHold once a cell's first three hold.
                if (k >= 3) {
                    moreBox[2 * (k - 3)] = float(lo - widen);
                    moreBox[2 * (k - 3) + 1] = float(hi + widen);
                    continue;
                }
                // Corners from 0.40 to 0.60 with a margin of 0.02 widen by 0.05 + 0.02, giving the
                // box 0.33 to 0.67; with a peak near, its top is 1.07.
                cell.low[k] = float(lo - widen);
                cell.high[k] = float(hi + widen);
                low[k] = std::min(low[k], double(cell.low[k]));
                high[k] = std::max(high[k], double(cell.high[k]));
            }
            cells_.push_back(cell);
        }
    }
    // The floor on the span keeps binOf from dividing by zero where the boxes have no width, or
    // where no cell was kept.
    for (int k = 0; k < 3; ++k) {
        low_[k] = low[k];
        span_[k] = std::max(high[k] - low[k], 1e-9);
    }

    // The cells of every bin their box reaches: counted, then placed.
    // A bin a few times the margin wide: a margin as wide as the brightness
    // range leaves one bin, rather than every cell in every bin.
    bins_ = std::clamp(int(1.0 / (4.0 * margin)), 1, MostBins);
    // Bin b's cells lie from binStart_[b] up to binStart_[b + 1], hence the one entry more than
    // there are bins. A margin of 0.03 gives int(8.33) = 8 bins a side, MostBins permitting.
    binStart_.assign(std::size_t(bins_) * bins_ * bins_ + 1, 0);
    auto eachBin = [&](const Cell &cell, auto &&f) {
        // Boxes and pixels must go through the same binOf: as it never decreases with the value, a
        // brightness inside a box falls in a bin between those of the box's two ends.
        const int a0 = binOf(0, cell.low[0]), a1 = binOf(0, cell.high[0]);
        const int b0 = binOf(1, cell.low[1]), b1 = binOf(1, cell.high[1]);
        const int c0 = binOf(2, cell.low[2]), c1 = binOf(2, cell.high[2]);
        for (int a = a0; a <= a1; ++a)
            for (int b = b0; b <= b1; ++b)
                for (int c = c0; c <= c1; ++c)
                    f(std::size_t((a * bins_ + b) * bins_ + c));
    };
    // Counting one place ahead lets the running sum turn counts into starts: counts 2, 0, 3 are
    // stored as 0, 2, 0, 3 and become 0, 2, 2, 5.
    for (const Cell &cell : cells_)
        eachBin(cell, [&](std::size_t bin) { ++binStart_[bin + 1]; });
    std::partial_sum(binStart_.begin(), binStart_.end(), binStart_.begin());
    binCells_.resize(binStart_.back());
    // Write positions, advanced as cells are placed; a copy, since binStart_ must keep the starts.
    std::vector<uint32_t> next(binStart_.begin(), binStart_.end() - 1);
    // The bins hold copies of the cells, not indices, so a lookup reads one run of memory and
    // cells_ can go afterwards.
    for (const Cell &cell : cells_)
        eachBin(cell, [&](std::size_t bin) { binCells_[next[bin]++] = cell; });
    cells_.clear();
    cells_.shrink_to_fit();
}

// Values outside the range go to the end bins and NaN to bin 0, so the result is a valid index.
// With low 0.1, span 0.8 and 8 bins, 0.55 gives 4.5 and so bin 4.
int Table::binOf(int k, double value) const
{
    const double at = (value - low_[k]) / span_[k] * bins_;
    if (!(at > 0.0))
        return 0;
    return at >= bins_ ? bins_ - 1 : int(at);
}

// Meaningful just for nodes whose brightnesses the constructor filled: corners of the kept cells,
// or nodes lit by all.
double Table::costAt(int node, std::span<const double> phi) const
{
    double cost = 0;
    const double *values = &values_[std::size_t(node) * std::size_t(count_)];
    if (count_ == 3) {
        for (int k = 0; k < 3; ++k) {
            const double r = values[k] - phi[k];
            cost += r * r;
        }
        return cost;
    }
    for (int k = 0; k < count_; ++k) {
        const double r = values[k] - phi[k];
        cost += r * r;
    }
    return cost;
}

// Tests the brightnesses from the fourth on against the cell's boxes, without branches as in
// startsFor. Needs more than three sources to have anything to test.
bool Table::moreHold(int i, int j, std::span<const double> phi) const
{
    const std::size_t more = std::size_t(count_ - 3);
    const float *box = more_.data() + (std::size_t(j) * Cells + std::size_t(i)) * 2 * more;
    bool holds = true;
    for (std::size_t k = 0; k < more; ++k)
        holds = holds & (phi[3 + k] >= box[2 * k]) & (phi[3 + k] <= box[2 * k + 1]);
    return holds;
}

// Equal costs are ordered by node, so the choice does not hang on the order in which the cells
// were found.
bool BetterStart(const Table::Start &x, const Table::Start &y)
{
    return x.cost != y.cost ? x.cost < y.cost : x.node < y.node;
}

// Leaves the starts grouped by cluster, each group's cheapest first and the rest unsorted;
// MinimaFor relies on both. The working arrays are per thread, so rows can be searched side by
// side, and they keep their storage between pixels.
void Table::startsFor(std::span<const double> phi, std::vector<Start> &starts) const
{
    starts.clear();
    const std::size_t bin = std::size_t((binOf(0, phi[0]) * bins_ + binOf(1, phi[1])) * bins_ + binOf(2, phi[2]));
    // The cells whose box holds phi.
    thread_local std::vector<std::array<int, 2>> found;
    found.clear();
    for (uint32_t b = binStart_[bin]; b < binStart_[bin + 1]; ++b) {
        const Cell &cell = binCells_[b];
        // Without a branch per test: which ones hold is anybody's guess.
        const bool holds = (phi[0] >= cell.low[0]) & (phi[0] <= cell.high[0]) & (phi[1] >= cell.low[1])
                           & (phi[1] <= cell.high[1]) & (phi[2] >= cell.low[2]) & (phi[2] <= cell.high[2]);
        if (holds && (count_ == 3 || moreHold(cell.i, cell.j, phi)))
            found.push_back({cell.i, cell.j});
    }
    // No box holds these brightnesses, through noise or because the model cannot give them. The
    // cheapest node lit by all then serves as the one start; without such a node, starts stays
    // empty.
    if (found.empty()) {
        if (const auto best = bestStart(phi))
            starts.push_back(*best);
        return;
    }

    // Clusters of neighbouring cells, each grown from its first cell over a
    // grid that knows which cell was found where.
    thread_local std::vector<int> foundAt(std::size_t(Cells) * Cells, -1);
    thread_local std::vector<int> clusterOf, stack, order;
    // A cell is entered once in a bin, so each grid place gets one index.
    for (std::size_t f = 0; f < found.size(); ++f)
        foundAt[std::size_t(found[f][1]) * Cells + std::size_t(found[f][0])] = int(f);
    clusterOf.assign(found.size(), -1);
    order.clear();
    int clusters = 0;
    for (std::size_t first = 0; first < found.size(); ++first) {
        if (clusterOf[first] >= 0)
            continue;
        clusterOf[first] = clusters;
        stack.assign(1, int(first));
        while (!stack.empty()) {
            const int f = stack.back();
            stack.pop_back();
            order.push_back(f);
            // Diagonal neighbours join too, so cells that share even a single corner are in one
            // cluster, and a node belongs to one cluster at most.
            for (int j = std::max(found[std::size_t(f)][1] - 1, 0); j <= std::min(found[std::size_t(f)][1] + 1, Cells - 1); ++j) {
                for (int i = std::max(found[std::size_t(f)][0] - 1, 0); i <= std::min(found[std::size_t(f)][0] + 1, Cells - 1); ++i) {
                    const int g = foundAt[std::size_t(j) * Cells + std::size_t(i)];
                    if (g >= 0 && clusterOf[std::size_t(g)] < 0) {
                        // Marked when pushed, not when popped, so that no cell enters the stack
                        // twice.
                        clusterOf[std::size_t(g)] = clusters;
                        stack.push_back(g);
                    }
                }
            }
        }
        ++clusters;
    }
    // Puts back −1 at just the places written, which the next call on this thread counts on;
    // cheaper than clearing the whole grid for every pixel.
    for (const auto &cell : found)
        foundAt[std::size_t(cell[1]) * Cells + std::size_t(cell[0])] = -1;

    // Cluster by cluster (order holds each cluster's cells together), its
    // corners the best first: a cell across a fold or a peak has corners in
    // both basins. A corner shared by cells comes once.
    thread_local std::vector<uint32_t> seen(std::size_t(Nodes) * Nodes, 0);
    thread_local uint32_t stamp = 0;
    thread_local std::vector<Start> corners;
    for (std::size_t a = 0; a < order.size();) {
        const int cluster = clusterOf[std::size_t(order[a])];
        // A new stamp makes the earlier marks stale without clearing them. When the counter wraps
        // to 0, old marks could match again, so they are wiped and counting resumes at 1, 0
        // meaning unseen.
        if (++stamp == 0) {
            std::fill(seen.begin(), seen.end(), 0);
            stamp = 1;
        }
        corners.clear();
        std::size_t b = a;
        for (; b < order.size() && clusterOf[std::size_t(order[b])] == cluster; ++b) {
            const auto &cell = found[std::size_t(order[b])];
            for (int corner = 0; corner < 4; ++corner) {
                const int node = (cell[1] + corner / 2) * Nodes + cell[0] + corner % 2;
                if (seen[std::size_t(node)] == stamp)
                    continue;
                seen[std::size_t(node)] = stamp;
                const auto at = startOf(node);
                corners.push_back({at[0], at[1], costAt(node, phi), node, cluster});
            }
        }
        // The best first; the others are ranked only where it does not fit.
        std::iter_swap(corners.begin(), std::min_element(corners.begin(), corners.end(), BetterStart));
        starts.insert(starts.end(), corners.begin(), corners.end());
        a = b;
    }
}

// Roughly how far the brightnesses, taken as one vector, can move within a node spacing of the
// start, in units of the square root of a cost. Three sources each with slopes 0.3 and 0.4 and
// gaps of 0.1 move 0.07 apiece: 1.5 · √(3 · 0.0049) = 0.18.
double Table::reachOf(const Start &start) const
{
    const int i = start.node % Nodes, j = start.node / Nodes;
    // The wider of the gaps on either side; at the border, the one there is.
    auto spacing = [&](int a) {
        return std::max(a > 0 ? gradients_[std::size_t(a)] - gradients_[std::size_t(a - 1)] : 0.0,
                        a + 1 < Nodes ? gradients_[std::size_t(a + 1)] - gradients_[std::size_t(a)] : 0.0);
    };
    const double dp = spacing(i), dq = spacing(j);
    const double *slopes = &slopes_[std::size_t(start.node) * std::size_t(2 * count_)];
    double squares = 0;
    for (int k = 0; k < count_; ++k) {
        const double move = std::fabs(slopes[2 * k]) * dp + std::fabs(slopes[2 * k + 1]) * dq;
        squares += move * move;
    }
    return 1.5 * std::sqrt(squares);
}

std::array<double, 2> Table::startOf(int node) const
{
    return {gradients_[std::size_t(node % Nodes)], gradients_[std::size_t(node / Nodes)]};
}

// Scans the whole grid, so it is kept for pixels the bins do not settle. On equal costs the lower
// node stays, as in BetterStart. None where no node is lit by all.
std::optional<Table::Start> Table::bestStart(std::span<const double> phi) const
{
    int best = -1;
    double bestCost = HUGE_VAL;
    for (int node = 0; node < int(litByAll_.size()); ++node) {
        const double cost = costAt(node, phi);
        if (litByAll_[std::size_t(node)] && cost < bestCost) {
            best = node;
            bestCost = cost;
        }
    }
    if (best < 0)
        return std::nullopt;
    const auto at = startOf(best);
    return Start{at[0], at[1], bestCost, best, 0};
}

// Gives the distinct minima found, cheapest first, including those that cost more than fits: the
// caller must compare costs itself. Empty where the table has no start to offer.
std::vector<Minimum> MinimaFor(const Problem &problem, const Table &table, std::span<const double> phi,
                               double fits)
{
    thread_local std::vector<Table::Start> starts;
    table.startsFor(phi, starts);
    std::vector<Minimum> minima;
    thread_local std::vector<uint8_t> tried;
    tried.assign(starts.size(), 0);
    auto refineFrom = [&](const Table::Start &start) {
        const Minimum m = table.refineFrom(problem, phi, start, minima, fits);
        // Minima less than a thousandth of a degree apart are one, and the first found is kept.
        const bool known = std::any_of(minima.begin(), minima.end(), [&](const Minimum &other) {
            return AngleBetween(m.p, m.q, other.p, other.q) < 1e-3;
        });
        if (!known)
            minima.push_back(m);
        return m.cost <= fits;
    };
    // A cluster can span two basins, the best start's the wrong one: then
    // its next best starts in turn until one fits.
    for (std::size_t a = 0; a < starts.size();) {
        // Finds the cluster's end by its neighbours' numbers, which works because startsFor keeps
        // each cluster together.
        std::size_t end = a + 1;
        while (end < starts.size() && starts[end].cluster == starts[a].cluster)
            ++end;
        tried[a] = 1;
        if (!refineFrom(starts[a]) && end > a + 1) {
            // TriesPerCluster includes the best start, already tried, hence the − 1. Just as many
            // as will be tried are sorted.
            const std::size_t tries = std::min(end - a - 1, Table::TriesPerCluster - 1);
            const auto first = starts.begin() + std::ptrdiff_t(a + 1);
            std::partial_sort(first, first + std::ptrdiff_t(tries), starts.begin() + std::ptrdiff_t(end), BetterStart);
            for (std::size_t t = 0; t < tries; ++t) {
                // The sort is over by now and starts is not reordered again, so positions in tried
                // still match in the next pass.
                tried[a + 1 + t] = 1;
                if (refineFrom(first[std::ptrdiff_t(t)]))
                    break;
            }
        }
        a = end;
    }
    // Another basin within fits of the best: the starts near enough to one.
    for (std::size_t a = 0; a < starts.size(); ++a) {
        if (tried[a] || minima.empty())
            continue;
        // Taken afresh for each start, as the refinement before it may have found a cheaper
        // minimum.
        const double best = std::min_element(minima.begin(), minima.end(), [](const Minimum &x, const Minimum &y) {
                                return x.cost < y.cost;
                            })->cost;
        // The root of a cost is a distance between brightness vectors, so the start's distance may
        // exceed the allowed one by its reach at most. With best 0.0001, fits 0.0003 and a reach
        // of 0.08, near is 0.02 + 0.08 = 0.1 and starts costing up to 0.01 are refined.
        const double near = std::sqrt(best + fits) + table.reachOf(starts[a]);
        if (!(starts[a].cost <= near * near))
            continue;
        refineFrom(starts[a]);
    }
    // No start led to an orientation that fits: the table's best node, wherever it lies.
    if (std::none_of(minima.begin(), minima.end(), [&](const Minimum &m) { return m.cost <= fits; })) {
        // Also reached with no minima at all. The node may have been tried before; its minimum is
        // then dropped as known.
        if (const auto best = table.bestStart(phi))
            refineFrom(*best);
    }
    std::sort(minima.begin(), minima.end(), [](const Minimum &a, const Minimum &b) { return a.cost < b.cost; });
    return minima;
}

} // namespace recovery::search
