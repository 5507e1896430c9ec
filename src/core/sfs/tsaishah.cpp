// SPDX-License-Identifier: GPL-3.0-or-later
// Tsai and Shah's linear method: the gradient taken as the backward
// differences of the heights, the image equation E - R(p, q) = 0 is linear
// in each pixel's own height once R is linearised there, and every pixel
// takes one step of a Kalman filter on it per iteration, from a flat start. The fixed
// point it reaches is not the surface on these images: it is kept to show so.
#include "sfs/sfs.h"

#include <cmath>

namespace sfs {

namespace {

class TsaiShah final : public Solver {
public:
    explicit TsaiShah(const Problem &problem) : Solver(problem), spread_(problem_.size(), 1.0) {}

protected:
    bool iterate() override
    {
        const Problem &pb = problem_;
        const reflectance::ModelEntry &model = reflectance::EntryOf(pb.light.model);
        const double ps = pb.light.sourceP, qs = pb.light.sourceQ;
        const double sourceLength = std::sqrt(1.0 + ps * ps + qs * qs);
        const double h = pb.pitch;
        const std::vector<double> before = z_;
        const auto on = [&](int c, int r) { return c >= 0 && r >= 0 && pb.inside[pb.at(c, r)]; };
        for (int r = 0; r < pb.rows; ++r) {
            for (int c = 0; c < pb.columns; ++c) {
                const std::size_t i = pb.at(c, r);
                if (!pb.inside[i])
                    continue;
                const bool west = on(c - 1, r), north = on(c, r - 1);
                const double p = west ? -(before[i] - before[pb.at(c - 1, r)]) / h : 0.0;
                const double q = north ? -(before[i] - before[pb.at(c, r - 1)]) / h : 0.0;
                const reflectance::BrightnessSlope slope =
                    model.slope(pb.light, reflectance::GradientTermsOf(p, q, ps, qs, sourceLength));
                const double brightness = slope.value > 0 ? slope.value : 0.0;
                const double f = pb.image[i] - brightness;
                // d f / d z through p = -(z - z_west) / h and q likewise.
                const double derivative = ((west ? slope.dp : 0.0) + (north ? slope.dq : 0.0)) / h;
                // The step's gain shrinks as a pixel's estimate firms up.
                const double gain = spread_[i] * derivative / (Noise + derivative * spread_[i] * derivative);
                z_[i] = before[i] - gain * f;
                spread_[i] = (1.0 - gain * derivative) * spread_[i];
            }
        }
        return false;
    }

private:
    static constexpr double Noise = 0.01;
    std::vector<double> spread_;
};

} // namespace

std::unique_ptr<Solver> MakeTsaiShah(const Problem &problem) { return std::make_unique<TsaiShah>(problem); }

} // namespace sfs
