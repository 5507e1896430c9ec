// SPDX-License-Identifier: GPL-3.0-or-later
// Lax-Friedrichs sweeping for any source: the matte image equation
//   H(grad z) = phi |s| sqrt(1 + |grad z|^2) - (1 - ps z_x - qs z_y) = 0
// solved by Gauss-Seidel sweeps in the four alternating orders, each pixel
// taking the Lax-Friedrichs update of its neighbours, never rising above the
// value it had, from a value above every height the known ones allow. One
// iteration is the four sweeps.
#include "sfs/sfs.h"

#include <algorithm>
#include <cmath>

namespace sfs {

namespace {

class LaxFriedrichs final : public Solver {
public:
    explicit LaxFriedrichs(const Problem &problem) : Solver(problem)
    {
        const Problem &pb = problem_;
        const std::size_t n = pb.size();
        sign_ = RisesFromKnown(pb) ? 1.0 : -1.0;
        const reflectance::Lighting &light = pb.light;
        const double sourceLength = std::sqrt(1.0 + light.sourceP * light.sourceP + light.sourceQ * light.sourceQ);
        weight_.assign(n, 0.0);
        double brightest = 0;
        for (std::size_t i = 0; i < n; ++i) {
            weight_[i] = std::clamp(pb.image[i], BrightnessFloor, 1.0) * sourceLength;
            brightest = std::max(brightest, pb.inside[i] ? weight_[i] : 0.0);
        }
        // The Hamiltonian's derivatives are bounded by these.
        alphaX_ = brightest + std::fabs(light.sourceP);
        alphaY_ = brightest + std::fabs(light.sourceQ);
        fixed_.assign(n, 0);
        u_.assign(n, 0.0);
        double highest = -std::numeric_limits<double>::infinity();
        for (const KnownHeight &known : pb.heights) {
            const std::size_t i = pb.at(known.column, known.row);
            u_[i] = fixed_[i] ? std::min(u_[i], sign_ * known.z) : sign_ * known.z;
            fixed_[i] = 1;
            highest = std::max(highest, u_[i]);
        }
        // Steeper than the floor allows across the whole image.
        const double start = highest + 2.0 * (pb.columns + pb.rows) * pb.pitch * (1.0 / BrightnessFloor) * sourceLength;
        for (std::size_t i = 0; i < n; ++i) {
            if (pb.inside[i] && !fixed_[i])
                u_[i] = start;
        }
        publish();
    }

protected:
    bool iterate() override
    {
        double change = 0;
        const int columns = problem_.columns, rows = problem_.rows;
        for (int order = 0; order < 4; ++order) {
            const bool rightward = order == 0 || order == 3, downward = order < 2;
            for (int k = 0; k < rows; ++k) {
                const int r = downward ? k : rows - 1 - k;
                for (int m = 0; m < columns; ++m) {
                    const int c = rightward ? m : columns - 1 - m;
                    change = std::max(change, update(c, r));
                }
            }
        }
        publish();
        return change < problem_.tolerance;
    }

private:
    double update(int c, int r)
    {
        const Problem &pb = problem_;
        const std::size_t i = pb.at(c, r);
        if (!pb.inside[i] || fixed_[i])
            return 0;
        const double here = u_[i];
        const auto on = [&](int cn, int rn) {
            return cn >= 0 && rn >= 0 && cn < pb.columns && rn < pb.rows && pb.inside[pb.at(cn, rn)];
        };
        // A neighbour off the domain stands extrapolated from the opposite
        // one, never below it.
        const auto pair = [&](int dc, int dr, double &ahead, double &behind) {
            const bool hasAhead = on(c + dc, r + dr), hasBehind = on(c - dc, r - dr);
            ahead = hasAhead ? u_[pb.at(c + dc, r + dr)] : 0;
            behind = hasBehind ? u_[pb.at(c - dc, r - dr)] : 0;
            if (!hasAhead)
                ahead = hasBehind ? std::max(2.0 * here - behind, behind) : here;
            if (!hasBehind)
                behind = hasAhead ? std::max(2.0 * here - ahead, ahead) : here;
        };
        double east, west, south, north;
        pair(1, 0, east, west);
        pair(0, 1, south, north);
        const double h = pb.pitch;
        const double ux = (east - west) / (2.0 * h), uy = (south - north) / (2.0 * h);
        const reflectance::Lighting &light = pb.light;
        const double hamiltonian = weight_[i] * std::sqrt(1.0 + ux * ux + uy * uy)
                                   - (1.0 - sign_ * (light.sourceP * ux + light.sourceQ * uy));
        const double next = (-hamiltonian + alphaX_ * (east + west) / (2.0 * h) + alphaY_ * (south + north) / (2.0 * h))
                            / (alphaX_ / h + alphaY_ / h);
        if (next < here) {
            u_[i] = next;
            return here - next;
        }
        return 0;
    }

    void publish()
    {
        for (std::size_t i = 0; i < z_.size(); ++i)
            z_[i] = problem_.inside[i] ? sign_ * u_[i] : 0.0;
    }

    double sign_ = 1, alphaX_ = 1, alphaY_ = 1;
    std::vector<double> weight_, u_;
    std::vector<uint8_t> fixed_;
};

} // namespace

std::unique_ptr<Solver> MakeLaxFriedrichs(const Problem &problem) { return std::make_unique<LaxFriedrichs>(problem); }

} // namespace sfs
