// SPDX-License-Identifier: GPL-3.0-or-later
// Fast marching for the source straight above: the brightness is cos i =
// 1 / sqrt(1 + |grad z|^2), so that |grad z| = sqrt(1 / phi^2 - 1), an eikonal
// equation solved outward from the known heights in the order of their
// arrival, each pixel once, by the first-order upwind update.
#include "sfs/sfs.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>

namespace sfs {

namespace {

class FastMarching final : public Solver {
public:
    explicit FastMarching(const Problem &problem) : Solver(problem) {}

protected:
    bool iterate() override
    {
        const Problem &pb = problem_;
        const int columns = pb.columns;
        const std::size_t n = pb.size();
        const double h = pb.pitch;
        // Marched as u = sign z, always rising away from the known heights.
        const double sign = RisesFromKnown(pb) ? 1.0 : -1.0;
        std::vector<double> cost(n), u(n, std::numeric_limits<double>::infinity());
        for (std::size_t i = 0; i < n; ++i) {
            const double phi = std::clamp(pb.image[i], BrightnessFloor, 1.0);
            cost[i] = h * std::sqrt(1.0 / (phi * phi) - 1.0);
        }
        // 0 far, 1 trial, 2 accepted; fixed heights stay as given.
        std::vector<uint8_t> state(n, 0), fixed(n, 0);
        using Entry = std::pair<double, std::size_t>;
        std::priority_queue<Entry, std::vector<Entry>, std::greater<>> trial;
        for (const KnownHeight &known : pb.heights) {
            const std::size_t i = pb.at(known.column, known.row);
            u[i] = fixed[i] ? std::min(u[i], sign * known.z) : sign * known.z;
            fixed[i] = 1;
            state[i] = 1;
        }
        for (std::size_t i = 0; i < n; ++i) {
            if (fixed[i])
                trial.push({u[i], i});
        }
        const auto value = [&](int c, int r) {
            if (c < 0 || r < 0 || c >= columns || r >= pb.rows)
                return std::numeric_limits<double>::infinity();
            const std::size_t j = pb.at(c, r);
            return state[j] == 2 ? u[j] : std::numeric_limits<double>::infinity();
        };
        while (!trial.empty()) {
            const auto [arrival, i] = trial.top();
            trial.pop();
            if (state[i] == 2 || arrival > u[i])
                continue;
            state[i] = 2;
            const int c = int(i % std::size_t(columns)), r = int(i / std::size_t(columns));
            constexpr int steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
            for (const auto &step : steps) {
                const int cn = c + step[0], rn = r + step[1];
                if (cn < 0 || rn < 0 || cn >= columns || rn >= pb.rows)
                    continue;
                const std::size_t j = pb.at(cn, rn);
                if (!pb.inside[j] || state[j] == 2 || fixed[j])
                    continue;
                const double a = std::min(value(cn - 1, rn), value(cn + 1, rn));
                const double b = std::min(value(cn, rn - 1), value(cn, rn + 1));
                const double f = cost[j];
                double next;
                if (std::fabs(a - b) < f)
                    next = 0.5 * (a + b + std::sqrt(2.0 * f * f - (a - b) * (a - b)));
                else
                    next = std::min(a, b) + f;
                if (next < u[j]) {
                    u[j] = next;
                    state[j] = 1;
                    trial.push({next, j});
                }
            }
        }
        for (std::size_t i = 0; i < n; ++i)
            z_[i] = pb.inside[i] && std::isfinite(u[i]) ? sign * u[i] : 0.0;
        return true;
    }
};

} // namespace

std::unique_ptr<Solver> MakeFastMarching(const Problem &problem) { return std::make_unique<FastMarching>(problem); }

} // namespace sfs
