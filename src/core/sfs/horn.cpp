// SPDX-License-Identifier: GPL-3.0-or-later
// Horn's variational method: heights and gradients that minimise the
// brightness error, the gradients' departure from the heights' slopes
// (integrability) and, fading out over the iterations, their roughness.
// Each iteration moves every gradient by one linearised step of the
// brightness error toward the image, from a blend of the heights' slopes and
// its neighbours' mean, and then integrates the gradients into heights by
// least squares (a Poisson step). Works with any model through its
// brightness and that brightness's derivatives in p and q.
//
// Coarse to fine over three levels, each halving the image; the outer ring
// of the domain takes no brightness, and where the domain has an occluding
// boundary the ring holds the normals perpendicular to the view and pointing
// outward, their slope the one whose brightness comes nearest the pixel's.
// Where the heights on the image's border are known, the border's pixels
// hold the slope along the border they give and take the other from the
// brightness: without them the oblique light leaves the solution free to
// drift in from the border.
#include "sfs/sfs.h"

#include "heights/integrate.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace sfs {

namespace {

constexpr int LevelCount = 3;
// The iterations on each coarser level, the coarsest first.
constexpr std::array<int, LevelCount - 1> CoarseIterations{300, 200};
// The weights of integrability and of roughness against the brightness
// error, roughness fading by the factor each iteration on a level.
constexpr double Integrability = 0.01, Roughness = 1.0, RoughnessFade = 0.95;
constexpr double SteepestRim = 20.0;

struct Level {
    Problem problem;
    std::vector<uint8_t> ring;
    std::vector<double> rimP, rimQ; // the ring's fixed gradients; NaN where free
    // The slopes along the image's border that its known heights give; NaN where none.
    std::vector<double> borderP, borderQ;
    bool rectangle = false;
    // The masked solve's hierarchy for the level's domain, made at its first integration.
    std::shared_ptr<const recovery::MaskIntegrator> integrator;
};

Level coarser(const Level &fine)
{
    const Problem &f = fine.problem;
    Level level;
    Problem &c = level.problem;
    c.columns = (f.columns + 1) / 2;
    c.rows = (f.rows + 1) / 2;
    c.pitch = f.pitch * 2;
    c.light = f.light;
    c.knowns = f.knowns;
    c.image.assign(std::size_t(c.columns) * std::size_t(c.rows), 0.0);
    c.inside.assign(c.image.size(), 0);
    for (int r = 0; r < c.rows; ++r) {
        for (int k = 0; k < c.columns; ++k) {
            double sum = 0;
            int count = 0;
            for (int dr = 0; dr < 2; ++dr) {
                for (int dk = 0; dk < 2; ++dk) {
                    const int fc = 2 * k + dk, fr = 2 * r + dr;
                    if (fc < f.columns && fr < f.rows && f.inside[f.at(fc, fr)]) {
                        sum += f.image[f.at(fc, fr)];
                        ++count;
                    }
                }
            }
            if (count) {
                c.inside[c.at(k, r)] = 1;
                c.image[c.at(k, r)] = sum / count;
            }
        }
    }
    return level;
}

// The slope along the outward direction (dx, dy) whose brightness comes
// nearest the pixel's, at most SteepestRim.
double rimSlope(const Problem &pb, double brightness, double dx, double dy)
{
    const reflectance::ModelEntry &model = reflectance::EntryOf(pb.light.model);
    const double ps = pb.light.sourceP, qs = pb.light.sourceQ;
    const double length = std::sqrt(1.0 + ps * ps + qs * qs);
    double best = SteepestRim, bestError = std::numeric_limits<double>::infinity();
    for (int k = 1; k <= 200; ++k) {
        const double t = SteepestRim * k / 200.0;
        // p = -dz/dx: falling outward, the gradient points outward.
        const reflectance::BrightnessSlope s =
            model.slope(pb.light, reflectance::GradientTermsOf(t * dx, t * dy, ps, qs, length));
        const double error = std::fabs(std::max(s.value, 0.0) - brightness);
        if (error < bestError) {
            bestError = error;
            best = t;
        }
    }
    return best;
}

void prepare(Level &level)
{
    Problem &pb = level.problem;
    const std::size_t n = pb.size();
    level.ring.assign(n, 0);
    level.rimP.assign(n, std::numeric_limits<double>::quiet_NaN());
    level.rimQ = level.rimP;
    level.borderP = level.rimP;
    level.borderQ = level.rimP;
    level.rectangle = !HasRim(pb);
    const auto off = [&](int c, int r) {
        return c >= 0 && r >= 0 && c < pb.columns && r < pb.rows && !pb.inside[pb.at(c, r)];
    };
    for (int r = 0; r < pb.rows; ++r) {
        for (int c = 0; c < pb.columns; ++c) {
            const std::size_t i = pb.at(c, r);
            if (!pb.inside[i])
                continue;
            const bool border = c == 0 || r == 0 || c == pb.columns - 1 || r == pb.rows - 1;
            double dx = 0, dy = 0;
            for (int dr = -1; dr <= 1; ++dr) {
                for (int dc = -1; dc <= 1; ++dc) {
                    if ((dc || dr) && off(c + dc, r + dr)) {
                        const double d = std::sqrt(double(dc * dc + dr * dr));
                        dx += dc / d;
                        dy += dr / d;
                    }
                }
            }
            const bool touches = off(c - 1, r) || off(c + 1, r) || off(c, r - 1) || off(c, r + 1);
            level.ring[i] = border || touches;
            const double length = std::sqrt(dx * dx + dy * dy);
            if (touches && (pb.knowns & KnownRim) && length > 0) {
                const double t = rimSlope(pb, pb.image[i], dx / length, dy / length);
                level.rimP[i] = t * dx / length;
                level.rimQ[i] = t * dy / length;
            }
        }
    }
}

class Horn final : public Solver {
public:
    explicit Horn(const Problem &problem) : Solver(problem)
    {
        levels_.resize(LevelCount);
        levels_[0].problem = problem_;
        levels_[0].problem.truth.reset();
        for (int k = 1; k < LevelCount; ++k)
            levels_[std::size_t(k)] = coarser(levels_[std::size_t(k - 1)]);
        for (Level &level : levels_)
            prepare(level);
        knownSlopes(levels_[0]);
        current_ = LevelCount - 1;
        start(levels_[std::size_t(current_)], nullptr);
        publish();
    }

    // Along the image's border the known heights give the slope along it.
    void knownSlopes(Level &level) const
    {
        const Problem &pb = level.problem;
        std::vector<double> known(pb.size(), std::numeric_limits<double>::quiet_NaN());
        for (const KnownHeight &k : pb.heights)
            known[pb.at(k.column, k.row)] = k.z;
        const auto at = [&](int c, int r) {
            return c >= 0 && r >= 0 && c < pb.columns && r < pb.rows ? known[pb.at(c, r)]
                                                                     : std::numeric_limits<double>::quiet_NaN();
        };
        const auto slope = [&](int c, int r, int dc, int dr) {
            const double ahead = at(c + dc, r + dr), behind = at(c - dc, r - dr), here = at(c, r);
            if (!std::isnan(ahead) && !std::isnan(behind))
                return -(ahead - behind) / (2 * pb.pitch);
            if (!std::isnan(ahead) && !std::isnan(here))
                return -(ahead - here) / pb.pitch;
            if (!std::isnan(behind) && !std::isnan(here))
                return -(here - behind) / pb.pitch;
            return std::numeric_limits<double>::quiet_NaN();
        };
        for (int r = 0; r < pb.rows; ++r) {
            for (int c = 0; c < pb.columns; ++c) {
                const std::size_t i = pb.at(c, r);
                if (!pb.inside[i] || std::isnan(known[i]))
                    continue;
                if (r == 0 || r == pb.rows - 1)
                    level.borderP[i] = slope(c, r, 1, 0);
                if (c == 0 || c == pb.columns - 1)
                    level.borderQ[i] = slope(c, r, 0, 1);
            }
        }
    }

    void gradients(std::vector<double> &p, std::vector<double> &q) const override
    {
        if (current_ == 0) {
            p = p_;
            q = q_;
            return;
        }
        Solver::gradients(p, q);
    }

protected:
    bool iterate() override
    {
        Level &level = levels_[std::size_t(current_)];
        const double change = relax(level);
        ++atLevel_;
        if (current_ > 0) {
            if (atLevel_ >= CoarseIterations[std::size_t(LevelCount - 1 - current_)] || change < problem_.tolerance) {
                const Level &from = level;
                --current_;
                const std::vector<double> p = p_, q = q_;
                start(levels_[std::size_t(current_)], &from, &p, &q);
            }
            publish();
            return false;
        }
        publish();
        return change < problem_.tolerance;
    }

private:
    // The level's gradients from the coarser one's, nearest, or flat.
    void start(Level &level, const Level *from, const std::vector<double> *p = nullptr,
               const std::vector<double> *q = nullptr)
    {
        const Problem &pb = level.problem;
        p_.assign(pb.size(), 0.0);
        q_.assign(pb.size(), 0.0);
        if (from) {
            const Problem &c = from->problem;
            for (int r = 0; r < pb.rows; ++r) {
                for (int k = 0; k < pb.columns; ++k) {
                    const std::size_t i = pb.at(k, r), j = c.at(k / 2, r / 2);
                    if (pb.inside[i] && c.inside[j]) {
                        p_[i] = (*p)[j];
                        q_[i] = (*q)[j];
                    }
                }
            }
        }
        for (std::size_t i = 0; i < pb.size(); ++i) {
            if (!std::isnan(level.rimP[i])) {
                p_[i] = level.rimP[i];
                q_[i] = level.rimQ[i];
            }
        }
        atLevel_ = 0;
        integrate(level);
    }

    void integrate(Level &level)
    {
        const Problem &pb = level.problem;
        recovery::GradientField field;
        field.columns = pb.columns;
        field.rows = pb.rows;
        field.pitch = pb.pitch;
        field.inside = pb.inside;
        field.dzdx.resize(pb.size());
        field.dzdy.resize(pb.size());
        for (std::size_t i = 0; i < pb.size(); ++i) {
            field.dzdx[i] = pb.inside[i] ? -p_[i] : 0.0;
            field.dzdy[i] = pb.inside[i] ? -q_[i] : 0.0;
        }
        try {
            if (level.rectangle) {
                levelZ_ = recovery::Integrate(field, recovery::Integration::Dct).heights.z;
            } else {
                if (!level.integrator)
                    level.integrator = std::make_shared<const recovery::MaskIntegrator>(pb.columns, pb.rows, pb.inside,
                                                                                       0, recovery::Solves::Many);
                levelZ_ = level.integrator->integrate(field).heights.z;
            }
        } catch (const recovery::IntegrationError &) {
            levelZ_.assign(pb.size(), std::numeric_limits<double>::quiet_NaN());
        }
    }

    // One iteration on the level; the largest change of a gradient.
    double relax(Level &level)
    {
        const Problem &pb = level.problem;
        const reflectance::ModelEntry &model = reflectance::EntryOf(pb.light.model);
        const double ps = pb.light.sourceP, qs = pb.light.sourceQ;
        const double length = std::sqrt(1.0 + ps * ps + qs * qs);
        std::vector<double> slopeP, slopeQ;
        integrableSlopes(pb, slopeP, slopeQ);
        const double roughness = Roughness * std::pow(RoughnessFade, atLevel_);
        const double weight = Integrability + 4.0 * roughness;
        std::vector<double> p(pb.size(), 0.0), q(pb.size(), 0.0);
        double change = 0;
        for (int r = 0; r < pb.rows; ++r) {
            for (int c = 0; c < pb.columns; ++c) {
                const std::size_t i = pb.at(c, r);
                if (!pb.inside[i])
                    continue;
                if (!std::isnan(level.rimP[i])) {
                    p[i] = level.rimP[i];
                    q[i] = level.rimQ[i];
                    continue;
                }
                double meanP = 0, meanQ = 0;
                int count = 0;
                constexpr int steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
                for (const auto &step : steps) {
                    const int cn = c + step[0], rn = r + step[1];
                    if (cn >= 0 && rn >= 0 && cn < pb.columns && rn < pb.rows && pb.inside[pb.at(cn, rn)]) {
                        meanP += p_[pb.at(cn, rn)];
                        meanQ += q_[pb.at(cn, rn)];
                        ++count;
                    }
                }
                if (count) {
                    meanP /= count;
                    meanQ /= count;
                } else {
                    meanP = slopeP[i];
                    meanQ = slopeQ[i];
                }
                const double bp = (Integrability * slopeP[i] + 4.0 * roughness * meanP) / weight;
                const double bq = (Integrability * slopeQ[i] + 4.0 * roughness * meanQ) / weight;
                double np = bp, nq = bq;
                const bool alongP = !std::isnan(level.borderP[i]), alongQ = !std::isnan(level.borderQ[i]);
                if (alongP || alongQ) {
                    // The known slope along the border, the other from the brightness.
                    np = alongP ? level.borderP[i] : bp;
                    nq = alongQ ? level.borderQ[i] : bq;
                    if (!(alongP && alongQ)) {
                        const reflectance::BrightnessSlope s =
                            model.slope(pb.light, reflectance::GradientTermsOf(np, nq, ps, qs, length));
                        const double brightness = pb.image[i];
                        const double error = brightness <= 0 && s.value <= 0 ? 0.0 : brightness - s.value;
                        const double d = alongP ? s.dq : s.dp;
                        const double step = error * d / (weight + d * d);
                        (alongP ? nq : np) += step;
                    }
                } else if (!level.ring[i]) {
                    const reflectance::BrightnessSlope s =
                        model.slope(pb.light, reflectance::GradientTermsOf(bp, bq, ps, qs, length));
                    const double brightness = pb.image[i];
                    // A shadowed pixel asks only to stay in shadow.
                    const double error = brightness <= 0 && s.value <= 0 ? 0.0 : brightness - s.value;
                    const double step = error / (weight + s.dp * s.dp + s.dq * s.dq);
                    np = bp + step * s.dp;
                    nq = bq + step * s.dq;
                }
                p[i] = np;
                q[i] = nq;
                change = std::max(change, std::max(std::fabs(np - p_[i]), std::fabs(nq - q_[i])));
            }
        }
        p_ = std::move(p);
        q_ = std::move(q);
        integrate(level);
        return change;
    }

    // The gradients the heights stand for: each gradient corrected by the
    // mean misfit of the least-squares fit on its edges, each edge asking the
    // step the integration asks (the mean of the two slopes, the chord of
    // their arc where one is steep), so that gradients the heights fit
    // exactly come back unchanged.
    void integrableSlopes(const Problem &pb, std::vector<double> &slopeP, std::vector<double> &slopeQ) const
    {
        slopeP.assign(pb.size(), 0.0);
        slopeQ.assign(pb.size(), 0.0);
        const double h = pb.pitch;
        const auto on = [&](int c, int r) {
            return c >= 0 && r >= 0 && c < pb.columns && r < pb.rows && pb.inside[pb.at(c, r)];
        };
        // Along one axis: gradient g = -dz/d(axis).
        const auto corrected = [&](int c, int r, int dc, int dr, const std::vector<double> &g) {
            const std::size_t i = pb.at(c, r);
            double sum = 0;
            int count = 0;
            if (on(c + dc, r + dr)) {
                const std::size_t j = pb.at(c + dc, r + dr);
                sum += (recovery::NeighbourStep(0.5 * h, -g[i], -g[j]) - (levelZ_[j] - levelZ_[i])) / h;
                ++count;
            }
            if (on(c - dc, r - dr)) {
                const std::size_t j = pb.at(c - dc, r - dr);
                sum += (recovery::NeighbourStep(0.5 * h, -g[j], -g[i]) - (levelZ_[i] - levelZ_[j])) / h;
                ++count;
            }
            return count ? g[i] + sum / count : g[i];
        };
        for (int r = 0; r < pb.rows; ++r) {
            for (int c = 0; c < pb.columns; ++c) {
                if (!pb.inside[pb.at(c, r)])
                    continue;
                slopeP[pb.at(c, r)] = corrected(c, r, 1, 0, p_);
                slopeQ[pb.at(c, r)] = corrected(c, r, 0, 1, q_);
            }
        }
    }

    // The heights at the image's size.
    void publish()
    {
        const Problem &pb = levels_[std::size_t(current_)].problem;
        const int factor = 1 << current_;
        for (int r = 0; r < problem_.rows; ++r) {
            for (int c = 0; c < problem_.columns; ++c) {
                const std::size_t i = problem_.at(c, r);
                z_[i] = problem_.inside[i] ? levelZ_[pb.at(c / factor, r / factor)] : 0.0;
            }
        }
    }

    std::vector<Level> levels_;
    int current_ = 0, atLevel_ = 0;
    std::vector<double> p_, q_, levelZ_;
};

} // namespace

std::unique_ptr<Solver> MakeHorn(const Problem &problem) { return std::make_unique<Horn>(problem); }

} // namespace sfs
