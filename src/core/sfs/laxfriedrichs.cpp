// SPDX-License-Identifier: GPL-3.0-or-later
// Lax-Friedrichs sweeping for any source: the matte image equation
//   H(grad z) = phi |s| sqrt(1 + |grad z|^2) - (1 - ps z_x - qs z_y) = 0,
// its right side never taken above phi |s| / floor, so that no slope is
// steeper than the floor allows under a source above, whatever the source,
// solved by Gauss-Seidel sweeps in the four alternating orders, each pixel
// taking the Lax-Friedrichs update of its neighbours, never rising above the
// value it had, from a value above every height the known ones allow. One
// iteration is the four sweeps. The artificial viscosity is each pixel's
// own: the bound on the Hamiltonian's derivatives over its 3 x 3
// neighbourhood, so that the dark pixels beside a rim are not smoothed as
// much as the brightest.
#include "sfs/sfs.h"

#include <algorithm>
#include <array>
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
        for (std::size_t i = 0; i < n; ++i) {
            weight_[i] = std::clamp(pb.image[i], BrightnessFloor, 1.0) * sourceLength;
        }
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
        const double h = pb.pitch;
        halfInverseH_ = 1.0 / (2.0 * h);
        spreadX_ = std::fabs(light.sourceP) / (2.0 * h);
        spreadY_ = std::fabs(light.sourceQ) / (2.0 * h);
        signedP_ = sign_ * light.sourceP;
        signedQ_ = sign_ * light.sourceQ;
        absP_ = std::fabs(light.sourceP);
        absQ_ = std::fabs(light.sourceQ);
        // The Hamiltonian's derivatives near each pixel are bounded by its
        // neighbourhood's brightest weight.
        local_.assign(n, 0.0);
        inverse_.assign(n, 0.0);
        for (int r = 0; r < pb.rows; ++r) {
            for (int c = 0; c < pb.columns; ++c) {
                double most = 0;
                for (int dr = -1; dr <= 1; ++dr) {
                    for (int dc = -1; dc <= 1; ++dc) {
                        if (c + dc >= 0 && r + dr >= 0 && c + dc < pb.columns && r + dr < pb.rows)
                            most = std::max(most, weight_[pb.at(c + dc, r + dr)]);
                    }
                }
                local_[pb.at(c, r)] = most;
                inverse_[pb.at(c, r)] = 1.0 / ((2.0 * most + absP_ + absQ_) / h);
            }
        }
        neighbours_.assign(n, 0);
        const auto on = [&](int c, int r) {
            return c >= 0 && r >= 0 && c < pb.columns && r < pb.rows && pb.inside[pb.at(c, r)];
        };
        for (int r = 0; r < pb.rows; ++r) {
            for (int c = 0; c < pb.columns; ++c) {
                const std::size_t i = pb.at(c, r);
                if (!pb.inside[i] || fixed_[i])
                    continue;
                neighbours_[i] = uint8_t(Free | (on(c + 1, r) ? East : 0) | (on(c - 1, r) ? West : 0)
                                         | (on(c, r + 1) ? South : 0) | (on(c, r - 1) ? North : 0));
            }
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
            // Rows a group at a time on a wavefront, each one pixel behind the
            // row before it in the sweep: every pixel still sees its
            // neighbours as the plain order leaves them, and the rows'
            // chains of updates overlap.
            for (int first = 0; first < rows; first += Wavefront) {
                const int count = std::min(Wavefront, rows - first);
                std::array<std::size_t, Wavefront> row{};
                for (int j = 0; j < count; ++j) {
                    const int k = first + j;
                    row[std::size_t(j)] = std::size_t(downward ? k : rows - 1 - k) * std::size_t(columns);
                }
                for (int t = 0; t < columns + count - 1; ++t) {
                    for (int j = 0; j < count; ++j) {
                        const int m = t - j;
                        if (m < 0 || m >= columns)
                            continue;
                        const std::size_t i = row[std::size_t(j)] + std::size_t(rightward ? m : columns - 1 - m);
                        if (neighbours_[i] & Free)
                            change = std::max(change, update(i));
                    }
                }
            }
        }
        publish();
        return change < problem_.tolerance;
    }

private:
    enum : uint8_t { East = 1, West = 2, South = 4, North = 8 };

    double update(std::size_t i)
    {
        const uint8_t around = neighbours_[i];
        const double here = u_[i];
        const std::size_t columns = std::size_t(problem_.columns);
        double east = around & East ? u_[i + 1] : 0, west = around & West ? u_[i - 1] : 0;
        double south = around & South ? u_[i + columns] : 0, north = around & North ? u_[i - columns] : 0;
        // A neighbour off the domain stands extrapolated from the opposite
        // one, never below it.
        if (!(around & East))
            east = around & West ? std::max(2.0 * here - west, west) : here;
        if (!(around & West))
            west = around & East ? std::max(2.0 * here - east, east) : here;
        if (!(around & South))
            south = around & North ? std::max(2.0 * here - north, north) : here;
        if (!(around & North))
            north = around & South ? std::max(2.0 * here - south, south) : here;
        const double ux = (east - west) * halfInverseH_, uy = (south - north) * halfInverseH_;
        // The source's side is held to what the floor's brightness gives a
        // normal under a source above, |n| <= 1 / floor: a pixel no brighter
        // than the sine of the source's tilt has a cone of normals reaching
        // the horizon, the equation alone bounds no slope there, and the
        // largest solution, which the sweeps find, would climb to the start.
        // Below that slope the equation is unchanged.
        const double lit = std::min(1.0 - (signedP_ * ux + signedQ_ * uy), weight_[i] * (1.0 / BrightnessFloor));
        const double hamiltonian = weight_[i] * std::sqrt(1.0 + ux * ux + uy * uy) - lit;
        const double spread = local_[i] * halfInverseH_;
        const double next =
            (-hamiltonian + (spread + spreadX_) * (east + west) + (spread + spreadY_) * (south + north)) * inverse_[i];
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

    // Free marks a pixel of the domain whose height is not given.
    static constexpr uint8_t Free = 16;
    static constexpr int Wavefront = 4;
    double sign_ = 1;
    double halfInverseH_ = 0, spreadX_ = 0, spreadY_ = 0, signedP_ = 0, signedQ_ = 0;
    double absP_ = 0, absQ_ = 0;
    // local_: the brightest weight around each pixel; inverse_: the
    // reciprocal of the update's denominator there.
    std::vector<double> weight_, u_, local_, inverse_;
    std::vector<uint8_t> fixed_, neighbours_;
};

} // namespace

std::unique_ptr<Solver> MakeLaxFriedrichs(const Problem &problem) { return std::make_unique<LaxFriedrichs>(problem); }

} // namespace sfs
