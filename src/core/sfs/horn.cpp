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
// of the domain takes no brightness, but where the domain has an occluding
// boundary. There its pixels start from the normals perpendicular to the
// view and pointing outward, the way out read off the silhouette smoothed
// (its pixels' own steps turn by 45 degrees, and the steep rim makes any
// turn a large error along it), the slope the steepest whose brightness is
// the pixel's. Under a source straight above the brightness says how steep
// a pixel is but not which way it faces, so a rim's pixel keeps that
// steepness and takes its slope along the rim from the heights; under any
// other a lit rim's pixel is solved as the rest. One in shadow, or gentle,
// holds its normal. Where the heights on the image's border are known, the border's
// pixels hold the slope along the border they give and take the other from
// the brightness: without them the oblique light leaves the solution free to
// drift in from the border. The Poisson step runs on one thread, so that a
// run gives the same heights every time: the iterations amplify the last
// bits a spread sum leaves to chance.
#include "sfs/sfs.h"

#include "heights/integrate.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace sfs {

namespace {

constexpr int LevelCount = 3;
// The iterations on each coarser level, the coarsest first; fewer within an
// occluding boundary, which the coarser levels draw too coarsely to do more
// than start the finer ones.
constexpr std::array<int, LevelCount - 1> CoarseIterations{300, 200}, CoarseIterationsOnRim{75, 50};
// The weights of integrability and of roughness against the brightness
// error, roughness fading by the factor each iteration on a level.
constexpr double Integrability = 0.2, Roughness = 1.0, RoughnessFade = 0.95;
constexpr double SteepestRim = 20.0;
// A rim's pixel no steeper (45 degrees) is no occluding boundary's: the
// brightness and the silhouette give its normal well, and it holds it.
constexpr double GentleRim = 1.0;
// The spread in pixels of the blur that smooths the silhouette's normal.
constexpr double RimSpread = 1.5;

struct Level {
    Problem problem;
    std::vector<uint8_t> ring;
    std::vector<double> rimP, rimQ; // the rim's normals; NaN off the rim
    std::vector<double> outX, outY; // the domain's outward direction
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

// The slope along the outward direction (dx, dy) whose brightness is the
// pixel's, at most SteepestRim: of two that give it the steeper, a rim's
// pixel being steep; where none gives it, the nearest. In shadow the
// gentlest that is dark: steeper ones leave the shadow's pixels beside it
// nothing to hold them.
double rimSlope(const Problem &pb, double brightness, double dx, double dy)
{
    const reflectance::ModelEntry &model = reflectance::EntryOf(pb.light.model);
    const double ps = pb.light.sourceP, qs = pb.light.sourceQ;
    const double length = std::sqrt(1.0 + ps * ps + qs * qs);
    // p = -dz/dx: falling outward, the gradient points outward.
    const auto excess = [&](double t) {
        const reflectance::BrightnessSlope s =
            model.slope(pb.light, reflectance::GradientTermsOf(t * dx, t * dy, ps, qs, length));
        return std::max(s.value, 0.0) - brightness;
    };
    constexpr int Samples = 400;
    if (brightness <= 0) {
        for (int k = 1; k <= Samples; ++k) {
            if (excess(SteepestRim * k / Samples) <= 0)
                return SteepestRim * k / Samples;
        }
        return SteepestRim;
    }
    double best = SteepestRim, bestError = std::numeric_limits<double>::infinity();
    double above = SteepestRim, aboveExcess = excess(above);
    for (int k = Samples - 1; k >= 0; --k) {
        const double t = SteepestRim * k / Samples, e = excess(t);
        if ((e <= 0) != (aboveExcess <= 0)) {
            double lo = t, hi = above, elo = e;
            for (int step = 0; step < 50; ++step) {
                const double mid = 0.5 * (lo + hi), em = excess(mid);
                if ((em <= 0) == (elo <= 0))
                    lo = mid, elo = em;
                else
                    hi = mid;
            }
            return 0.5 * (lo + hi);
        }
        if (std::fabs(e) < bestError) {
            bestError = std::fabs(e);
            best = t;
        }
        above = t;
        aboveExcess = e;
    }
    return best;
}

// The domain's outward direction at every pixel: down the gradient of the
// mask blurred by a Gaussian of RimSpread pixels, the image's border
// continued outward, so that the silhouette's normal comes out smooth where
// the pixels' own neighbours give it only in steps of 45 degrees.
void outwardDirections(const Problem &pb, std::vector<double> &dx, std::vector<double> &dy)
{
    const int radius = int(std::ceil(3 * RimSpread));
    std::vector<double> kernel(std::size_t(2 * radius + 1));
    double total = 0;
    for (int k = -radius; k <= radius; ++k)
        total += kernel[std::size_t(k + radius)] = std::exp(-0.5 * k * k / (RimSpread * RimSpread));
    for (double &w : kernel)
        w /= total;
    const auto clamped = [](int v, int n) { return std::clamp(v, 0, n - 1); };
    std::vector<double> across(pb.size()), blurred(pb.size());
    for (int r = 0; r < pb.rows; ++r) {
        for (int c = 0; c < pb.columns; ++c) {
            double sum = 0;
            for (int k = -radius; k <= radius; ++k)
                sum += kernel[std::size_t(k + radius)] * pb.inside[pb.at(clamped(c + k, pb.columns), r)];
            across[pb.at(c, r)] = sum;
        }
    }
    for (int r = 0; r < pb.rows; ++r) {
        for (int c = 0; c < pb.columns; ++c) {
            double sum = 0;
            for (int k = -radius; k <= radius; ++k)
                sum += kernel[std::size_t(k + radius)] * across[pb.at(c, clamped(r + k, pb.rows))];
            blurred[pb.at(c, r)] = sum;
        }
    }
    dx.assign(pb.size(), 0.0);
    dy.assign(pb.size(), 0.0);
    for (int r = 0; r < pb.rows; ++r) {
        for (int c = 0; c < pb.columns; ++c) {
            const std::size_t i = pb.at(c, r);
            const double gx = blurred[pb.at(clamped(c + 1, pb.columns), r)] - blurred[pb.at(clamped(c - 1, pb.columns), r)];
            const double gy = blurred[pb.at(c, clamped(r + 1, pb.rows))] - blurred[pb.at(c, clamped(r - 1, pb.rows))];
            const double length = std::sqrt(gx * gx + gy * gy);
            if (length > 0) {
                dx[i] = -gx / length;
                dy[i] = -gy / length;
            }
        }
    }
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
    std::vector<double> &outX = level.outX, &outY = level.outY;
    if (pb.knowns & KnownRim)
        outwardDirections(pb, outX, outY);
    for (int r = 0; r < pb.rows; ++r) {
        for (int c = 0; c < pb.columns; ++c) {
            const std::size_t i = pb.at(c, r);
            if (!pb.inside[i])
                continue;
            const bool border = c == 0 || r == 0 || c == pb.columns - 1 || r == pb.rows - 1;
            const bool touches = off(c - 1, r) || off(c + 1, r) || off(c, r - 1) || off(c, r + 1);
            level.ring[i] = border || touches;
            if (touches && (pb.knowns & KnownRim) && (outX[i] != 0 || outY[i] != 0)) {
                const double t = rimSlope(pb, pb.image[i], outX[i], outY[i]);
                level.rimP[i] = t * outX[i];
                level.rimQ[i] = t * outY[i];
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
        for (std::size_t i = 0; i < levels_[0].rimP.size() && !occluding_; ++i)
            occluding_ = std::hypot(levels_[0].rimP[i], levels_[0].rimQ[i]) > GentleRim;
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
            const auto &iterations = occluding_ ? CoarseIterationsOnRim : CoarseIterations;
            if (atLevel_ >= iterations[std::size_t(LevelCount - 1 - current_)] || change < problem_.tolerance) {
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
                    const std::size_t i = pb.at(k, r);
                    if (!pb.inside[i])
                        continue;
                    const std::size_t j = c.at(k / 2, r / 2);
                    if (c.inside[j]) {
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
        recovery::GradientField &field = field_;
        if (field.columns != pb.columns || field.rows != pb.rows) {
            field.columns = pb.columns;
            field.rows = pb.rows;
            field.pitch = pb.pitch;
            field.inside = pb.inside;
            field.dzdx.resize(pb.size());
            field.dzdy.resize(pb.size());
        }
        for (std::size_t i = 0; i < pb.size(); ++i) {
            field.dzdx[i] = pb.inside[i] ? -p_[i] : 0.0;
            field.dzdy[i] = pb.inside[i] ? -q_[i] : 0.0;
        }
        try {
            if (level.rectangle) {
                levelZ_ = recovery::Integrate(field, recovery::Integration::Dct, 1).heights.z;
            } else {
                if (!level.integrator)
                    level.integrator = std::make_shared<const recovery::MaskIntegrator>(pb.columns, pb.rows, pb.inside,
                                                                                       1, recovery::Solves::Many);
                levelZ_ = level.integrator->integrate(field, 1).heights.z;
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
        const bool vertical = SourceVertical(pb.light);
        std::vector<double> &slopeP = slopeP_, &slopeQ = slopeQ_;
        integrableSlopes(pb, slopeP, slopeQ);
        const double roughness = Roughness * std::pow(RoughnessFade, atLevel_);
        const double weight = Integrability + 4.0 * roughness;
        std::vector<double> &p = nextP_, &q = nextQ_;
        p.assign(pb.size(), 0.0);
        q.assign(pb.size(), 0.0);
        double change = 0;
        for (int r = 0; r < pb.rows; ++r) {
            for (int c = 0; c < pb.columns; ++c) {
                const std::size_t i = pb.at(c, r);
                if (!pb.inside[i])
                    continue;
                // A rim's pixel in shadow or gentle holds its normal; one lit and steep
                // starts from it.
                const bool rim = !std::isnan(level.rimP[i]);
                if (rim && (pb.image[i] <= 0 || std::hypot(level.rimP[i], level.rimQ[i]) <= GentleRim)) {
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
                if (rim && vertical) {
                    // The source above tells how steep the rim's pixel is, not which way it
                    // faces: the brightness's steepness, along the rim the heights' slope.
                    const double dx = level.outX[i], dy = level.outY[i];
                    const double steepness = dx * level.rimP[i] + dy * level.rimQ[i];
                    const double along = -dy * bp + dx * bq;
                    const double out = std::sqrt(std::max(steepness * steepness - along * along, 0.0));
                    np = out * dx - along * dy;
                    nq = out * dy + along * dx;
                } else if (alongP || alongQ) {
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
                } else if (!level.ring[i] || rim) {
                    // A lit rim's pixel under an oblique source as any other: there the
                    // brightness tells which way it faces too.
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
        std::swap(p_, p);
        std::swap(q_, q);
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
    bool occluding_ = false; // some rim's pixel steeper than GentleRim
    std::vector<double> p_, q_, levelZ_;
    // Reused by every iteration.
    std::vector<double> nextP_, nextQ_, slopeP_, slopeQ_;
    recovery::GradientField field_;
};

} // namespace

std::unique_ptr<Solver> MakeHorn(const Problem &problem) { return std::make_unique<Horn>(problem); }

} // namespace sfs
