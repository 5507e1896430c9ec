// SPDX-License-Identifier: GPL-3.0-or-later
// An exhaustive check of photometric stereo's recovered pixels, apart from
// the search: every orientation of a grid over angle space every 0.1° each
// way (slopes from -88° to 88°) lit by all three sources, its brightnesses
// from the model's own formula at cos i and cos e. For each recovered pixel
// the orientations whose cost comes within the noise's allowance of the
// recovered one's (9 σ², as the recovery allows a second minimum) fall
// into connected regions of the grid; a region none of whose orientations
// lies within 0.5° of the recovered one is a second fit that the search
// missed, and the pixel should not have been recovered.
//   velinora_stereo_exhaustive SHAPE SIDE MODEL SIGMA [--quantize] [--seed K]
// Prints the summary, the pixels lit by all as the truth has it and those
// the brightness shows otherwise, and the count of such pixels (the first few with their
// second fits); exits 1 where there is any.
#include "reflectance/grid.h"
#include "stereo/stereo.h"
#include "surface/surface.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

using namespace recovery;
using reflectance::Lighting;

namespace {

// Tabulates the three brightnesses the model gives at each slope of a grid, then uses that table
// to question each recovered pixel. gridOf fills the table through brightnessAt and sorts the lit
// nodes into cubic bins of brightness space, after which the grid is only read. main makes the
// images, runs the recovery, and for each recovered pixel gathers the nodes of near enough
// brightness from the bins around it. A flood fill then splits those nodes into regions, and a
// region with no node near the recovered slope counts the pixel as missed. The bins must be filled
// before the pixels are spread over threads.
constexpr double StepDegrees = 0.1, FirstDegrees = -88;
// Both ends are included: 176° in steps of 0.1° is 1760 steps, so 1761 nodes each way and
// 3,101,121 in all, which fits the uint32_t node numbers.
constexpr int Side = 1761; // -88° to 88°
constexpr double Apart = 0.5;
constexpr int Bins = 50;

struct Grid {
    std::vector<double> gradient;              // tan of each slope angle
    std::vector<std::array<float, 3>> phi;      // per node, row by row
    // A byte for each node, not vector<bool>: threads write neighbouring nodes at the same time,
    // and packed bits would share a byte between them.
    std::vector<uint8_t> lit;                   // lit by all three
    // The nodes of bin b are binNodes[binStart[b]] up to, but not including, binNodes[binStart[b +
    // 1]]; binStart therefore has one entry more than there are bins.
    std::vector<uint32_t> binStart, binNodes;   // the nodes of each bin of brightness space
};

// Brightness outside 0 to 1 falls into the end bins. The result never falls as v rises, so the
// bins from binOf(v - r) to binOf(v + r) hold every value within r of v, even past the ends.
int binOf(double v) { return std::clamp(int(v * Bins), 0, Bins - 1); }

std::array<double, 3> brightnessAt(const reflectance::ModelEntry &row, const std::array<Lighting, 3> &lights, double p,
                                   double q, bool &lit)
{
    std::array<double, 3> out{};
    // True only if all three sources stand above the surface at this slope. The brightnesses are
    // worked out either way, so the caller has to look at lit before using them.
    lit = true;
    const double cosE = 1.0 / std::sqrt(1.0 + p * p + q * q);
    for (int k = 0; k < 3; ++k) {
        const Lighting &l = lights[std::size_t(k)];
        // The cosine of incidence from the slopes of surface and source. A flat spot under a
        // source at (0.5, 0) gives 1 / √1.25 ≈ 0.894; zero or less means the spot is turned away.
        const double c = (p * l.sourceP + q * l.sourceQ + 1.0) * cosE
                         / std::sqrt(1.0 + l.sourceP * l.sourceP + l.sourceQ * l.sourceQ);
        lit = lit && c > 0.0;
        // Rounding can lift the cosine just above 1 where the surface faces the source, hence the
        // cap.
        out[std::size_t(k)] = row.brightness(l, std::min(c, 1.0), cosE);
    }
    return out;
}

Grid gridOf(const reflectance::ModelEntry &row, const std::array<Lighting, 3> &lights)
{
    Grid g;
    for (int i = 0; i < Side; ++i)
        g.gradient.push_back(std::tan((FirstDegrees + StepDegrees * i) * reflectance::Pi / 180.0));
    const std::size_t nodes = std::size_t(Side) * Side;
    g.phi.resize(nodes);
    g.lit.resize(nodes);
    // Each call writes only the nodes of its own row j, so the rows need no lock.
    reflectance::RunSpread(Side, reflectance::ThreadsFor(0, std::size_t(1) << 30), [&](int j) {
        for (int i = 0; i < Side; ++i) {
            bool lit = false;
            const auto v = brightnessAt(row, lights, g.gradient[std::size_t(i)], g.gradient[std::size_t(j)], lit);
            const std::size_t n = std::size_t(j) * Side + std::size_t(i);
            g.lit[n] = lit;
            g.phi[n] = {float(v[0]), float(v[1]), float(v[2])};
        }
    });
    // A counting sort of the lit nodes by bin. Counts go one place up, so that the running sum
    // turns them into starts: counts of 2, 0 and 3 become 0, 2, 2, 5.
    g.binStart.assign(std::size_t(Bins) * Bins * Bins + 1, 0);
    // The search in main builds its bin number by the same formula; the two must change together.
    auto binOfNode = [&](std::size_t n) {
        return std::size_t((binOf(g.phi[n][0]) * Bins + binOf(g.phi[n][1])) * Bins + binOf(g.phi[n][2]));
    };
    for (std::size_t n = 0; n < nodes; ++n)
        if (g.lit[n])
            ++g.binStart[binOfNode(n) + 1];
    for (std::size_t b = 1; b < g.binStart.size(); ++b)
        g.binStart[b] += g.binStart[b - 1];
    g.binNodes.resize(g.binStart.back());
    // A moving write position for each bin, copied so that binStart itself keeps the starts.
    std::vector<uint32_t> next(g.binStart.begin(), g.binStart.end() - 1);
    for (std::size_t n = 0; n < nodes; ++n)
        if (g.lit[n])
            g.binNodes[next[binOfNode(n)]++] = uint32_t(n);
    return g;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s SHAPE SIDE MODEL SIGMA [--quantize] [--seed K]\n", argv[0]);
        return 2;
    }
    const auto shape = surface::ShapeNamed(std::string_view(argv[1]));
    const std::string modelName = argv[3];
    const auto model = std::ranges::find_if(reflectance::Models, [&](const auto &row) { return modelName == row.name; });
    if (!shape || model == reflectance::Models.end())
        return 2;
    StereoInputs in;
    in.model = model->model;
    in.noise = std::atof(argv[4]);
    // A --seed without a value after it fails the bound on a and ends in the last branch, as an
    // unknown option does.
    for (int a = 5; a < argc; ++a) {
        const std::string option = argv[a];
        if (option == "--quantize")
            in.quantize = true;
        else if (option == "--seed" && a + 1 < argc)
            in.seed = uint32_t(std::atol(argv[++a]));
        else
            return 2;
    }
    const surface::HeightField field = surface::BuiltInField(*shape, std::atoi(argv[2]), 1);
    const StereoImages images = ImageUnder(field, in);
    const Recovery r = Recover(images, in);
    std::size_t litByAll = 0;
    for (std::size_t i = 0; i < images.size(); ++i)
        litByAll += images.inside[i] && images.litByAll(i);
    // The divisor is at least 1, so a field without a pixel lit by all prints 0% and does not
    // divide by zero.
    std::printf("%s\nlit by all as the truth has it %zu (recovered %.1f%%); shadowed seen lit %zu, lit seen dark %zu\n",
                SummaryLine(r.summary).toUtf8().constData(), litByAll,
                100.0 * double(r.summary.recovered) / double(std::max<std::size_t>(litByAll, 1)),
                r.summary.shadowedSeenLit, r.summary.litSeenDark);

    const std::array<Lighting, 3> lights{LightingOf(in, 0), LightingOf(in, 1), LightingOf(in, 2)};
    const Grid grid = gridOf(*model, lights);
    const double level = in.quantize ? 1.0 / 255.0 : 0.0;
    // Rounding to steps of 1/255 adds the variance of an even spread over one step, step² / 12.
    // With σ = 0.01 and --quantize that is 0.0001 + 0.00000128, and the allowance about 0.00091.
    // The last term keeps the allowance above zero without noise.
    const double variance = in.noise * in.noise + level * level / 12.0, allowance = 9.0 * variance + 1e-16;

    std::vector<std::size_t> recovered;
    for (std::size_t i = 0; i < images.size(); ++i)
        if (r.status[i] == PixelStatus::Recovered)
            recovered.push_back(i);
    std::atomic<std::size_t> missed = 0;
    std::mutex printing;
    int printed = 0;
    const int chunks = 256;
    reflectance::RunSpread(chunks, reflectance::ThreadsFor(0, std::size_t(1) << 30), [&](int chunk) {
        // These live as long as their thread and serve one pixel after another. Stamps are not
        // cleared between pixels: mark only rises, so a stamp left by an earlier pixel cannot
        // equal the current one.
        thread_local std::vector<uint32_t> stamp(std::size_t(Side) * Side, 0), accepted, stack;
        thread_local uint32_t mark = 0;
        // Chunk 3 takes entries 3, 259, 515 and so on, which spreads neighbouring pixels of the
        // image over different chunks.
        for (std::size_t a = std::size_t(chunk); a < recovered.size(); a += chunks) {
            const std::size_t i = recovered[a];
            const std::array<double, 3> phi{images.phi[0][i], images.phi[1][i], images.phi[2][i]};
            bool lit = false;
            const auto at = brightnessAt(*model, lights, r.p[i], r.q[i], lit);
            double cost = 0;
            for (int k = 0; k < 3; ++k)
                cost += (at[std::size_t(k)] - phi[std::size_t(k)]) * (at[std::size_t(k)] - phi[std::size_t(k)]);
            // The squared distance allowed from the measured brightnesses. Its root is the radius
            // of the ball of brightness space to search; the bins below cover the cube around that
            // ball, and the test of c cuts it down to the ball.
            const double bound = cost + allowance, radius = std::sqrt(bound);
            ++mark;
            accepted.clear();
            for (int b0 = binOf(phi[0] - radius); b0 <= binOf(phi[0] + radius); ++b0)
                for (int b1 = binOf(phi[1] - radius); b1 <= binOf(phi[1] + radius); ++b1)
                    for (int b2 = binOf(phi[2] - radius); b2 <= binOf(phi[2] + radius); ++b2) {
                        const std::size_t bin = std::size_t((b0 * Bins + b1) * Bins + b2);
                        for (uint32_t e = grid.binStart[bin]; e < grid.binStart[bin + 1]; ++e) {
                            const uint32_t n = grid.binNodes[e];
                            double c = 0;
                            for (int k = 0; k < 3; ++k) {
                                const double d = double(grid.phi[n][std::size_t(k)]) - phi[std::size_t(k)];
                                c += d * d;
                            }
                            if (c <= bound) {
                                stamp[n] = mark;
                                accepted.push_back(n);
                            }
                        }
                    }
            // The connected regions, each visited once: the mark moves on past the regions.
            const uint32_t region = mark;
            // Region is the stamp of accepted nodes not yet reached. Each fill takes a new mark:
            // with region 7 the first fill stamps 8 and the second 9, and the next pixel starts at
            // 10. A node whose stamp has changed already belongs to an earlier fill.
            for (uint32_t first : accepted) {
                if (stamp[first] != region)
                    continue;
                ++mark;
                // Stamped when pushed, not when popped, so a node enters the stack once.
                stamp[first] = mark;
                stack.assign(1, first);
                bool near = false;
                double best = HUGE_VAL;
                uint32_t bestNode = first;
                while (!stack.empty()) {
                    const uint32_t n = stack.back();
                    stack.pop_back();
                    const int x = int(n % Side), y = int(n / Side);
                    const double p = grid.gradient[std::size_t(x)], q = grid.gradient[std::size_t(y)];
                    // The fill runs on after a near node is found. Stopping early would leave the
                    // rest of the region unstamped, to be taken later for a region of its own.
                    near = near || AngleBetween(p, q, r.p[i], r.q[i]) <= Apart;
                    double c = 0;
                    for (int k = 0; k < 3; ++k) {
                        const double d = double(grid.phi[n][std::size_t(k)]) - phi[std::size_t(k)];
                        c += d * d;
                    }
                    if (c < best) {
                        best = c;
                        bestNode = n;
                    }
                    // All eight neighbours connect, cut off at the edges of the grid. The node
                    // itself is in the loop too, but its stamp is no longer region.
                    for (int v = std::max(y - 1, 0); v <= std::min(y + 1, Side - 1); ++v)
                        for (int u = std::max(x - 1, 0); u <= std::min(x + 1, Side - 1); ++u) {
                            const uint32_t m = uint32_t(v * Side + u);
                            if (stamp[m] == region) {
                                stamp[m] = mark;
                                stack.push_back(m);
                            }
                        }
                }
                if (near)
                    continue;
                // Together with the break below this counts pixels, not regions: one far region is
                // enough. Threads share the atomic count, while the lock guards printed and keeps
                // each message whole.
                ++missed;
                const std::lock_guard lock(printing);
                if (printed++ < 10) {
                    const double p = grid.gradient[bestNode % Side], q = grid.gradient[bestNode / Side];
                    std::printf("pixel %d,%d recovered (%.4f, %.4f) at cost %.3g sigma^2, error %.2f deg; a second fit "
                                "(%.4f, %.4f) at %.3g sigma^2, %.2f deg away\n",
                                int(i % std::size_t(images.columns)), int(i / std::size_t(images.columns)), r.p[i], r.q[i],
                                cost / variance, r.errorDegrees[i], p, q, best / variance,
                                AngleBetween(p, q, r.p[i], r.q[i]));
                }
                break;
            }
        }
    });
    std::printf("%zu of %zu recovered pixels have a second fit more than %.1f deg away\n", missed.load(),
                recovered.size(), Apart);
    return missed ? 1 : 0;
}
