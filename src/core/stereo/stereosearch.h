// SPDX-License-Identifier: GPL-3.0-or-later
// The search behind photometric stereo where no closed form serves: the K
// brightnesses as smooth functions of the gradient with their derivatives, a
// table over angle space that offers a start in every basin whose
// brightnesses come near a pixel's, and the refinement from each start.
#pragma once

#include "reflectance/models.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <vector>

namespace recovery::search {

// Beyond this gradient an orientation is within a hundredth of a degree of
// the horizon: no refinement goes there, and no recovered orientation lies there.
inline constexpr double FarGradient = 1e4;

// One source as the search takes it: its light, its gradient in the map's
// frame and the length of (ps, qs, 1).
struct Source {
    reflectance::Lighting light;
    double ps = 0, qs = 0, length = 1;

    static Source of(const reflectance::Lighting &light);
};

// The brightnesses of a model under each source, as its row of the model
// table gives them with their derivatives.
struct Problem {
    const reflectance::ModelEntry *model = &reflectance::Models.front();
    std::vector<Source> sources;

    int count() const { return int(sources.size()); }
    static Problem of(const reflectance::ModelEntry &model, std::span<const reflectance::Lighting> lights);
    static Problem of(const reflectance::ModelEntry &model, std::initializer_list<reflectance::Lighting> lights)
    {
        return of(model, std::span<const reflectance::Lighting>(lights.begin(), lights.size()));
    }
};

using Slope = reflectance::BrightnessSlope;

// R_k(p, q) and its two derivatives.
Slope BrightnessWithSlope(const Problem &problem, int k, double p, double q);

// Where a refinement ended: the gradient, its cost Σ (R_k − φ_k)², the least
// eigenvalue of JᵀJ there (0 on a valley floor, where some direction leaves
// every brightness as it is) and whether it settled.
struct Minimum {
    double p = 0, q = 0, cost = 0, weakest = 0;
    bool settled = false;
};

// Levenberg-Marquardt from (p0, q0) until a step leaves only rounding.
Minimum Refine(const Problem &problem, std::span<const double> phi, double p0, double q0);

// The nodes of a grid over angle space, slope angles from −88° to 88° each
// way in steps of 2°, and for every cell between four nodes the box its
// brightnesses span, widened for the curvature within it and by margin;
// indexed by a grid over the space of the first three brightnesses, so that
// a pixel finds the few cells whose box holds its brightnesses.
class Table {
public:
    static constexpr int Nodes = 89;
    // The starts of a cluster tried, the best first, until one fits.
    static constexpr std::size_t TriesPerCluster = 6;
    static constexpr double StepDegrees = 2;
    static constexpr double FirstDegrees = -88;

    // margin: how far a pixel's brightness may lie from the model's, noise
    // and grey levels together; the nodes are spread over threads by rows.
    Table(const Problem &problem, double margin, int threads = 1);

    // A gradient to start from, and the cluster of neighbouring cells it stands for.
    struct Start {
        double p, q;
        double cost; // Σ (R_k − φ_k)² at the node
        int node;
        int cluster;
    };

    // The corners of the cells whose box holds phi, cluster by cluster of
    // neighbouring cells, each once, the best first within each and the
    // others in any order. Where no box holds phi, the best node of the
    // whole table.
    void startsFor(std::span<const double> phi, std::vector<Start> &starts) const;

    // The start at the node nearest phi of all that every source lights.
    std::optional<Start> bestStart(std::span<const double> phi) const;

    // Refine from a start, its node's brightnesses and slopes taken from the table.
    // One that comes within three thousandths of the gradient of a known
    // minimum of cost within fits ends there.
    Minimum refineFrom(const Problem &problem, std::span<const double> phi, const Start &start,
                       std::span<const Minimum> known = {}, double fits = 0) const;

    // How far the brightnesses may move from the start's node to anywhere
    // within a cell of it, by its slopes, times one and a half for the
    // curvature: a minimum of cost c that close leaves the node a cost below
    // (√c + reach)².
    double reachOf(const Start &start) const;

    // The gradient of node (i, j): tan of its two slope angles.
    double gradientOf(int i) const { return gradients_[std::size_t(i)]; }

private:
    // A cell and the box of its first three brightnesses; the others' in more_.
    struct Cell {
        int16_t i, j;
        std::array<float, 3> low, high;
    };
    static constexpr int MostBins = 40;
    static constexpr int Cells = Nodes - 1;

    int binOf(int k, double value) const;
    std::array<double, 2> startOf(int node) const;
    double costAt(int node, std::span<const double> phi) const;
    double valueAt(int node, int k) const { return values_[std::size_t(node) * std::size_t(count_) + std::size_t(k)]; }
    // Whether the boxes of the brightnesses beyond the third hold phi.
    bool moreHold(int i, int j, std::span<const double> phi) const;

    int count_ = 0; // the sources
    std::vector<double> gradients_;
    std::vector<double> values_; // per node, row by row, count_ of them
    std::vector<double> slopes_; // per node: dR_k/dp, dR_k/dq for each source
    std::vector<uint8_t> litByAll_;
    // Per cell, row by row: low and high of the brightnesses beyond the third.
    std::vector<float> more_;
    std::vector<Cell> cells_; // while the bins are made
    std::array<double, 3> low_{}, span_{};
    int bins_ = 1; // along each axis of brightness space
    // The cells of bin b, each copied for a walk through memory in order:
    // binCells_[binStart_[b] .. binStart_[b + 1]).
    std::vector<uint32_t> binStart_;
    std::vector<Cell> binCells_;
};

// Which of two starts is tried first: the lower cost.
bool BetterStart(const Table::Start &x, const Table::Start &y);

// Every distinct minimum the table's starts lead to, the best first: in each
// cluster the starts in turn, the best first, until one leads to a cost
// within fits (at most TriesPerCluster); then, for a cluster may span
// several basins, every other start that may lie within a cell of a
// minimum within fits of the best (by reachOf); where none fits, the
// table's best node as well.
std::vector<Minimum> MinimaFor(const Problem &problem, const Table &table, std::span<const double> phi,
                               double fits);

} // namespace recovery::search
