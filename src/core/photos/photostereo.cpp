// SPDX-License-Identifier: GPL-3.0-or-later
#include "photos/photostereo.h"

#include "figures/csvwriter.h"
#include "figures/figurefile.h"
#include "reflectance/grid.h"

#include <Eigen/Dense>

#include <algorithm>
#include <atomic>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace photos {

// Finds for each pixel inside a mask the normal and albedo that best explain its brightness under
// known lights, by least squares on v = m·L, where m is the normal times the albedo. Recover
// determines which samples lie strictly between the shadow and saturation thresholds, gets the
// inverse for that subset of lights from solverOf, and has Walk::solveRow fill the results, with
// the rows spread over threads. The summary is taken once the rows are done. The other functions
// turn a finished PhotoRecovery into text, pictures and a gradient field without changing it.
const char *StatusName(PixelStatus status)
{
    switch (status) {
    case PixelStatus::Outside:
        return "outside";
    case PixelStatus::Recovered:
        return "recovered";
    case PixelStatus::TooFewLights:
        // Leaves for the return below, whose text a value named by none of the cases would get as
        // well.
        break;
    }
    return "too few lights";
}

namespace {

// The lights a pixel's samples choose, solved once: the inverse of the normal
// equations Σ L Lᵀ, where the chosen directions fix a normal.
struct Solver {
    // Row by row, entry (r, c) at 3r + c. A default Solver is all zeros and not usable, which is
    // what a subset that fixes no normal keeps.
    std::array<double, 9> inverse{};
    bool usable = false;
};

// Two matrices are summed: one of the unit directions, used only to judge whether they span space,
// and one of the directions times intensity, which is the one inverted. A dim light therefore does
// not make a good arrangement look flat. chosen(k) tells whether light k takes part.
template <typename Chosen> Solver solverOf(const std::vector<Light> &lights, Chosen chosen)
{
    Eigen::Matrix3d directions = Eigen::Matrix3d::Zero(), normal = Eigen::Matrix3d::Zero();
    int count = 0;
    for (std::size_t k = 0; k < lights.size(); ++k) {
        if (!chosen(k))
            continue;
        const Eigen::Vector3d u(lights[k].direction[0], lights[k].direction[1], lights[k].direction[2]);
        const Eigen::Vector3d l = u * lights[k].intensity;
        directions += u * u.transpose();
        normal += l * l.transpose();
        ++count;
    }
    Solver solver;
    // The normal and albedo make three unknowns, so fewer than three samples cannot fix them.
    if (count < 3)
        return solver;
    // The singular values of the directions' matrix are the roots of these.
    const Eigen::Vector3d eigenvalues =
        Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d>(directions, Eigen::EigenvaluesOnly).eigenvalues();
    // Eigenvalues come in increasing order and are the squares of the singular values, so 1e-6
    // here is a ratio of a thousandth there. Singular values of 1.5 and 0.0012 give 2.25 and
    // 1.44e-6, below the bound of 2.25e-6, so the subset is refused. Written as a negation so that
    // a NaN is refused too.
    if (!(eigenvalues[0] >= 1e-6 * eigenvalues[2]))
        return solver;
    const Eigen::Matrix3d inverse = normal.inverse();
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            solver.inverse[std::size_t(3 * r + c)] = inverse(r, c);
    }
    // One infinite or NaN entry makes the sum non-finite, so a single test covers all nine;
    // intensities of zero end here.
    solver.usable = std::isfinite(inverse.sum());
    return solver;
}

// Subsets of up to this many lights are told by a bit mask and solved once each.
constexpr int MaxTabledLights = 16;

// The loops over a row's pixels, each on plain pointers so that it vectorises.
// A sample counts where low < v < high: two selects and no branch, and a
// product by the 1 or 0 they give leaves a sum exactly as a branch would.

void markCounting(const float *__restrict b, uint32_t *__restrict bits, std::size_t w, float low, float high,
                  uint32_t bit)
{
    // Each call adds one light's bit to what earlier calls left, so bits must start at zero. A
    // pixel whose samples under lights 0 and 2 count ends at binary 101, which is 5.
    for (std::size_t c = 0; c < w; ++c) {
        const uint32_t above = b[c] > low ? bit : 0u;
        bits[c] |= b[c] < high ? above : 0u;
    }
}

// Adds one light's share to a row's sums: the right-hand side y = Σ v L, Σ v² and the number of
// samples that count. The sums must be zeroed before the first light. l is the direction times the
// intensity, as in solverOf's normal matrix.
void addSamples(const float *__restrict b, std::size_t w, double low, double high, const double *l,
                double *__restrict y0, double *__restrict y1, double *__restrict y2, double *__restrict squares,
                double *__restrict used)
{
    const double lx = l[0], ly = l[1], lz = l[2];
    for (std::size_t c = 0; c < w; ++c) {
        const double v = b[c];
        const double above = v > low ? 1.0 : 0.0;
        const double g = v < high ? above : 0.0;
        // As g is 0 or 1, gv · gv equals g · v², so the same product serves both sums.
        const double gv = g * v;
        y0[c] += gv * lx;
        y1[c] += gv * ly;
        y2[c] += gv * lz;
        squares[c] += gv * gv;
        used[c] += g;
    }
}

// Adds one light's share to Σ c (n·L) for each channel. Whether a sample counts is decided by the
// brightness b and not by the channel, so the colours are fitted over the same samples as the
// normal. Pixels without a solution have a zero normal and gather nothing.
void addColours(const float *__restrict b, const float *__restrict red, const float *__restrict green,
                const float *__restrict blue, std::size_t w, double low, double high, const double *l,
                const double *__restrict n0, const double *__restrict n1, const double *__restrict n2,
                double *__restrict sr, double *__restrict sg, double *__restrict sb)
{
    const double lx = l[0], ly = l[1], lz = l[2];
    for (std::size_t c = 0; c < w; ++c) {
        const double v = b[c];
        const double above = v > low ? 1.0 : 0.0;
        const double g = v < high ? above : 0.0;
        const double cosine = g * (n0[c] * lx + n1[c] * ly + n2[c] * lz);
        sr[c] += double(red[c]) * cosine;
        sg[c] += double(green[c]) * cosine;
        sb[c] += double(blue[c]) * cosine;
    }
}

// The samples of a row at a time, light by light along the row, so that the
// loops over pixels have no branch and vectorise; each pixel's own step (its
// subset's inverse) between them.
struct Walk {
    // References, and the pointers below lead into the set's own vectors, so a Walk may not
    // outlive the set or the mask, and neither may be resized while it is used.
    const PhotoSet &set;
    const Mask &mask;
    double shadow, saturation;
    // The same tests on the stored floats: v > shadow exactly when v > above,
    // v < saturation exactly when v < below (the nearest floats on the inside).
    float above, below;
    int count;
    // One pointer a light to the start of its photograph; those in rgb are null when the set is
    // grey.
    std::vector<const float *> brightness, rgb;
    std::vector<double> light; // 3 a light: direction times intensity

    // Must agree with markCounting and addSamples on which samples count, or the inverse would
    // belong to another subset than the sums it is applied to.
    bool counts(double v) const { return v > shadow && v < saturation; }

    // The lights whose samples count, as bits, for a row.
    void chosenOf(std::size_t begin, std::size_t w, uint32_t *bits) const
    {
        std::fill_n(bits, w, 0u);
        // One bit a light, so this holds for 32 lights at most; Recover calls it only up to
        // MaxTabledLights.
        for (int k = 0; k < count; ++k)
            markCounting(brightness[std::size_t(k)] + begin, bits, w, above, below, 1u << k);
    }

    // Working arrays for one row, kept by each thread between rows so that their memory is reused.
    struct Row {
        std::vector<double> y0, y1, y2, n0, n1, n2, rho, squares, ss, sr, sg, sb, used;
        std::vector<uint8_t> solved;
        void reset(std::size_t w)
        {
            // These are added to, so they must start at zero. The normal and rho below are only
            // sized, because solveRow writes the normal before reading it and reads rho only where
            // solved is set.
            for (std::vector<double> *v : {&y0, &y1, &y2, &squares, &ss, &sr, &sg, &sb, &used})
                v->assign(w, 0);
            for (std::vector<double> *v : {&n0, &n1, &n2, &rho})
                v->resize(w);
            solved.assign(w, 0);
        }
    };

    // Pixels begin .. begin + w - 1; solverOf(c) the subset's solver of the
    // row's pixel c inside the mask.
    template <typename SolverOf> void solveRow(std::size_t begin, std::size_t w, SolverOf solverOf, Row &row,
                                               PhotoRecovery &out) const
    {
        row.reset(w);
        // Runs over pixels outside the mask as well, since a test for the mask would bring a
        // branch into the loop; their sums are ignored later.
        for (int k = 0; k < count; ++k)
            addSamples(brightness[std::size_t(k)] + begin, w, shadow, saturation, &light[3 * std::size_t(k)],
                       row.y0.data(), row.y1.data(), row.y2.data(), row.squares.data(), row.used.data());
        for (std::size_t c = 0; c < w; ++c) {
            // Set before either continue, so that addColours finds zeros and not the previous
            // row's normal.
            row.n0[c] = row.n1[c] = row.n2[c] = 0;
            if (!mask.inside[begin + c])
                continue;
            // The reference may lead to one object that the next call overwrites, so it is good
            // for this pixel only.
            const Solver &solver = solverOf(c);
            const double *a = solver.inverse.data();
            const double y0 = row.y0[c], y1 = row.y1[c], y2 = row.y2[c];
            // m = A⁻¹ y. Take three lights evenly spread around the axis, each with z = 0.8 and
            // intensity 1, and samples of 0.4: y is (0, 0, 0.96), the matrix's last entry 3 · 0.64
            // = 1.92, and m is (0, 0, 0.5), an albedo of 0.5 facing the camera.
            const double m0 = a[0] * y0 + a[1] * y1 + a[2] * y2;
            const double m1 = a[3] * y0 + a[4] * y1 + a[5] * y2;
            const double m2 = a[6] * y0 + a[7] * y1 + a[8] * y2;
            const double rho = std::sqrt(m0 * m0 + m1 * m1 + m2 * m2);
            // A zero m has no direction to divide out. The comparison is negated so that a NaN
            // fails it as well.
            if (!solver.usable || !(rho > 0) || !std::isfinite(rho))
                continue;
            row.solved[c] = 1;
            // At the least-squares solution A m = y, so that Σ (v − m·L)² = Σ v² − m·y and Σ (n·L)² = m·y / ρ².
            const double fitted = m0 * y0 + m1 * y1 + m2 * y2;
            // From here squares holds the squared residual and no longer Σ v². The difference of
            // two nearly equal numbers can round below zero, which would spoil the square root
            // later. In the example above Σ v² = 3 · 0.16 = 0.48 and m·y = 0.5 · 0.96 = 0.48,
            // leaving 0.
            row.squares[c] = std::max(row.squares[c] - fitted, 0.0);
            // In the same example 0.48 / 0.25 = 1.92, which is Σ (n·L)² found without another pass
            // over the lights.
            row.ss[c] = fitted / (rho * rho);
            row.rho[c] = rho;
            row.n0[c] = m0 / rho;
            row.n1[c] = m1 / rho;
            row.n2[c] = m2 / rho;
        }
        // The colour albedo fits each channel to the same normal: Σ c s / Σ s², s = n·L over the samples that count.
        if (out.colour) {
            const std::size_t plane = set.size();
            // Needs the normals of the loop above, hence a second pass over the lights. With red
            // samples of 0.6 in the example, sr is 3 · 0.6 · 0.8 = 1.44, and 1.44 / 1.92 gives a
            // red albedo of 0.75.
            for (int k = 0; k < count; ++k) {
                const float *red = rgb[std::size_t(k)] + begin;
                addColours(brightness[std::size_t(k)] + begin, red, red + plane, red + 2 * plane, w, shadow, saturation,
                           &light[3 * std::size_t(k)], row.n0.data(), row.n1.data(), row.n2.data(), row.sr.data(),
                           row.sg.data(), row.sb.data());
            }
        }
        for (std::size_t c = 0; c < w; ++c) {
            const std::size_t i = begin + c;
            if (!mask.inside[i]) {
                out.lightsUsed[i] = 0;
                clear(i, PixelStatus::Outside, out);
                continue;
            }
            // Kept for unsolved pixels too, so that the output can tell how many samples counted
            // there.
            out.lightsUsed[i] = uint16_t(row.used[c]);
            if (!row.solved[c]) {
                clear(i, PixelStatus::TooFewLights, out);
                continue;
            }
            out.status[i] = PixelStatus::Recovered;
            out.normal[i] = {float(row.n0[c]), float(row.n1[c]), float(row.n2[c])};
            out.albedo[i] = float(row.rho[c]);
            // used is at least 3 here, since a usable solver needs three lights. With exactly
            // three the fit passes through the samples, so the residual is zero but for rounding
            // and says nothing of the fit's quality.
            out.residual[i] = float(std::sqrt(row.squares[c] / row.used[c]));
            if (out.colour) {
                const double ss = row.ss[c];
                out.colourAlbedo[i] = ss > 0 ? std::array<float, 3>{float(row.sr[c] / ss), float(row.sg[c] / ss),
                                                                    float(row.sb[c] / ss)}
                                             : std::array<float, 3>{};
            }
        }
    }

    // Writes every per-pixel result except lightsUsed, which solveRow sets before calling. The
    // writes are needed because out may come from an earlier call and still hold its values.
    static void clear(std::size_t i, PixelStatus status, PhotoRecovery &out)
    {
        out.status[i] = status;
        out.normal[i] = {};
        out.albedo[i] = 0;
        out.residual[i] = 0;
        if (out.colour)
            out.colourAlbedo[i] = {};
    }
};

// The values of ranks (counted from 0) among non-negative floats, whose bit
// patterns order as they do: a histogram of the top 16 bits finds each
// rank's bin, and only that bin's values are ordered.
template <std::size_t N> std::array<float, N> ranked(const std::vector<float> &values, std::array<std::size_t, N> ranks)
{
    // The sign, the exponent and the top 7 bits of the fraction. A negative value would sort after
    // the positive ones, so none may be passed.
    const auto key = [](float v) { return std::bit_cast<uint32_t>(v) >> 16; };
    // One entry more than there are bins, as each value is counted one place on; after the running
    // sum below[b] is the number of values in bins before b.
    std::vector<std::size_t> below(65537, 0);
    for (float v : values)
        ++below[key(v) + 1];
    for (std::size_t b = 1; b < below.size(); ++b)
        below[b] += below[b - 1];
    std::array<float, N> out{};
    for (std::size_t n = 0; n < N; ++n) {
        // The last bin that starts at or before the rank, which passes over empty bins. With two
        // values in bin 10 and three in bin 12, below is 2 at 11 and 12 and 5 at 13, so rank 2
        // finds 13 and gives bin 12. Each rank must be less than the number of values.
        const std::size_t bin = std::size_t(std::upper_bound(below.begin(), below.end(), ranks[n]) - below.begin()) - 1;
        std::vector<float> inBin;
        for (float v : values) {
            if (key(v) == bin)
                inBin.push_back(v);
        }
        // The rank within the bin: the overall rank less the values in earlier bins.
        const auto at = inBin.begin() + std::ptrdiff_t(ranks[n] - below[bin]);
        std::nth_element(inBin.begin(), at, inBin.end());
        out[n] = *at;
    }
    return out;
}

// Runs on one thread in pixel order, so the rounding of the sum, and with it the mean, does not
// depend on how the rows were spread.
Summary summaryOf(const PhotoRecovery &out, const Mask &mask)
{
    Summary summary;
    std::vector<float> residuals;
    residuals.reserve(out.size());
    double sum = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        summary.domain += mask.inside[i];
        if (out.status[i] == PixelStatus::Recovered) {
            residuals.push_back(out.residual[i]);
            sum += out.residual[i];
        }
    }
    const std::size_t r = residuals.size();
    summary.recovered = r;
    // Must return before the ranks are formed, since r − 1 would wrap around at zero.
    if (r == 0)
        return summary;
    summary.mean = sum / double(r);
    // The two middle ranks, equal when r is odd, and the 95th percentile as the rank ⌈0.95 r⌉
    // counted from 1. For r = 20 they are 9, 10 and 18, the last being the 19th smallest value;
    // for r = 1 all three are 0.
    const std::array<float, 3> at = ranked<3>(residuals, {(r - 1) / 2, r / 2, (95 * r + 99) / 100 - 1});
    summary.median = (double(at[0]) + double(at[1])) / 2;
    summary.p95 = at[2];
    return summary;
}

} // namespace

// Fills out in place, so a caller that passes the same object again reuses its memory. The checks
// all come before out is touched. Inputs that disagree raise std::invalid_argument and not
// PhotoError.
void Recover(const PhotoSet &set, const std::vector<Light> &lights, const Mask &mask, const StereoOptions &options,
             PhotoRecovery &out)
{
    if (lights.size() != set.photos.size() || mask.width != set.width || mask.height != set.height ||
        mask.inside.size() != set.size())
        throw std::invalid_argument("photos::Recover: lights, mask and photographs disagree");
    // The largest float at most the shadow threshold, the least at least the saturation.
    float above = float(options.shadow), below = float(options.saturation);
    // A shadow of 0.1 becomes the float 0.10000000149, which is above it; a sample of just that
    // value exceeds the threshold but would fail v > above, so above steps one float down. below
    // is stepped up for the same reason.
    if (double(above) > options.shadow)
        above = std::nextafter(above, -std::numeric_limits<float>::infinity());
    if (double(below) < options.saturation)
        below = std::nextafter(below, std::numeric_limits<float>::infinity());
    // The values go to Walk's members in the order they are declared, so a member added or moved
    // there must be matched here.
    Walk walk{set, mask, options.shadow, options.saturation, above, below, set.count(), {}, {}, {}};
    for (const Photo &photo : set.photos) {
        // The row loops run on bare pointers without bounds, so these sizes are what keeps them
        // within the arrays.
        if (photo.brightness.size() != set.size() || (set.colour && photo.rgb.size() != 3 * set.size()))
            throw std::invalid_argument("photos::Recover: a photograph's values disagree with its size");
        walk.brightness.push_back(photo.brightness.data());
        walk.rgb.push_back(set.colour ? photo.rgb.data() : nullptr);
    }
    // A direction (0.6, 0, 0.8) of intensity 2 is stored as 1.2, 0, 1.6; light k starts at 3k.
    for (const Light &light : lights) {
        for (double d : light.direction)
            walk.light.push_back(d * light.intensity);
    }
    out.columns = set.width;
    out.rows = set.height;
    out.colour = set.colour;
    const std::size_t size = set.size();
    out.normal.resize(size);
    out.albedo.resize(size);
    // Empty for a grey set, so code that reads it must look at colour first.
    out.colourAlbedo.resize(set.colour ? size : 0);
    out.residual.resize(size);
    out.lightsUsed.resize(size);
    out.status.resize(size);

    const int threads = reflectance::ThreadsFor(options.threads, size);
    const std::size_t w = std::size_t(set.width);
    if (walk.count <= MaxTabledLights) {
        // First which subsets occur, then each solved once, then the pixels.
        std::vector<uint32_t> chosen(size);
        // One flag for each possible subset, 65536 at 16 lights. Rows on different threads may
        // mark the same one, hence atomics; relaxed order is enough because a flag guards no other
        // data.
        std::vector<std::atomic<uint8_t>> occurs(std::size_t(1) << walk.count);
        reflectance::RunSpread(set.height, threads, [&](int r) {
            const std::size_t begin = std::size_t(r) * w;
            walk.chosenOf(begin, w, chosen.data() + begin);
            for (std::size_t i = begin; i < begin + w; ++i) {
                // Loaded first so that a subset already marked is not written again by each pixel
                // that has it.
                if (mask.inside[i] && !occurs[chosen[i]].load(std::memory_order_relaxed))
                    occurs[chosen[i]].store(1, std::memory_order_relaxed);
            }
        });
        // Subsets that never occur stay unusable. solveRow looks up only pixels inside the mask,
        // and those have all been marked.
        std::vector<Solver> solvers(occurs.size());
        for (std::size_t bits = 0; bits < occurs.size(); ++bits) {
            if (occurs[bits].load(std::memory_order_relaxed))
                solvers[bits] = solverOf(lights, [bits](std::size_t k) { return (bits >> k & 1) != 0; });
        }
        reflectance::RunSpread(set.height, threads, [&](int r) {
            thread_local Walk::Row row;
            const std::size_t begin = std::size_t(r) * w;
            walk.solveRow(begin, w, [&](std::size_t c) -> const Solver & { return solvers[chosen[begin + c]]; }, row,
                          out);
        });
    } else {
        // A table would double with each light, over a million entries at 20, so here each pixel
        // inside the mask has its subset solved anew into the thread's one solver.
        reflectance::RunSpread(set.height, threads, [&](int r) {
            thread_local Walk::Row row;
            thread_local Solver solver;
            const std::size_t begin = std::size_t(r) * w;
            walk.solveRow(begin, w,
                          [&](std::size_t c) -> const Solver & {
                              solver = solverOf(lights, [&](std::size_t k) {
                                  return walk.counts(walk.brightness[k][begin + c]);
                              });
                              return solver;
                          },
                          row, out);
        });
    }
    // Reads every pixel's status and residual, so it has to wait until all rows are written.
    out.summary = summaryOf(out, mask);
}

PhotoRecovery Recover(const PhotoSet &set, const std::vector<Light> &lights, const Mask &mask,
                      const StereoOptions &options)
{
    PhotoRecovery out;
    Recover(set, lights, mask, options, out);
    return out;
}

QString SummaryLine(const Summary &summary)
{
    const QString head = QStringLiteral("recovered %1 of %2 pixels; ").arg(summary.recovered).arg(summary.domain);
    // With nothing recovered summaryOf returned before computing the mean, median and percentile,
    // so no numbers are printed.
    if (summary.recovered == 0)
        return head + QStringLiteral("no residual");
    return head + QStringLiteral("residual mean %1, median %2, p95 %3")
                      .arg(QString::number(summary.mean, 'f', 4), QString::number(summary.median, 'f', 4),
                           QString::number(summary.p95, 'f', 4));
}

// One line a pixel, row by row, outside pixels included. y is the row counted downwards, whereas
// ny is positive upwards.
QByteArray ValuesCsv(const PhotoRecovery &recovery)
{
    QByteArray csv("x,y,nx,ny,nz,albedo,residual,lights_used,status\n");
    csv.reserve(qsizetype(recovery.size()) * 48);
    figures::CsvWriter out(csv);
    for (int r = 0; r < recovery.rows; ++r) {
        for (int c = 0; c < recovery.columns; ++c) {
            const std::size_t i = recovery.at(c, r);
            const PixelStatus status = recovery.status[i];
            out.number(c).text(",").number(r).text(",");
            if (status == PixelStatus::Recovered) {
                const auto &n = recovery.normal[i];
                out.number(n[0]).text(",").number(n[1]).text(",").number(n[2]).text(",");
                out.number(recovery.albedo[i]).text(",").number(recovery.residual[i]).text(",");
            } else {
                // Stands for the five fields nx to residual, each with its comma, so that the
                // columns stay in line: "4,7,,,,,,2,too few lights". Outside the mask the count of
                // lights is left empty as well.
                out.text(",,,,,");
            }
            if (status != PixelStatus::Outside)
                out.number(int(recovery.lightsUsed[i]));
            out.text(",").text(StatusName(status)).text("\n");
        }
    }
    return csv;
}

namespace {

// Four channels of 8 or 16 bits, each value v of [0, 1] at round(v · top).
class Picture {
public:
    Picture(int columns, int rows, int bits)
        : image(columns, rows, bits == 16 ? QImage::Format_RGBA64 : QImage::Format_RGBA8888),
          wide(bits == 16), top(bits == 16 ? 65535.0 : 255.0)
    {
        // Pixels that set never reaches stay transparent; set makes the others opaque.
        image.fill(Qt::transparent);
    }
    void set(int c, int r, double red, double green, double blue)
    {
        // Clamped before rounding, so an albedo of 1.3 is shown as 1 and does not wrap around.
        // Halves round up: 0.5 · 255 = 127.5 gives 128.
        const auto level = [this](double v) { return std::round(std::clamp(v, 0.0, 1.0) * top); };
        if (wide) {
            auto *px = reinterpret_cast<uint16_t *>(image.scanLine(r)) + 4 * c;
            px[0] = uint16_t(level(red));
            px[1] = uint16_t(level(green));
            px[2] = uint16_t(level(blue));
            px[3] = 65535;
        } else {
            uchar *px = image.scanLine(r) + 4 * c;
            px[0] = uchar(level(red));
            px[1] = uchar(level(green));
            px[2] = uchar(level(blue));
            px[3] = 255;
        }
    }
    QImage image;

private:
    bool wide;
    double top;
};

void checkBits(int bits)
{
    // Called before a Picture is made, since that would take any number but 16 as 8.
    if (bits != 8 && bits != 16)
        throw std::invalid_argument("photos: a picture has 8 or 16 bits a channel");
}

QString shortest(float value)
{
    std::array<char, 32> text;
    const auto end = std::to_chars(text.data(), text.data() + text.size(), value).ptr;
    return QString::fromLatin1(text.data(), end - text.data());
}

} // namespace

QImage NormalMapImage(const PhotoRecovery &recovery, int bits)
{
    checkBits(bits);
    Picture picture(recovery.columns, recovery.rows, bits);
    for (int r = 0; r < recovery.rows; ++r) {
        for (int c = 0; c < recovery.columns; ++c) {
            const std::size_t i = recovery.at(c, r);
            if (recovery.status[i] != PixelStatus::Recovered)
                continue;
            const auto &n = recovery.normal[i];
            // Takes each component from [−1, 1] to [0, 1]. A normal facing the camera, (0, 0, 1),
            // becomes 0.5, 0.5, 1, which is 128, 128, 255 at 8 bits.
            picture.set(c, r, (n[0] + 1.0) / 2, (n[1] + 1.0) / 2, (n[2] + 1.0) / 2);
        }
    }
    return picture.image;
}

// The albedo is drawn unscaled, so pictures of different objects compare directly, but values
// above 1 all show as full white.
QImage AlbedoImage(const PhotoRecovery &recovery, int bits)
{
    checkBits(bits);
    Picture picture(recovery.columns, recovery.rows, bits);
    for (int r = 0; r < recovery.rows; ++r) {
        for (int c = 0; c < recovery.columns; ++c) {
            const std::size_t i = recovery.at(c, r);
            if (recovery.status[i] != PixelStatus::Recovered)
                continue;
            if (recovery.colour) {
                const auto &a = recovery.colourAlbedo[i];
                picture.set(c, r, a[0], a[1], a[2]);
            } else {
                picture.set(c, r, recovery.albedo[i], recovery.albedo[i], recovery.albedo[i]);
            }
        }
    }
    return picture.image;
}

ResidualPicture ResidualImage(const PhotoRecovery &recovery, int bits)
{
    checkBits(bits);
    ResidualPicture out;
    // The largest residual must be known before the first pixel is drawn, so the pixels are gone
    // through twice.
    for (std::size_t i = 0; i < recovery.size(); ++i) {
        if (recovery.status[i] == PixelStatus::Recovered)
            out.scale = std::max(out.scale, double(recovery.residual[i]));
    }
    Picture picture(recovery.columns, recovery.rows, bits);
    for (int r = 0; r < recovery.rows; ++r) {
        for (int c = 0; c < recovery.columns; ++c) {
            const std::size_t i = recovery.at(c, r);
            if (recovery.status[i] != PixelStatus::Recovered)
                continue;
            // A fit without any residual leaves the scale at 0; the pixels are then black and
            // nothing is divided by zero.
            const double v = out.scale > 0 ? recovery.residual[i] / out.scale : 0;
            picture.set(c, r, v, v, v);
        }
    }
    out.image = picture.image;
    return out;
}

QByteArray NormalMapPng(const PhotoRecovery &recovery, int bits)
{
    // The sentence states the mapping used in NormalMapImage and has to be changed along with it.
    return figures::PngBytes(NormalMapImage(recovery, bits), 1,
                             QStringLiteral("Normal map from photographs: R = (nx + 1)/2, G = (ny + 1)/2, "
                                            "B = (nz + 1)/2, x right, y up, z towards the camera; transparent "
                                            "where not recovered"));
}

QByteArray AlbedoPng(const PhotoRecovery &recovery, int bits)
{
    return figures::PngBytes(AlbedoImage(recovery, bits), 1,
                             QStringLiteral("Albedo from photographs, grey %1 = 1; transparent where not recovered")
                                 .arg(bits == 16 ? 65535 : 255));
}

QByteArray ResidualPng(const PhotoRecovery &recovery, int bits)
{
    // The picture is stretched to its own largest residual, so the sentence gives the brightness
    // that full white stands for; without it the greys could not be turned back into values. The
    // scale came from a float, so the cast to float loses nothing.
    const ResidualPicture picture = ResidualImage(recovery, bits);
    return figures::PngBytes(picture.image, 1,
                             QStringLiteral("Residual RMS of the fit in brightness, grey 0 = 0, grey %1 = %2; "
                                            "transparent where not recovered")
                                 .arg(bits == 16 ? 65535 : 255)
                                 .arg(shortest(float(picture.scale))));
}

// Turns normals into slopes of depth. The mask should be the one given to Recover, so that
// resolved pixels are also inside. Pixels inside but unresolved keep zero slopes, which only
// resolved tells apart from a flat surface.
recovery::GradientField GradientsOf(const PhotoRecovery &recovery, const Mask &mask)
{
    recovery::GradientField field;
    field.columns = recovery.columns;
    field.rows = recovery.rows;
    // The image's width is the unit of length, so a pixel of a 500-column image is 0.002 wide.
    field.pitch = 1.0 / recovery.columns;
    field.dzdx.assign(recovery.size(), 0);
    field.dzdy.assign(recovery.size(), 0);
    field.inside = mask.inside;
    field.resolved.assign(recovery.size(), 0);
    for (std::size_t i = 0; i < recovery.size(); ++i) {
        const auto &n = recovery.normal[i];
        // A normal seen edge-on or facing away has no finite slope towards the camera, and nz = 0
        // would divide by zero.
        if (recovery.status[i] != PixelStatus::Recovered || !(n[2] > 0))
            continue;
        field.dzdx[i] = -double(n[0]) / n[2];
        // No minus sign here, unlike dzdx: ny points up while rows run down. The normal (0, 0.6,
        // 0.8) gives 0.75, and (0.6, 0, 0.8) gives a dzdx of −0.75.
        field.dzdy[i] = double(n[1]) / n[2];
        field.resolved[i] = 1;
    }
    return field;
}

} // namespace photos
