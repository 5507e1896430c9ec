// SPDX-License-Identifier: GPL-3.0-or-later
#include "stereo/stereo.h"

#include "stereo/isophotes.h"
#include "stereo/stereosearch.h"
#include "reflectance/fieldvalues.h"
#include "reflectance/grid.h"
#include "reflectance/mappoint.h"

#include <Eigen/Dense>
#include <QCoreApplication>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <bit>
#include <charconv>
#include <cmath>
#include <deque>
#include <mutex>
#include <random>
#include <stdexcept>
#include <type_traits>

namespace recovery {

using namespace reflectance;

static_assert(IsophoteColours.size() == std::size_t(MostSources), "a colour for every source on the map");

Lighting LightingOf(const StereoInputs &in, int k)
{
    const SourceAngles &angles = in.sources[std::size_t(k)];
    const auto [ps, qs] = SourceInMapFrame(SlopeOfDegrees(angles.a), SlopeOfDegrees(angles.b), 1);
    return Lighting::of(in.model, ps, qs, in.s, in.n);
}

namespace {

// The rows of S: each source's unit direction (ps, qs, 1) / |(ps, qs, 1)|.
std::vector<std::array<double, 3>> DirectionsOf(const SourceList &sources)
{
    StereoInputs in;
    in.sources = sources;
    std::vector<std::array<double, 3>> s(std::size_t(sources.size()));
    for (int k = 0; k < sources.size(); ++k) {
        const Lighting light = LightingOf(in, k);
        const double length = NormOf(light.sourceP, light.sourceQ, 1.0);
        s[std::size_t(k)] = {light.sourceP / length, light.sourceQ / length, 1.0 / length};
    }
    return s;
}

// Below this ratio of the least to the largest singular value, noise of one
// grey level moves the closed form's normal by tens of degrees.
constexpr double LeastConditioning = 1e-3;

// SᵀS over the rows of S that used holds.
Eigen::Matrix3d GramOf(const std::vector<std::array<double, 3>> &s, uint32_t used)
{
    if (s.size() == 3 && used == 7) {
        Eigen::Matrix3d m;
        for (int k = 0; k < 3; ++k)
            m.row(k) << s[std::size_t(k)][0], s[std::size_t(k)][1], s[std::size_t(k)][2];
        return m.transpose() * m;
    }
    Eigen::Matrix3d gram = Eigen::Matrix3d::Zero();
    for (std::size_t k = 0; k < s.size(); ++k) {
        if (used >> k & 1u) {
            const Eigen::Vector3d d(s[k][0], s[k][1], s[k][2]);
            gram += d * d.transpose();
        }
    }
    return gram;
}

// Whether the directions tell an orientation: not in one plane, nor nearly.
bool Independent(const Eigen::Matrix3d &gram)
{
    // The squares of S's singular values, the least first.
    const Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> squares(gram, Eigen::EigenvaluesOnly);
    const Eigen::Vector3d &values = squares.eigenvalues();
    return values(0) > LeastConditioning * LeastConditioning * values(2);
}

} // namespace

QString SourcesFault::message() const
{
    switch (kind) {
    case Count:
        return QCoreApplication::translate("Stereo", "Источников %1: нужно от %2 до %3.")
            .arg(sources)
            .arg(FewestSources)
            .arg(MostSources);
    case Same:
        if (sources != FewestSources)
            return QCoreApplication::translate("Stereo", "Источники %1 и %2 светят с одного направления: нужны разные источники.")
                .arg(first)
                .arg(second);
        return QCoreApplication::translate("Stereo", "Источники %1 и %2 светят с одного направления: нужны три разных источника.")
            .arg(first)
            .arg(second);
    case Coplanar:
        break;
    }
    if (sources != FewestSources)
        return QCoreApplication::translate("Stereo", "Направления всех источников лежат в одной плоскости (или почти): "
                                                     "по их яркостям ориентацию не восстановить.");
    return QCoreApplication::translate("Stereo", "Направления трёх источников лежат в одной плоскости (или почти): "
                                                 "по трём яркостям ориентацию не восстановить.");
}

std::optional<SourcesFault> SourcesFaultOf(const SourceList &sources)
{
    const int count = sources.size();
    if (count < FewestSources || count > MostSources)
        return SourcesFault{SourcesFault::Count, 0, 0, count};
    for (int a = 0; a < count; ++a) {
        for (int b = a + 1; b < count; ++b) {
            if (SlopeOfDegrees(sources[std::size_t(a)].a) == SlopeOfDegrees(sources[std::size_t(b)].a)
                && SlopeOfDegrees(sources[std::size_t(a)].b) == SlopeOfDegrees(sources[std::size_t(b)].b))
                return SourcesFault{SourcesFault::Same, a + 1, b + 1, count};
        }
    }
    if (!Independent(GramOf(DirectionsOf(sources), (1u << count) - 1)))
        return SourcesFault{SourcesFault::Coplanar, 0, 0, count};
    return std::nullopt;
}

std::optional<QString> SourcesRefusal(const SourceList &sources)
{
    if (const auto fault = SourcesFaultOf(sources))
        return fault->message();
    return std::nullopt;
}

namespace {

// Bands of rows for the threads, handed out as threads become free: several
// for each, so that one that others' programs slow leaves little at the end.
struct Bands {
    int rows, count;

    Bands(int rows, int threads)
        : rows(std::max(rows, 0)), count(std::clamp(threads > 1 ? threads * 8 : 1, 1, std::max(rows, 1)))
    {
    }
    std::pair<int, int> operator()(int b) const { return {int(int64_t(rows) * b / count), int(int64_t(rows) * (b + 1) / count)}; }
};

// Standard normal deviates by Box-Muller from a 64-bit Mersenne twister,
// the same sequence wherever the program runs: deviates 2m and 2m + 1 come
// from the twister's outputs 2m and 2m + 1, so that a part of the sequence
// may be drawn from the twister as it stands before the part's first output.
class GaussianNoise {
public:
    // From deviate `first` on, the twister as it stands before output first - first % 2.
    GaussianNoise(const std::mt19937_64 &engine, std::size_t first) : engine_(engine)
    {
        if (first % 2 != 0)
            next();
    }

    double next()
    {
        if (spare_) {
            spare_ = false;
            return second_;
        }
        const double u1 = uniform(), u2 = uniform();
        const double radius = std::sqrt(-2.0 * std::log(u1));
        const double angle = 2.0 * Pi * u2;
        second_ = radius * std::sin(angle);
        spare_ = true;
        return radius * std::cos(angle);
    }

private:
    // Within (0, 1): 53 random bits and half a unit.
    double uniform() { return (double(engine_() >> 11) + 0.5) * 0x1p-53; }

    std::mt19937_64 engine_;
    double second_ = 0;
    bool spare_ = false;
};

} // namespace

StereoImages ImageUnder(int columns, int rows, std::span<const float> p, std::span<const float> q,
                        std::span<const uint8_t> inside, const StereoInputs &in)
{
    const std::size_t size = std::size_t(columns) * std::size_t(rows);
    if (p.size() != size || q.size() != size || inside.size() != size)
        throw std::invalid_argument("ImageUnder: the field's arrays differ from its size");
    const int threads = ThreadsFor(in.threads, size);
    const Bands bands(rows, threads);
    StereoImages images;
    images.columns = columns;
    images.rows = rows;
    const std::size_t sources = std::size_t(in.sources.size());
    std::vector<Lighting> lights(sources);
    for (std::size_t k = 0; k < sources; ++k)
        lights[k] = LightingOf(in, int(k));
    images.phi.resize(sources);
    images.lit.resize(sources);
    // The arrays side by side on the threads, a large image's pages costing
    // most in their first filling: the truth's four, then each source's
    // brightness and light.
    RunSpread(int(4 + 2 * sources), threads, [&](int a) {
        const std::size_t k = std::size_t(a - 4) / 2;
        switch (a) {
        case 0:
            images.inside.assign(inside.begin(), inside.end());
            break;
        case 1:
            images.trueP.assign(p.begin(), p.end());
            break;
        case 2:
            images.trueQ.assign(q.begin(), q.end());
            break;
        case 3:
            images.trueNormal.resize(size);
            break;
        default:
            if ((a - 4) % 2 == 0)
                images.phi[k].assign(size, 0.0);
            else
                images.lit[k].assign(size, 0);
        }
    });
    // The pixels of the domain in each band, for the noise's order.
    std::vector<std::size_t> domainBefore(std::size_t(bands.count) + 1, 0);
    RunSpread(bands.count, threads, [&](int b) {
        const auto [r0, r1] = bands(b);
        std::size_t domain = 0;
        for (std::size_t i = images.at(0, r0), end = images.at(0, r1); i < end; ++i) {
            images.trueNormal[i] = UnitNormalOf(p[i], q[i]);
            if (!inside[i])
                continue;
            ++domain;
            for (std::size_t k = 0; k < sources; ++k) {
                const surface::PixelBrightness brightness = surface::BrightnessOf(lights[k], p[i], q[i]);
                images.lit[k][i] = brightness.lit;
                images.phi[k][i] = brightness.phi;
            }
        }
        domainBefore[std::size_t(b) + 1] = domain;
    });

    if (in.noise == 0 && !in.quantize)
        return images;
    for (std::size_t b = 1; b < domainBefore.size(); ++b)
        domainBefore[b] += domainBefore[b - 1];
    const std::size_t domain = domainBefore.back();
    // A band of one source's image: with noise, its pixels of the domain take
    // the deviates from k · domain + domainBefore[b] on, from the twister as
    // one task walks it ahead in order of the parts, each part waiting for
    // its start.
    const auto apply = [&](std::size_t k, int b, GaussianNoise *noise) {
        const auto [r0, r1] = bands(b);
        double *const phi = images.phi[k].data();
        for (std::size_t i = images.at(0, r0), end = images.at(0, r1); i < end; ++i) {
            if (!inside[i])
                continue;
            double v = phi[i];
            if (noise)
                v += in.noise * noise->next();
            v = std::clamp(v, 0.0, 1.0);
            if (in.quantize)
                v = std::round(255.0 * v) / 255.0;
            phi[i] = v;
        }
    };
    const int parts = int(sources) * bands.count;
    if (in.noise == 0) {
        RunSpread(parts, threads, [&](int part) { apply(std::size_t(part / bands.count), part % bands.count, nullptr); });
        return images;
    }
    if (threads == 1) {
        // The parts follow each other in the sequence: one walk draws them all.
        GaussianNoise noise(std::mt19937_64(in.seed), 0);
        for (int part = 0; part < parts; ++part)
            apply(std::size_t(part / bands.count), part % bands.count, &noise);
        return images;
    }
    const auto firstOf = [&](int part) {
        return std::size_t(part / bands.count) * domain + domainBefore[std::size_t(part % bands.count)];
    };
    const std::size_t count = std::size_t(parts);
    std::vector<std::mt19937_64> starts(count);
    std::vector<std::atomic<int>> ready(count);
    // RunSpread hands its tasks out in their order: the walk, task 0, is
    // under way before any part waits for it, and it waits for none.
    RunSpread(parts + 1, threads, [&](int task) {
        if (task == 0) {
            std::mt19937_64 engine(in.seed);
            std::size_t at = 0;
            for (int part = 0; part < parts; ++part) {
                const std::size_t first = firstOf(part), output = first - first % 2;
                engine.discard(output - at);
                at = output;
                starts[std::size_t(part)] = engine;
                ready[std::size_t(part)].store(1, std::memory_order_release);
                ready[std::size_t(part)].notify_one();
            }
            return;
        }
        const int part = task - 1;
        ready[std::size_t(part)].wait(0, std::memory_order_acquire);
        GaussianNoise noise(starts[std::size_t(part)], firstOf(part));
        apply(std::size_t(part / bands.count), part % bands.count, &noise);
    });
    return images;
}

const char *StatusName(PixelStatus status)
{
    switch (status) {
    case PixelStatus::Recovered:
        return "recovered";
    case PixelStatus::Unlit:
        return "unlit";
    case PixelStatus::Ambiguous:
        return "ambiguous";
    case PixelStatus::NoFit:
        return "no-fit";
    case PixelStatus::Outside:
        break;
    }
    return "outside";
}

QString SummaryLine(const Summary &summary)
{
    const QString head = QStringLiteral("recovered %1 of %2 pixels (unlit %3, ambiguous %4, no fit %5)")
                             .arg(summary.recovered)
                             .arg(summary.domain)
                             .arg(summary.unlit)
                             .arg(summary.ambiguous)
                             .arg(summary.noFit);
    if (summary.recovered == 0)
        return head + QStringLiteral("; no angular error");
    auto degrees = [](double v) { return QString::number(v, 'f', 4) + u'°'; };
    return head
           + QStringLiteral("; angular error mean %1, median %2, p95 %3, max %4")
                 .arg(degrees(summary.mean), degrees(summary.median), degrees(summary.p95), degrees(summary.max));
}

namespace {

template <typename T> void appendNumber(QByteArray &out, T value)
{
    std::array<char, 32> text;
    const auto end = std::to_chars(text.data(), text.data() + text.size(), value).ptr;
    out.append(text.data(), end - text.data());
}

} // namespace

QByteArray RecoveryValuesCsv(const StereoImages &images, const Recovery &recovery)
{
    QByteArray csv("x,y,p,q,p_true,q_true,error_deg,status\n");
    csv.reserve(qsizetype(images.size()) * 64);
    for (int r = 0; r < images.rows; ++r) {
        for (int c = 0; c < images.columns; ++c) {
            const std::size_t i = images.at(c, r);
            const PixelStatus status = recovery.status[i];
            if (status == PixelStatus::Outside)
                continue;
            const bool recovered = status == PixelStatus::Recovered;
            appendNumber(csv, c);
            csv.append(',');
            appendNumber(csv, r);
            csv.append(',');
            if (recovered)
                appendNumber(csv, recovery.p[i]);
            csv.append(',');
            if (recovered)
                appendNumber(csv, recovery.q[i]);
            csv.append(',');
            appendNumber(csv, images.trueP[i]);
            csv.append(',');
            appendNumber(csv, images.trueQ[i]);
            csv.append(',');
            if (recovered)
                appendNumber(csv, recovery.errorDegrees[i]);
            csv.append(',');
            csv.append(StatusName(status));
            csv.append('\n');
        }
    }
    return csv;
}

double AngleBetween(double p1, double q1, double p2, double q2)
{
    // (p1, q1, 1) x (p2, q2, 1) against their dot product: exact at small angles.
    const double cx = q1 - q2, cy = p2 - p1, cz = p1 * q2 - q1 * p2;
    return std::atan2(std::sqrt(cx * cx + cy * cy + cz * cz), p1 * p2 + q1 * q2 + 1.0) * 180.0 / Pi;
}

std::array<double, 3> UnitNormalOf(double p, double q)
{
    const double inverse = 1.0 / NormOf(p, q, 1.0);
    return {p * inverse, q * inverse, inverse};
}

namespace {

// The angle between two unit normals, 2 asin(|a − b| / 2): exact at small
// angles, and there by the series of asin, which to x = 1/100 leaves less
// than a unit in the last place.
double AngleBetweenNormals(const std::array<double, 3> &a, const std::array<double, 3> &b)
{
    const double dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    const double x = std::sqrt(dx * dx + dy * dy + dz * dz) / 2.0;
    double half;
    if (x < 0.01) {
        const double x2 = x * x;
        half = x * (1.0 + x2 * (1.0 / 6.0 + x2 * (3.0 / 40.0 + x2 * (5.0 / 112.0 + x2 * (35.0 / 1152.0)))));
    } else {
        half = std::asin(std::min(x, 1.0));
    }
    constexpr double DegreesPerHalfRadian = 2.0 * 180.0 / Pi;
    return half * DegreesPerHalfRadian;
}

// What the noise leaves uncertain in one brightness: σ and the grey level's
// rounding, as variances, and as the widest a brightness may stray.
struct NoiseAllowance {
    double variance = 0, reach = 0;

    static NoiseAllowance of(const StereoInputs &in)
    {
        const double level = in.quantize ? 1.0 / 255.0 : 0.0;
        return {in.noise * in.noise + level * level / 12.0, 4.0 * std::fabs(in.noise) + level / 2.0};
    }
};

// The values of given ranks (counted from 0 at the smallest) among values
// each at least 0, added one by one: a double of sign 0 orders as its bits
// do, so a count by the top bits of each finds the few values every rank
// lies among, and a second look at them gives the rank's value.
class RankedValues {
public:
    // Every count back to 0.
    void reset()
    {
        below_.assign(Buckets + 1, 0);
        lowest_ = Buckets;
        highest_ = 0;
    }

    void count(double v)
    {
        const std::size_t b = bucketOf(v);
        ++below_[b + 1];
        lowest_ = std::min(lowest_, b);
        highest_ = std::max(highest_, b);
    }

    // Counts other's values too: the errors of a recovery fill a few
    // buckets, so only those between other's least and largest are added.
    void add(const RankedValues &other)
    {
        for (std::size_t b = other.lowest_; b <= other.highest_; ++b)
            below_[b + 1] += other.below_[b + 1];
        lowest_ = std::min(lowest_, other.lowest_);
        highest_ = std::max(highest_, other.highest_);
    }

    // After every value is counted: the values of these ranks. The values
    // are seen once more in parts, on threads: each(k, see) shows every
    // value of part k to see.
    template <std::size_t N, typename Each>
    std::array<double, N> ranks(const std::array<std::size_t, N> &ranks, int parts, int threads, Each &&each)
    {
        for (std::size_t b = 1; b <= Buckets; ++b)
            below_[b] += below_[b - 1];
        std::array<std::size_t, N> bucket;
        for (std::size_t r = 0; r < N; ++r)
            bucket[r] = std::size_t(std::upper_bound(below_.begin(), below_.end(), uint32_t(ranks[r])) - below_.begin()) - 1;
        std::vector<std::array<std::vector<double>, N>> seen(std::size_t(std::max(parts, 0)));
        RunSpread(parts, threads, [&](int k) {
            std::array<std::vector<double>, N> &among = seen[std::size_t(k)];
            each(k, [&](double v) {
                const std::size_t b = bucketOf(v);
                for (std::size_t r = 0; r < N; ++r) {
                    if (b == bucket[r])
                        among[r].push_back(v);
                }
            });
        });
        std::array<double, N> out;
        for (std::size_t r = 0; r < N; ++r) {
            std::vector<double> among;
            for (const auto &part : seen)
                among.insert(among.end(), part[r].begin(), part[r].end());
            const auto nth = among.begin() + std::ptrdiff_t(ranks[r] - below_[bucket[r]]);
            std::nth_element(among.begin(), nth, among.end());
            out[r] = *nth;
        }
        return out;
    }

private:
    // The exponent and the first four bits of the fraction; the sign is 0.
    static constexpr std::size_t Buckets = std::size_t(1) << 15;
    static std::size_t bucketOf(double v) { return std::size_t(std::bit_cast<uint64_t>(v) >> 48); }

    std::vector<uint32_t> below_;
    std::size_t lowest_ = Buckets, highest_ = 0; // the buckets counted in, none where lowest_ > highest_
};

search::Problem ProblemOf(const StereoInputs &in)
{
    std::vector<Lighting> lights(std::size_t(in.sources.size()));
    for (int k = 0; k < in.sources.size(); ++k)
        lights[std::size_t(k)] = LightingOf(in, k);
    return search::Problem::of(EntryOf(in.model), lights);
}

// How far a second minimum's cost may lie above the best's and still fit as
// well: the absolute term covers the rounding of exact images. Whatever the
// number of sources, two orientations that both explain the images differ
// in cost under the noise only by what each one's two degrees of freedom
// take from it.
double FittingCost(const NoiseAllowance &noise) { return 9.0 * noise.variance + 1e-16; }

// A brightness missed by a ten-thousandth, far below a grey level, fits
// whatever the noise: where a rocky fold folds the brightness within that
// of 1, the refinement settles on the fold's ridge so far from the truth.
double NoFitCostOf(const NoiseAllowance &noise, int sources)
{
    return ChiSquareBounds[std::size_t(sources - FewestSources)] * noise.variance + 1e-8;
}

double DarkLevelOf(const NoiseAllowance &noise) { return 3.0 * std::sqrt(noise.variance); }

// What the minima say of a pixel: no fit where even the best misses; a
// second minimum as good as the best within the noise, or a valley floor:
// no one orientation.
PixelStatus StatusOf(const std::vector<search::Minimum> &minima, const NoiseAllowance &noise, int sources)
{
    if (minima.empty() || !(minima.front().cost <= NoFitCostOf(noise, sources)))
        return PixelStatus::NoFit;
    if (!minima.front().settled || !(minima.front().weakest > 1e-8))
        return PixelStatus::Ambiguous;
    const double asGood = minima.front().cost + FittingCost(noise);
    const bool second = std::any_of(minima.begin() + 1, minima.end(),
                                    [&](const search::Minimum &m) { return m.cost <= asGood; });
    return second ? PixelStatus::Ambiguous : PixelStatus::Recovered;
}

// Whether every source's brightness shows the pixel lit.
bool SeenLit(const StereoImages &images, std::size_t i, double dark)
{
    if (images.phi.size() == 3)
        return images.phi[0][i] > dark && images.phi[1][i] > dark && images.phi[2][i] > dark;
    return std::all_of(images.phi.begin(), images.phi.end(), [&](const std::vector<double> &phi) { return phi[i] > dark; });
}

// The brightnesses of pixel i, as the search takes them.
struct Brightnesses {
    std::array<double, MostSources> phi; // count of them
    int count;
    operator std::span<const double>() const { return {phi.data(), std::size_t(count)}; }
};

Brightnesses BrightnessesAt(const StereoImages &images, std::size_t i)
{
    Brightnesses out;
    out.count = images.sources();
    for (int k = 0; k < out.count; ++k)
        out.phi[std::size_t(k)] = images.phi[std::size_t(k)][i];
    return out;
}

// The least squares of more than three sources: for every set of sources
// (bit k for source k), (SₗᵀSₗ)⁻¹ where its directions tell an orientation.
struct SubsetFits {
    std::vector<std::array<double, 3>> directions;
    std::vector<std::array<double, 9>> inverse;
    std::vector<uint8_t> serves;

    explicit SubsetFits(const SourceList &sources) : directions(DirectionsOf(sources))
    {
        const uint32_t sets = 1u << sources.size();
        inverse.resize(sets);
        serves.assign(sets, 0);
        for (uint32_t used = 0; used < sets; ++used) {
            if (std::popcount(used) < FewestSources)
                continue;
            const Eigen::Matrix3d gram = GramOf(directions, used);
            if (!Independent(gram))
                continue;
            const Eigen::Matrix3d inv = gram.inverse();
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    inverse[used][std::size_t(3 * r + c)] = inv(r, c);
            serves[used] = 1;
        }
    }
};

constexpr std::size_t Statuses = std::size_t(PixelStatus::NoFit) + 1;

// The figures of some rows: the count of each status, then of the pixels
// the truth calls shadowed that show lit and of those lit by all that show
// dark; the recovered pixels' errors, counted for their ranks.
struct Tally {
    std::array<std::size_t, Statuses + 2> counts{};
    RankedValues ranked;

    void reset()
    {
        counts = {};
        ranked.reset();
    }
    // A row of n pixels: their statuses, their errors (read where
    // recovered), whether the truth calls pixel c shadowed under some source,
    // and whether its brightnesses show it dark; the sum of its errors.
    template <typename TruthDark, typename SeenDark>
    double addRow(const PixelStatus *status, const double *error, std::size_t n, TruthDark &&truthDark,
                  SeenDark &&seenDark)
    {
        std::array<std::size_t, Statuses> of{};
        std::size_t shadowedSeenLit = 0, litSeenDark = 0;
        double total = 0;
        for (std::size_t c = 0; c < n; ++c) {
            const PixelStatus s = status[c];
            ++of[std::size_t(s)];
            if (s == PixelStatus::Outside)
                continue;
            const bool seen = seenDark(c, s), truth = truthDark(c);
            shadowedSeenLit += truth && !seen;
            litSeenDark += seen && !truth;
            if (s == PixelStatus::Recovered) {
                total += error[c];
                ranked.count(error[c]);
            }
        }
        for (std::size_t s = 0; s < Statuses; ++s)
            counts[s] += of[s];
        counts[Statuses] += shadowedSeenLit;
        counts[Statuses + 1] += litSeenDark;
        return total;
    }
};

// The summary's figures, gathered as the rows are recovered: a tally for
// each thread at work, taken for a band of rows and given back after it,
// and the sum of the errors of each row, so that the mean adds the rows in
// their order whatever the threads.
class Figures {
public:
    Figures(int rows, int threads) : rowTotals(std::size_t(std::max(rows, 0)), 0.0)
    {
        for (int k = 0; k < std::max(threads, 1); ++k)
            add();
    }

    // A tally to count into until it is let go.
    class Held {
    public:
        Held(Figures &figures, std::size_t k, Tally &tally) : figures_(figures), k_(k), tally_(tally) {}
        Held(const Held &) = delete;
        Held &operator=(const Held &) = delete;
        ~Held() { figures_.give(k_); }
        Tally &operator*() const { return tally_; }

    private:
        Figures &figures_;
        std::size_t k_;
        Tally &tally_;
    };

    // Cleared where it is first taken, on the thread that takes it.
    Held take()
    {
        std::size_t k;
        Tally *tally;
        bool clear;
        {
            const std::lock_guard<std::mutex> held(lock_);
            if (free_.empty())
                add();
            k = free_.back();
            free_.pop_back();
            tally = &tallies_[k];
            clear = !fresh_[k];
            fresh_[k] = 1;
        }
        if (clear)
            tally->reset();
        return Held(*this, k, *tally);
    }

    // Every figure back to 0, for a pass that counts every row again.
    void restart()
    {
        std::fill(fresh_.begin(), fresh_.end(), 0);
        std::fill(rowTotals.begin(), rowTotals.end(), 0.0);
    }

    // The summary of every row counted; rowsOf(b) the rows of band b, as they were counted.
    template <typename RowsOf>
    Summary summary(const Recovery &recovery, int bands, int threads, RowsOf &&rowsOf);

    std::vector<double> rowTotals;

private:
    void give(std::size_t k)
    {
        const std::lock_guard<std::mutex> held(lock_);
        free_.push_back(k);
    }

    void add()
    {
        free_.push_back(tallies_.size());
        tallies_.emplace_back();
        fresh_.push_back(0);
    }

    std::deque<Tally> tallies_;  // where they stay as more are added
    std::deque<uint8_t> fresh_;  // whether tally k was cleared for this pass
    std::vector<std::size_t> free_;
    std::mutex lock_;
};

template <typename RowsOf>
Summary Figures::summary(const Recovery &recovery, int bands, int threads, RowsOf &&rowsOf)
{
    Tally *all = nullptr;
    for (std::size_t k = 0; k < tallies_.size(); ++k) {
        if (!fresh_[k])
            continue;
        if (!all) {
            all = &tallies_[k];
            continue;
        }
        for (std::size_t c = 0; c < all->counts.size(); ++c)
            all->counts[c] += tallies_[k].counts[c];
        all->ranked.add(tallies_[k].ranked);
    }
    Summary sum;
    if (!all)
        return sum;
    const auto &counts = all->counts;
    double total = 0;
    for (const double rowTotal : rowTotals)
        total += rowTotal;
    sum.recovered = counts[std::size_t(PixelStatus::Recovered)];
    sum.unlit = counts[std::size_t(PixelStatus::Unlit)];
    sum.ambiguous = counts[std::size_t(PixelStatus::Ambiguous)];
    sum.noFit = counts[std::size_t(PixelStatus::NoFit)];
    sum.shadowedSeenLit = counts[Statuses];
    sum.litSeenDark = counts[Statuses + 1];
    sum.domain = sum.recovered + sum.unlit + sum.ambiguous + sum.noFit;
    if (const std::size_t n = sum.recovered) {
        sum.mean = total / double(n);
        const auto values = all->ranked.ranks<4>({n / 2 - (n % 2 ? 0 : 1), n / 2, (95 * n + 99) / 100 - 1, n - 1},
                                                 bands, threads, [&](int b, auto &&see) {
                                                     const auto [r0, r1] = rowsOf(b);
                                                     const std::size_t i0 = std::size_t(r0) * std::size_t(recovery.columns);
                                                     const std::size_t i1 = std::size_t(r1) * std::size_t(recovery.columns);
                                                     for (std::size_t i = i0; i < i1; ++i) {
                                                         if (recovery.status[i] == PixelStatus::Recovered)
                                                             see(recovery.errorDegrees[i]);
                                                     }
                                                 });
        sum.median = (values[0] + values[1]) / 2.0;
        sum.p95 = values[2];
        sum.max = values[3];
    }
    return sum;
}

// Counts row r of a recovery of these images into tally, and its errors' sum into its row total.
void TallyRow(const StereoImages &images, const Recovery &recovery, double dark, int r, Tally &tally,
              std::vector<double> &rowTotals)
{
    // With three sources a pixel seen dark is unlit; with more, a recovered one may be too.
    const bool three = images.sources() == FewestSources;
    const std::size_t i0 = images.at(0, r);
    rowTotals[std::size_t(r)] = tally.addRow(
        recovery.status.data() + i0, recovery.errorDegrees.data() + i0, std::size_t(images.columns),
        [&](std::size_t c) { return !images.litByAll(i0 + c); },
        [&](std::size_t c, PixelStatus status) {
            return status == PixelStatus::Unlit || (!three && !SeenLit(images, i0 + c, dark));
        });
}

// Copies n values, past the caches where stream holds: whole lines of
// sixteen bytes at a time stored so, the processor need not read them from
// memory first.
template <class T>
void CopyOut(T *to, const T *from, std::size_t n, bool stream)
{
    static_assert(std::is_same_v<T, double> || std::is_same_v<T, float>);
#if defined(__SSE2__)
    if (stream) {
        constexpr std::size_t Line = 16 / sizeof(T);
        for (; n > 0 && reinterpret_cast<uintptr_t>(to) % 16 != 0; --n)
            *to++ = *from++;
        for (; n >= Line; n -= Line, to += Line, from += Line) {
            if constexpr (std::is_same_v<T, double>)
                _mm_stream_pd(to, _mm_loadu_pd(from));
            else
                _mm_stream_ps(to, _mm_loadu_ps(from));
        }
    }
#endif
    std::copy_n(from, n, to);
}

// The streamed stores seen by every thread before the next look at them.
inline void StoresOutDone()
{
#if defined(__SSE2__)
    _mm_sfence();
#endif
}

// Past this many pixels a recovery's outputs, some fifty bytes each, outgrow the caches.
constexpr std::size_t StreamedPixels = std::size_t(1) << 19;

// One row's outputs, kept in the caches until they are written out.
struct RowOutputs {
    std::vector<float> p, q;
    std::vector<std::array<double, 3>> normal;
    std::vector<double> albedo, error;

    explicit RowOutputs(std::size_t columns) : p(columns), q(columns), normal(columns), albedo(columns), error(columns) {}

    // Not recovered: every value 0.
    void clear(std::size_t c)
    {
        p[c] = q[c] = 0.0f;
        normal[c] = {0.0, 0.0, 0.0};
        albedo[c] = error[c] = 0.0;
    }

    // Columns from .. to - 1 into the recovery's row that starts at pixel i0.
    void writeOut(Recovery &out, std::size_t i0, std::size_t from, std::size_t to, bool stream) const
    {
        const std::size_t n = to - from, at = i0 + from;
        CopyOut(out.p.data() + at, p.data() + from, n, stream);
        CopyOut(out.q.data() + at, q.data() + from, n, stream);
        CopyOut(out.normal[at].data(), normal[from].data(), 3 * n, stream);
        CopyOut(out.albedo.data() + at, albedo.data() + from, n, stream);
        CopyOut(out.errorDegrees.data() + at, error.data() + from, n, stream);
    }
};

} // namespace

double DarkLevel(const StereoInputs &in) { return DarkLevelOf(NoiseAllowance::of(in)); }

double NoFitCost(const StereoInputs &in)
{
    if (in.sources.size() < FewestSources || in.sources.size() > MostSources)
        throw std::invalid_argument("NoFitCost: the inputs have too few or too many sources");
    return NoFitCostOf(NoiseAllowance::of(in), in.sources.size());
}

const MethodEntry &MethodFor(Model model)
{
    const ModelEntry &row = EntryOf(model);
    const auto found = std::ranges::find_if(Methods, [&](const MethodEntry &method) { return method.serves(row); });
    return found != Methods.end() ? *found : Methods.back();
}

Recovery Recover(const StereoImages &images, const StereoInputs &in)
{
    Recovery out;
    Recover(images, in, out);
    return out;
}

void Recover(const StereoImages &images, const StereoInputs &in, Recovery &out, const rt::CancelToken *cancel)
{
    const std::size_t size = images.size();
    bool whole = size == std::size_t(images.columns) * std::size_t(images.rows) && images.trueP.size() == size
                 && images.trueQ.size() == size && images.trueNormal.size() == size;
    const int sources = in.sources.size();
    if (sources < FewestSources || sources > MostSources)
        throw std::invalid_argument("Recover: the inputs have too few or too many sources");
    whole = whole && images.sources() == sources && images.lit.size() == images.phi.size();
    for (int k = 0; whole && k < sources; ++k)
        whole = images.phi[std::size_t(k)].size() == size && images.lit[std::size_t(k)].size() == size;
    if (!whole)
        throw std::invalid_argument("Recover: the images' arrays differ from their size or their sources");
    out.summary = {};
    out.columns = images.columns;
    out.rows = images.rows;
    // Every pixel is written below, recovered or not; one not recovered has
    // every value 0, as resize gives it, so that a pixel that stays so need
    // not be written again.
    out.p.resize(size);
    out.q.resize(size);
    out.normal.resize(size);
    out.albedo.resize(size);
    out.errorDegrees.resize(size);
    out.status.resize(size);

    const NoiseAllowance noise = NoiseAllowance::of(in);
    const double dark = DarkLevelOf(noise);
    const search::Problem problem = ProblemOf(in);
    // The closed form leaves the search the pixels it cannot take.
    const bool closedForm = MethodFor(in.model).method == Method::ClosedForm;
    // S⁻¹ row by row for three sources; the least squares of every set of them for more.
    std::array<double, 9> s{};
    std::optional<SubsetFits> fits;
    if (closedForm && sources == FewestSources) {
        const std::vector<std::array<double, 3>> rows = DirectionsOf(in.sources);
        Eigen::Matrix3d directions;
        for (int k = 0; k < 3; ++k)
            directions.row(k) << rows[std::size_t(k)][0], rows[std::size_t(k)][1], rows[std::size_t(k)][2];
        const Eigen::Matrix3d inverse = directions.inverse();
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                s[std::size_t(3 * r + c)] = inverse(r, c);
    } else if (closedForm) {
        fits.emplace(in.sources);
    }
    const int threads = ThreadsFor(in.threads, size);
    const Bands bands(images.rows, threads);
    Figures figures(images.rows, threads);
    // The table is built only where a pixel needs the search.
    std::optional<search::Table> table;
    if (!closedForm)
        table.emplace(problem, noise.reach + 1e-3, threads);

    auto none = [&](std::size_t i, PixelStatus status) {
        if (out.status[i] == status)
            return;
        out.p[i] = out.q[i] = 0.0f;
        out.normal[i] = {0.0, 0.0, 0.0};
        out.albedo[i] = out.errorDegrees[i] = 0.0;
        out.status[i] = status;
    };
    auto place = [&](std::size_t i, double p, double q, const std::array<double, 3> &normal, double albedo) {
        out.albedo[i] = albedo;
        out.p[i] = float(p);
        out.q[i] = float(q);
        out.normal[i] = normal;
        out.status[i] = PixelStatus::Recovered;
    };
    // After a row's orientations, in a loop of its own that the processor runs through faster.
    auto measureRow = [&](int r) {
        for (int c = 0; c < images.columns; ++c) {
            const std::size_t i = images.at(c, r);
            if (out.status[i] == PixelStatus::Recovered)
                out.errorDegrees[i] = AngleBetweenNormals(out.normal[i], images.trueNormal[i]);
        }
    };
    auto search = [&](std::size_t i) {
        const Brightnesses phi = BrightnessesAt(images, i);
        const std::vector<search::Minimum> minima = search::MinimaFor(problem, *table, phi, FittingCost(noise));
        if (const PixelStatus status = StatusOf(minima, noise, sources); status != PixelStatus::Recovered) {
            none(i, status);
            return;
        }
        const search::Minimum &best = minima.front();
        place(i, best.p, best.q, UnitNormalOf(best.p, best.q), 0.0);
    };
    // The first three images, as the closed form of three sources reads them.
    const double *phi0 = images.phi[0].data(), *phi1 = images.phi[1].data(), *phi2 = images.phi[2].data();
    auto seenLit = [&](std::size_t i) {
        return sources == FewestSources ? phi0[i] > dark && phi1[i] > dark && phi2[i] > dark : SeenLit(images, i, dark);
    };
    // A matte pixel with a brightness at 1 may be clipped: the search decides
    // it in a second pass, its albedo taken as 1.
    auto clipped = [&](std::size_t i) { return phi0[i] >= 1.0 || phi1[i] >= 1.0 || phi2[i] >= 1.0; };
    std::atomic<bool> anyClipped = false;
    // More than three sources: the sources whose brightnesses are lit and below 1.
    auto usedAt = [&](std::size_t i) {
        uint32_t used = 0;
        for (int k = 0; k < sources; ++k) {
            const double phi = images.phi[std::size_t(k)][i];
            used |= uint32_t(phi > dark && phi < 1.0) << k;
        }
        return used;
    };
    // The least squares where three or more sources serve; the search where
    // clipped brightnesses alone leave too few; a shadow otherwise.
    // Out of line: the loop of three sources stays as short as without it.
    auto leastSquares = [&](std::size_t i) __attribute__((noinline)) {
        const uint32_t used = usedAt(i);
        if (!fits->serves[used]) {
            if (SeenLit(images, i, dark)) {
                none(i, PixelStatus::Ambiguous); // until the search decides
                anyClipped.store(true, std::memory_order_relaxed);
            } else {
                none(i, PixelStatus::Unlit);
            }
            return;
        }
        std::array<double, 3> b{};
        for (int k = 0; k < sources; ++k) {
            if (used >> k & 1u) {
                const double phi = images.phi[std::size_t(k)][i];
                const std::array<double, 3> &d = fits->directions[std::size_t(k)];
                b[0] += d[0] * phi;
                b[1] += d[1] * phi;
                b[2] += d[2] * phi;
            }
        }
        const std::array<double, 9> &a = fits->inverse[used];
        const std::array<double, 3> m{(a[0] * b[0] + a[1] * b[1]) + a[2] * b[2],
                                      (a[3] * b[0] + a[4] * b[1]) + a[5] * b[2],
                                      (a[6] * b[0] + a[7] * b[1]) + a[8] * b[2]};
        if (!(m[2] > 0.0 && std::fabs(m[0]) + std::fabs(m[1]) <= search::FarGradient * m[2])) {
            none(i, PixelStatus::Ambiguous);
            return;
        }
        const double albedo = std::sqrt((m[0] * m[0] + m[1] * m[1]) + m[2] * m[2]), inverseAlbedo = 1.0 / albedo;
        place(i, m[0] / m[2], m[1] / m[2], {m[0] * inverseAlbedo, m[1] * inverseAlbedo, m[2] * inverseAlbedo}, albedo);
    };
    // The matte pixels the first pass left to the search.
    auto searched = [&](std::size_t i) {
        if (!images.inside[i] || !seenLit(i))
            return false;
        return sources == FewestSources ? clipped(i) : !fits->serves[usedAt(i)];
    };

    // The closed form of three sources into a row of its own, then in a
    // loop of its own over that row, still in the caches, the errors and the
    // row's figures; then the row written out whole where it changed, past
    // the caches where the outputs outgrow them. The pass reads each input
    // once and writes each output once, and no line of the outputs is read
    // before it is written.
    const uint8_t *lit0 = images.lit[0].data(), *lit1 = images.lit[1].data(), *lit2 = images.lit[2].data();
    const bool stream = size >= StreamedPixels;
    const auto closedFormRow = [&](int r, Tally &tally, RowOutputs &row) {
        const std::size_t i0 = images.at(0, r), columns = std::size_t(images.columns);
        // The pixels whose outputs change: every recovered one, and one whose status does.
        std::size_t from = columns, to = 0;
        bool anyClippedHere = false;
        for (std::size_t c = 0; c < columns; ++c) {
            const std::size_t i = i0 + c;
            const PixelStatus was = out.status[i];
            const auto set = [&](PixelStatus status) {
                row.clear(c);
                out.status[i] = status;
                if (status != was) {
                    from = std::min(from, c);
                    to = c + 1;
                }
            };
            if (!images.inside[i]) {
                set(PixelStatus::Outside);
                continue;
            }
            const double f0 = phi0[i], f1 = phi1[i], f2 = phi2[i];
            if (!(f0 > dark && f1 > dark && f2 > dark)) {
                set(PixelStatus::Unlit);
                continue;
            }
            if (f0 >= 1.0 || f1 >= 1.0 || f2 >= 1.0) {
                set(PixelStatus::Ambiguous); // until the search decides
                anyClippedHere = true;
                continue;
            }
            const std::array<double, 3> m{(s[0] * f0 + s[1] * f1) + s[2] * f2, (s[3] * f0 + s[4] * f1) + s[5] * f2,
                                          (s[6] * f0 + s[7] * f1) + s[8] * f2};
            // A normal facing away, or so near the horizon that its gradient
            // leaves what the search would reach, tells no orientation.
            if (!(m[2] > 0.0 && std::fabs(m[0]) + std::fabs(m[1]) <= search::FarGradient * m[2])) {
                set(PixelStatus::Ambiguous);
                continue;
            }
            const double albedo = std::sqrt((m[0] * m[0] + m[1] * m[1]) + m[2] * m[2]), inverseAlbedo = 1.0 / albedo;
            row.albedo[c] = albedo;
            row.p[c] = float(m[0] / m[2]);
            row.q[c] = float(m[1] / m[2]);
            row.normal[c] = {m[0] * inverseAlbedo, m[1] * inverseAlbedo, m[2] * inverseAlbedo};
            out.status[i] = PixelStatus::Recovered;
            from = std::min(from, c);
            to = c + 1;
        }
        if (anyClippedHere)
            anyClipped.store(true, std::memory_order_relaxed);
        for (std::size_t c = 0; c < columns; ++c) {
            if (out.status[i0 + c] == PixelStatus::Recovered)
                row.error[c] = AngleBetweenNormals(row.normal[c], images.trueNormal[i0 + c]);
        }
        figures.rowTotals[std::size_t(r)] = tally.addRow(
            out.status.data() + i0, row.error.data(), columns,
            [&](std::size_t c) { return !(lit0[i0 + c] && lit1[i0 + c] && lit2[i0 + c]); },
            [](std::size_t, PixelStatus status) { return status == PixelStatus::Unlit; });
        if (from < to)
            row.writeOut(out, i0, from, to, stream);
    };

    std::atomic<int> rowsDone = 0;
    RunSpread(bands.count, threads, [&](int b) {
        const Figures::Held tally = figures.take();
        std::optional<RowOutputs> row;
        if (closedForm && !fits)
            row.emplace(std::size_t(images.columns));
        const auto [r0, r1] = bands(b);
        for (int r = r0; r < r1; ++r) {
            if (cancel) {
                // Out of the loop, so that the rows streamed so far are seen whole.
                if (cancel->requested())
                    break;
                cancel->setProgress(double(rowsDone.fetch_add(1, std::memory_order_relaxed)) / images.rows);
            }
            if (row) {
                closedFormRow(r, *tally, *row);
                continue;
            }
            for (int c = 0; c < images.columns; ++c) {
                const std::size_t i = images.at(c, r);
                if (!images.inside[i]) {
                    none(i, PixelStatus::Outside);
                    continue;
                }
                if (fits) {
                    leastSquares(i);
                    continue;
                }
                if (!(phi0[i] > dark && phi1[i] > dark && phi2[i] > dark) || (sources != FewestSources && !seenLit(i))) {
                    none(i, PixelStatus::Unlit);
                    continue;
                }
                search(i);
            }
            measureRow(r);
            TallyRow(images, out, dark, r, *tally, figures.rowTotals);
        }
        if (row)
            StoresOutDone();
    });
    if (cancel)
        cancel->check();
    if (anyClipped) {
        table.emplace(problem, noise.reach + 1e-3, threads);
        figures.restart();
        RunSpread(bands.count, threads, [&](int b) {
            const Figures::Held tally = figures.take();
            const auto [r0, r1] = bands(b);
            for (int r = r0; r < r1; ++r) {
                for (int c = 0; c < images.columns; ++c) {
                    const std::size_t i = images.at(c, r);
                    if (searched(i))
                        search(i);
                }
                measureRow(r);
                TallyRow(images, out, dark, r, *tally, figures.rowTotals);
            }
        });
        if (cancel)
            cancel->check();
    }

    out.summary = figures.summary(out, bands.count, threads, bands);
}

Summary SummaryOf(const StereoImages &images, const Recovery &recovery, const StereoInputs &in)
{
    // One look at every pixel counts the statuses, sums the errors and
    // counts them for their ranks; a second finds the ranks' values (by a
    // histogram of their bits: at 1024 × 1024 some 3.7 times faster than
    // std::nth_element on a copy). Each look takes the rows in bands on the
    // threads; the errors are summed row by row and the rows' sums in their
    // order, whatever the threads.
    const int threads = ThreadsFor(in.threads, images.size());
    const double dark = DarkLevel(in);
    const Bands bands(images.rows, threads);
    Figures figures(images.rows, threads);
    RunSpread(bands.count, threads, [&](int b) {
        const Figures::Held tally = figures.take();
        const auto [r0, r1] = bands(b);
        for (int r = r0; r < r1; ++r)
            TallyRow(images, recovery, dark, r, *tally, figures.rowTotals);
    });
    return figures.summary(recovery, bands.count, threads, bands);
}

// --- colours -------------------------------------------------------------------

Colour NormalColourOf(const std::array<double, 3> &normal)
{
    auto component = [](double c) { return int(std::lround((c + 1.0) / 2.0 * 255.0)); };
    return Colour::rgb(component(normal[0]), component(-normal[1]), component(normal[2]));
}

Colour ErrorColourOf(double degrees)
{
    struct Stop {
        double at;
        int r, g, b;
    };
    static constexpr Stop Stops[] = {
        {0.0, 20, 30, 140}, {0.25, 0, 170, 230}, {0.5, 40, 190, 70}, {0.75, 240, 215, 0}, {1.0, 210, 20, 20},
    };
    const double t = std::clamp(degrees / ErrorScaleTop, 0.0, 1.0);
    std::size_t k = 1;
    while (k + 1 < std::size(Stops) && t > Stops[k].at)
        ++k;
    const Stop &a = Stops[k - 1], &b = Stops[k];
    const double f = (t - a.at) / (b.at - a.at);
    auto mix = [f](int x, int y) { return int(std::lround(x + (y - x) * f)); };
    return Colour::rgb(mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b));
}

namespace {

template <typename ColourAt>
QImage Picture(int columns, int rows, ColourAt &&colourAt)
{
    QImage image(columns, rows, QImage::Format_RGB32);
    for (int r = 0; r < rows; ++r) {
        auto *line = reinterpret_cast<uint32_t *>(image.scanLine(r));
        for (int c = 0; c < columns; ++c)
            line[c] = colourAt(std::size_t(r) * std::size_t(columns) + std::size_t(c)).argb();
    }
    return image;
}

Colour UnrecoveredColour(PixelStatus status)
{
    switch (status) {
    case PixelStatus::Unlit:
        return UnlitColour;
    case PixelStatus::Ambiguous:
        return AmbiguousColour;
    case PixelStatus::NoFit:
        return NoFitColour;
    case PixelStatus::Outside:
    case PixelStatus::Recovered:
        break;
    }
    return OutsideColour;
}

} // namespace

QImage RecoveredNormalImage(const Recovery &recovery)
{
    return Picture(recovery.columns, recovery.rows, [&](std::size_t i) {
        return recovery.status[i] == PixelStatus::Recovered ? NormalColourOf(recovery.normal[i])
                                                            : UnrecoveredColour(recovery.status[i]);
    });
}

QImage TrueNormalImage(const StereoImages &images)
{
    return Picture(images.columns, images.rows, [&](std::size_t i) {
        return images.inside[i] ? NormalColourOf(images.trueNormal[i]) : OutsideColour;
    });
}

QImage ErrorImage(const Recovery &recovery)
{
    return Picture(recovery.columns, recovery.rows, [&](std::size_t i) {
        return recovery.status[i] == PixelStatus::Recovered ? ErrorColourOf(recovery.errorDegrees[i])
                                                            : UnrecoveredColour(recovery.status[i]);
    });
}

PixelIsophotes IsophotesAt(const StereoImages &images, const StereoInputs &in, int c, int r)
{
    PixelIsophotes out;
    const std::size_t i = images.at(c, r);
    for (int k = 0; k < images.sources(); ++k) {
        out.lights.push_back(LightingOf(in, k));
        out.phi.push_back(images.phi[std::size_t(k)][i]);
        out.lit.push_back(images.lit[std::size_t(k)][i] != 0);
    }
    out.trueP = images.trueP[i];
    out.trueQ = images.trueQ[i];
    const NoiseAllowance noise = NoiseAllowance::of(in);
    if (!images.inside[i] || !SeenLit(images, i, DarkLevelOf(noise)) || images.sources() != in.sources.size())
        return out;
    // On the map every model is drawn at albedo 1: the search's minima are where the isophotes meet.
    const search::Problem problem = ProblemOf(in);
    // The pointer asks pixel after pixel under the same light: one table for them all.
    struct Kept {
        const reflectance::ModelEntry *model;
        float s, n;
        double margin;
        std::vector<double> sources;
        std::optional<search::Table> table;
    };
    thread_local Kept kept;
    const double margin = noise.reach + 1e-3;
    std::vector<double> sources;
    for (const search::Source &source : problem.sources) {
        sources.push_back(source.ps);
        sources.push_back(source.qs);
    }
    if (!kept.table || kept.model != problem.model || kept.s != in.s || kept.n != in.n || kept.margin != margin
        || kept.sources != sources) {
        kept.table.emplace(problem, margin);
        kept.model = problem.model;
        kept.s = in.s;
        kept.n = in.n;
        kept.margin = margin;
        kept.sources = sources;
    }
    const std::vector<search::Minimum> minima = search::MinimaFor(problem, *kept.table, out.phi, FittingCost(noise));
    if (minima.empty())
        return out;
    const double asGood = minima.front().cost + FittingCost(noise);
    for (const search::Minimum &m : minima) {
        if (m.cost <= asGood)
            out.crossings.push_back({m.p, m.q});
    }
    return out;
}

} // namespace recovery
