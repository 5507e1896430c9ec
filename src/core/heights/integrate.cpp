// SPDX-License-Identifier: GPL-3.0-or-later
#include "heights/integrate.h"

#include "heights/fftwplans.h"
#include "reflectance/grid.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cmath>
#include <complex>
#include <cstdint>
#include <future>
#include <limits>
#include <memory>
#include <numbers>
#include <optional>
#include <system_error>

namespace recovery {

QString IntegrationName(Integration method)
{
    const auto entry = std::ranges::find(Integrations, method, &IntegrationEntry::method);
    return entry != Integrations.end() ? QString::fromLatin1(entry->name) : QString();
}

QString IntegrationCaption(Integration method)
{
    const auto entry = std::ranges::find(Integrations, method, &IntegrationEntry::method);
    return entry != Integrations.end() ? rt::translated("Heights", entry->caption) : QString();
}

std::optional<Integration> IntegrationNamed(const QString &name)
{
    const auto entry = std::ranges::find(Integrations, name, [](const IntegrationEntry &e) { return QLatin1String(e.name); });
    return entry != Integrations.end() ? std::optional(entry->method) : std::nullopt;
}

GradientField TrueGradients(const surface::HeightField &field)
{
    GradientField f;
    f.columns = field.columns;
    f.rows = field.rows;
    f.pitch = field.pitch;
    f.dzdx.resize(field.p.size());
    f.dzdy.resize(field.q.size());
    for (std::size_t i = 0; i < field.p.size(); ++i)
        f.dzdx[i] = -double(field.p[i]);
    for (std::size_t i = 0; i < field.q.size(); ++i)
        f.dzdy[i] = -double(field.q[i]);
    f.inside = field.inside;
    return f;
}

GradientField RecoveredGradients(const Recovery &recovery, const surface::HeightField &field)
{
    GradientField f;
    f.columns = recovery.columns;
    f.rows = recovery.rows;
    f.pitch = field.pitch;
    const std::size_t n = recovery.status.size();
    f.dzdx.resize(n);
    f.dzdy.resize(n);
    f.resolved.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        f.resolved[i] = recovery.status[i] == PixelStatus::Recovered;
        f.dzdx[i] = f.resolved[i] ? -double(recovery.p[i]) : 0.0;
        f.dzdy[i] = f.resolved[i] ? -double(recovery.q[i]) : 0.0;
    }
    f.inside = field.inside;
    return f;
}

HeightMap TrueHeights(const surface::HeightField &field)
{
    HeightMap h{field.columns, field.rows, field.pitch, field.z, field.inside};
    double lowest = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < h.z.size(); ++i) {
        if (h.inside[i])
            lowest = std::min(lowest, h.z[i]);
    }
    for (std::size_t i = 0; i < h.z.size(); ++i)
        h.z[i] = h.inside[i] ? h.z[i] - lowest : 0.0;
    return h;
}

IntegrationError::IntegrationError(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}

namespace {

[[noreturn]] void refuse(const char *message) { throw IntegrationError(QCoreApplication::translate("Heights", message)); }

// A transform's or a sum's pixels counted as one position of a picture, for
// ThreadsFor: each costs a few operations, and a thread more pays for itself
// over more of them.
constexpr std::size_t TransformPixelsPerPosition = 16;

// Rows per band of work spread over threads.
constexpr int BandRows = 16;

template <typename Body> void overRows(int rows, int threads, const Body &body)
{
    const int bands = (rows + BandRows - 1) / BandRows;
    const auto band = [&](int k) { body(k * BandRows, std::min(rows, (k + 1) * BandRows)); };
    if (threads <= 1 || bands <= 1) {
        for (int k = 0; k < bands; ++k)
            band(k);
        return;
    }
    reflectance::RunSpread(bands, threads, band);
}


// The least-squares right-hand side: for every pair of neighbours (a, b) the
// difference z_b − z_a is asked to be their step, and the normal equations
// give each pixel Σ step of the pairs ending there minus Σ step of those
// starting there, in that order: from above, from the left, to the right,
// downward. A pair counts when linked(a, b).
template <typename Linked>
void divergence(const GradientField &f, Linked linked, double *b, int threads)
{
    const double half = 0.5 * f.pitch;
    const std::size_t w = std::size_t(f.columns);
    overRows(f.rows, threads, [&](int r0, int r1) {
        for (int r = r0; r < r1; ++r) {
            for (int c = 0; c < f.columns; ++c) {
                const std::size_t a = f.at(c, r);
                double sum = 0;
                if (r > 0 && linked(a - w, a))
                    sum += NeighbourStep(half, f.dzdy[a - w], f.dzdy[a]);
                if (c > 0 && linked(a - 1, a))
                    sum += NeighbourStep(half, f.dzdx[a - 1], f.dzdx[a]);
                if (c + 1 < f.columns && linked(a, a + 1))
                    sum -= NeighbourStep(half, f.dzdx[a], f.dzdx[a + 1]);
                if (r + 1 < f.rows && linked(a, a + w))
                    sum -= NeighbourStep(half, f.dzdy[a], f.dzdy[a + w]);
                b[a] = sum;
            }
        }
    });
}

// Buffers kept by each thread between calls: fresh pages of this size cost
// more than the transforms.
double *scratch(int which, std::size_t count)
{
    thread_local std::array<transforms::Buffer<double>, 3> buffers;
    thread_local std::array<std::size_t, 3> sizes = {};
    if (sizes[std::size_t(which)] < count) {
        buffers[std::size_t(which)] = transforms::RealBuffer(count);
        sizes[std::size_t(which)] = count;
    }
    return buffers[std::size_t(which)].get();
}

// The normal equations L z = b, L the graph Laplacian of the whole grid (the
// natural boundary). FFTW's DCT-II along the rows makes L, row by row, the
// eigenvalue 2 − 2 cos πk/W plus the Laplacian down the columns: one
// tridiagonal system per k, solved directly; k = 0, singular by the
// constant, by summing down the column.
// Frequencies per band of the tridiagonal solves: whole cache lines of each row.
constexpr int BandFrequencies = 32;

// One row of the forward elimination down the columns of a band: the
// pivot 1 / (eigenvalue + degree − pivot above), the row scaled, plus the
// row above, times it.
void eliminate(int count, const double *__restrict eigen, double degree, const double *__restrict from, double scale,
               const double *__restrict above, const double *__restrict pivotAbove, double *__restrict row,
               double *__restrict pivot)
{
    for (int j = 0; j < count; ++j) {
        pivot[j] = 1.0 / (eigen[j] + degree - pivotAbove[j]);
        row[j] = (from[j] * scale + above[j]) * pivot[j];
    }
}

// One row of the back substitution, kept and written to the spectrum.
void substitute(int count, const double *__restrict pivot, const double *__restrict below, double *__restrict row,
                double *__restrict to)
{
    for (int j = 0; j < count; ++j) {
        row[j] += pivot[j] * below[j];
        to[j] = row[j];
    }
}

const double *integrateDct(const GradientField &f, int threads)
{
    const std::size_t n = f.size();
    const int w = f.columns, h = f.rows;
    double *b = scratch(0, n), *spectrum = scratch(1, n);
    divergence(f, [](std::size_t, std::size_t) { return true; }, b, threads);
    fftw_execute_r2r(transforms::PlanFor(transforms::Transform::CosineRows, w, h, threads), b, spectrum);

    // FFTW's DCT-III after its DCT-II gives 2W times the input.
    const double scale = 1.0 / (2.0 * w);
    std::vector<double> eigen(static_cast<std::size_t>(w));
    for (int k = 0; k < w; ++k)
        eigen[std::size_t(k)] = 2.0 - 2.0 * std::cos(std::numbers::pi * k / w);
    // Each band of frequencies k ≥ 1 down the columns: forward elimination
    // row after row for all its k at once, then back substitution.
    const auto degree = [h](int l) { return double(l > 0) + double(l + 1 < h); };
    const int bands = (w - 1 + BandFrequencies - 1) / BandFrequencies;
    // A band's columns and pivots side by side in the cache of the thread
    // that solves it, the spectrum read once and written once; above the
    // first row, zeros.
    const auto solveBand = [&](int band) {
        const int k0 = 1 + band * BandFrequencies, count = std::min(w, k0 + BandFrequencies) - k0;
        const std::size_t width = std::size_t(count);
        thread_local std::vector<double> columns, inverses;
        columns.resize((std::size_t(h) + 1) * width);
        inverses.resize((std::size_t(h) + 1) * width);
        std::fill_n(columns.begin(), width, 0.0);
        std::fill_n(inverses.begin(), width, 0.0);
        for (int l = 0; l < h; ++l) {
            eliminate(count, eigen.data() + k0, degree(l), spectrum + std::size_t(l) * std::size_t(w) + k0, scale,
                      columns.data() + std::size_t(l) * width, inverses.data() + std::size_t(l) * width,
                      columns.data() + std::size_t(l + 1) * width, inverses.data() + std::size_t(l + 1) * width);
        }
        std::copy_n(columns.data() + std::size_t(h) * width, count, spectrum + std::size_t(h - 1) * std::size_t(w) + k0);
        for (int l = h - 2; l >= 0; --l) {
            substitute(count, inverses.data() + std::size_t(l + 1) * width, columns.data() + std::size_t(l + 2) * width,
                       columns.data() + std::size_t(l + 1) * width, spectrum + std::size_t(l) * std::size_t(w) + k0);
        }
    };
    if (threads <= 1 || bands <= 1) {
        for (int band = 0; band < bands; ++band)
            solveBand(band);
    } else {
        reflectance::RunSpread(bands, threads, solveBand);
    }
    // k = 0: z(l + 1) − z(l) = −Σ b(j ≤ l), from z(0) = 0.
    {
        double height = 0, flow = 0;
        for (int l = 0; l < h; ++l) {
            double &at = spectrum[std::size_t(l) * std::size_t(w)];
            const double here = at * scale;
            at = height;
            flow -= here;
            height += flow;
        }
    }
    fftw_execute_r2r(transforms::PlanFor(transforms::Transform::CosineRowsBack, w, h, threads), spectrum, b);
    return b;
}

const double *integrateFft(const GradientField &f, int threads)
{
    const std::size_t n = f.size();
    const int half = f.columns / 2 + 1;
    const std::size_t m = std::size_t(half) * std::size_t(f.rows);
    double *real = scratch(0, n);
    // Each complex number as two doubles, as fftw_complex is laid out.
    auto *gx = reinterpret_cast<fftw_complex *>(scratch(1, 2 * m));
    auto *gy = reinterpret_cast<fftw_complex *>(scratch(2, 2 * m));
    const fftw_plan forward = transforms::PlanFor(transforms::Transform::RealForward, f.columns, f.rows, threads);
    // The plan keeps its input: it reads the slopes where they lie, unless
    // they lie out of FFTW's alignment.
    const auto transform = [&](const std::vector<double> &from, fftw_complex *to) {
        if (transforms::RunsOn(from.data())) {
            fftw_execute_dft_r2c(forward, const_cast<double *>(from.data()), to);
            return;
        }
        overRows(f.rows, threads, [&](int r0, int r1) {
            std::copy(from.begin() + std::ptrdiff_t(f.at(0, r0)), from.begin() + std::ptrdiff_t(f.at(0, r1)),
                      real + f.at(0, r0));
        });
        fftw_execute_dft_r2c(forward, real, to);
    };
    transform(f.dzdx, gx);
    transform(f.dzdy, gy);

    // Z = −i (ωx Gx + ωy Gy) / (ωx² + ωy²), the nearest integrable field; at
    // a Nyquist frequency a real field has no derivative to give.
    const double width = f.columns * f.pitch, height = f.rows * f.pitch;
    const double scale = 1.0 / (double(f.columns) * f.rows);
    std::vector<double> across(static_cast<std::size_t>(half));
    for (int k = 0; k < half; ++k)
        across[std::size_t(k)] = 2.0 * std::numbers::pi * k / width;
    overRows(f.rows, threads, [&](int l0, int l1) {
    for (int l = l0; l < l1; ++l) {
        const int wrapped = l <= f.rows / 2 ? l : l - f.rows;
        const double wy = 2.0 * std::numbers::pi * wrapped / height;
        const bool nyquistY = f.rows % 2 == 0 && l == f.rows / 2;
        for (int k = 0; k < half; ++k) {
            const double wx = across[std::size_t(k)];
            const bool nyquistX = f.columns % 2 == 0 && k == f.columns / 2;
            const std::size_t at = std::size_t(l) * std::size_t(half) + std::size_t(k);
            const double denominator = wx * wx + wy * wy;
            if (denominator == 0) {
                gx[at][0] = gx[at][1] = 0;
                continue;
            }
            const double ux = nyquistX ? 0.0 : wx, uy = nyquistY ? 0.0 : wy;
            // −i·(a + ib) = b − ia
            const double re = ux * gx[at][1] + uy * gy[at][1];
            const double im = -(ux * gx[at][0] + uy * gy[at][0]);
            const double factor = scale / denominator;
            gx[at][0] = re * factor;
            gx[at][1] = im * factor;
        }
    }
    });
    fftw_execute_dft_c2r(transforms::PlanFor(transforms::Transform::RealBackward, f.columns, f.rows, threads), gx, real);
    return real;
}

// Threads as Integrate is asked for: 0, as many as pay.
void check(const GradientField &f, int threads = 1)
{
    if (f.columns <= 0 || f.rows <= 0)
        refuse(QT_TRANSLATE_NOOP("Heights", "Поле наклонов пусто: интегрировать нечего."));
    const std::size_t n = f.size();
    if (f.dzdx.size() != n || f.dzdy.size() != n || f.inside.size() != n
        || (!f.resolved.empty() && f.resolved.size() != n))
        refuse(QT_TRANSLATE_NOOP("Heights", "Размеры массивов поля наклонов не совпадают с его шириной и высотой."));
    if (!(f.pitch > 0) || !std::isfinite(f.pitch))
        refuse(QT_TRANSLATE_NOOP("Heights", "Шаг пикселя должен быть положительным числом."));
    std::atomic<bool> anyInside = false, anyResolved = false, anyInfinite = false;
    overRows(f.rows, reflectance::ThreadsFor(threads, n / TransformPixelsPerPosition), [&](int r0, int r1) {
        bool inside = false, resolved = false, infinite = false;
        for (std::size_t i = f.at(0, r0); i < f.at(0, r1); ++i) {
            if (!f.inside[i])
                continue;
            inside = true;
            if (!f.resolved.empty() && !f.resolved[i])
                continue;
            resolved = true;
            infinite = infinite || !std::isfinite(f.dzdx[i]) || !std::isfinite(f.dzdy[i]);
        }
        if (inside)
            anyInside.store(true, std::memory_order_relaxed);
        if (resolved)
            anyResolved.store(true, std::memory_order_relaxed);
        if (infinite)
            anyInfinite.store(true, std::memory_order_relaxed);
    });
    if (anyInfinite)
        refuse(QT_TRANSLATE_NOOP("Heights", "Наклон в одном из пикселей области не является конечным числом."));
    if (!anyInside)
        refuse(QT_TRANSLATE_NOOP("Heights", "Область поверхности пуста: интегрировать нечего."));
    if (!anyResolved)
        refuse(QT_TRANSLATE_NOOP("Heights", "Ни один пиксель области не восстановлен: интегрировать нечего."));
}

} // namespace

GradientField Filled(const GradientField &field, int &filled)
{
    check(field);
    GradientField f = field;
    const std::size_t n = f.size();
    std::vector<uint8_t> known(n);
    for (std::size_t i = 0; i < n; ++i) {
        known[i] = f.inside[i] && (f.resolved.empty() || f.resolved[i]);
        if (!f.inside[i])
            f.dzdx[i] = f.dzdy[i] = 0;
    }
    filled = 0;
    const auto neighbours = [&](std::size_t a, auto &&each) {
        const int c = int(a % std::size_t(f.columns)), r = int(a / std::size_t(f.columns));
        if (c > 0)
            each(a - 1);
        if (c + 1 < f.columns)
            each(a + 1);
        if (r > 0)
            each(a - std::size_t(f.columns));
        if (r + 1 < f.rows)
            each(a + std::size_t(f.columns));
    };
    // Layer by layer inward from the known pixels, each layer from the ones before.
    std::vector<std::size_t> layer;
    std::vector<uint8_t> queued(n, 0);
    for (std::size_t a = 0; a < n; ++a) {
        if (!f.inside[a] || known[a])
            continue;
        bool touches = false;
        neighbours(a, [&](std::size_t b) { touches = touches || known[b]; });
        if (touches) {
            layer.push_back(a);
            queued[a] = 1;
        }
    }
    std::vector<std::pair<double, double>> values;
    while (!layer.empty()) {
        values.clear();
        for (const std::size_t a : layer) {
            double sx = 0, sy = 0;
            int count = 0;
            neighbours(a, [&](std::size_t b) {
                if (known[b]) {
                    sx += f.dzdx[b];
                    sy += f.dzdy[b];
                    ++count;
                }
            });
            values.emplace_back(sx / count, sy / count);
        }
        std::vector<std::size_t> next;
        for (std::size_t k = 0; k < layer.size(); ++k) {
            const std::size_t a = layer[k];
            f.dzdx[a] = values[k].first;
            f.dzdy[a] = values[k].second;
            known[a] = 1;
            ++filled;
        }
        for (const std::size_t a : layer) {
            neighbours(a, [&](std::size_t b) {
                if (f.inside[b] && !known[b] && !queued[b]) {
                    queued[b] = 1;
                    next.push_back(b);
                }
            });
        }
        layer.swap(next);
    }
    // Parts of the domain that no resolved pixel reaches.
    for (std::size_t a = 0; a < n; ++a) {
        if (f.inside[a] && !known[a]) {
            f.dzdx[a] = f.dzdy[a] = 0;
            ++filled;
        }
    }
    f.resolved.assign(n, 1);
    return f;
}

namespace {

// The field to solve: as it is where nothing needs filling or clearing, else
// filled into storage; the count of filled pixels in result.
const GradientField &prepared(const GradientField &field, Integration method, GradientField &storage,
                              Integrated &result, int threads = 1)
{
    std::atomic<bool> asItIs = true;
    overRows(field.rows, threads, [&](int r0, int r1) {
        bool plain = true;
        for (std::size_t i = field.at(0, r0); i < field.at(0, r1) && plain; ++i) {
            const bool unresolved = field.inside[i] && !field.resolved.empty() && !field.resolved[i];
            const bool cleared = !field.inside[i] && method != Integration::Mask && (field.dzdx[i] != 0 || field.dzdy[i] != 0);
            plain = !unresolved && !cleared;
        }
        if (!plain)
            asItIs.store(false, std::memory_order_relaxed);
    });
    if (asItIs)
        return field;
    storage = Filled(field, result.filled);
    return storage;
}

// A result's storage, zeros, in huge pages where the system gives them.
template <typename T> std::vector<T> freshStorage(std::size_t count)
{
    std::vector<T> storage;
    storage.reserve(count);
    transforms::AdviseHugePages(storage.data(), count * sizeof(T));
    storage.resize(count);
    return storage;
}

// A result's storage: its heights and domain.
struct Storage {
    std::vector<double> z;
    std::vector<uint8_t> inside;
};

Storage storageFor(std::size_t count) { return {freshStorage<double>(count), freshStorage<uint8_t>(count)}; }

// The heights solved, the lowest of the domain at 0 and 0 outside, in
// storage made beforehand, or else now.
void finish(const GradientField &f, const double *solved, Integrated &result, int threads = 1,
            std::optional<Storage> made = std::nullopt)
{
    // The least of each band; the first of equals wins, as in one pass.
    std::vector<double> least(std::size_t((f.rows + BandRows - 1) / BandRows), std::numeric_limits<double>::infinity());
    overRows(f.rows, threads, [&](int r0, int r1) {
        // A plain comparison keeps the least in a register, where std::min's
        // reference sends it through memory.
        double lowest = std::numeric_limits<double>::infinity();
        for (std::size_t i = f.at(0, r0); i < f.at(0, r1); ++i) {
            const double here = solved[i];
            lowest = f.inside[i] && here < lowest ? here : lowest;
        }
        least[std::size_t(r0 / BandRows)] = lowest;
    });
    double lowest = std::numeric_limits<double>::infinity();
    for (const double here : least)
        lowest = here < lowest ? here : lowest;
    // Named, not bound: clang 14's lambdas cannot take a structured binding.
    Storage storage = made ? std::move(*made) : storageFor(f.size());
    std::vector<double> &z = storage.z;
    std::vector<uint8_t> &inside = storage.inside;
    overRows(f.rows, threads, [&](int r0, int r1) {
        const std::size_t from = f.at(0, r0), to = f.at(0, r1);
        for (std::size_t i = from; i < to; ++i)
            z[i] = f.inside[i] ? solved[i] - lowest : 0.0;
        std::copy(f.inside.begin() + std::ptrdiff_t(from), f.inside.begin() + std::ptrdiff_t(to),
                  inside.begin() + std::ptrdiff_t(from));
    });
    result.heights = HeightMap{f.columns, f.rows, f.pitch, std::move(z), std::move(inside)};
}

GridLaplacian laplacianOf(int columns, int rows, std::span<const uint8_t> inside, int threads, Solves solves)
{
    if (columns <= 0 || rows <= 0)
        refuse(QT_TRANSLATE_NOOP("Heights", "Поле наклонов пусто: интегрировать нечего."));
    if (inside.size() != std::size_t(columns) * std::size_t(rows))
        refuse(QT_TRANSLATE_NOOP("Heights", "Размеры массивов поля наклонов не совпадают с его шириной и высотой."));
    if (std::find(inside.begin(), inside.end(), uint8_t(1)) == inside.end())
        refuse(QT_TRANSLATE_NOOP("Heights", "Область поверхности пуста: интегрировать нечего."));
    return GridLaplacian(columns, rows, inside, threads, solves);
}

} // namespace

MaskIntegrator::MaskIntegrator(int columns, int rows, std::span<const uint8_t> inside, int threads, Solves solves)
    : laplacian_(laplacianOf(columns, rows, inside, threads, solves))
{
}

bool MaskIntegrator::fits(const GradientField &field) const
{
    return field.columns == laplacian_.columns() && field.rows == laplacian_.rows()
           && field.inside == laplacian_.inside();
}

Integrated MaskIntegrator::integrate(const GradientField &field, int threads, const rt::CancelToken *cancel) const
{
    check(field);
    if (!fits(field))
        throw std::invalid_argument("MaskIntegrator: the field lies on another domain");
    Integrated result;
    GradientField storage;
    const GradientField &f = prepared(field, Integration::Mask, storage, result);
    const int spread = reflectance::ThreadsFor(threads, f.size() / TransformPixelsPerPosition);
    // Written whole before they are read, first by the bands that use them.
    PageVector<double> b(f.size()), z(f.size());
    divergence(f, [&](std::size_t a, std::size_t c) { return f.inside[a] && f.inside[c]; }, b.data(), spread);
    if (cancel)
        cancel->check();
    laplacian_.solve(b, z, threads, cancel);
    finish(f, z.data(), result);
    return result;
}

Integrated Integrate(const GradientField &field, Integration method, int threads, const rt::CancelToken *cancel)
{
    check(field, method == Integration::Mask ? 1 : threads);
    if (method == Integration::Mask)
        return MaskIntegrator(field.columns, field.rows, field.inside, threads).integrate(field, threads, cancel);
    Integrated result;
    GradientField storage;
    const int spread = reflectance::ThreadsFor(threads, field.size() / TransformPixelsPerPosition);
    const GradientField &f = prepared(field, method, storage, result, spread);
    if (cancel)
        cancel->check();
    // A large result's fresh pages are faulted in on a thread of its own
    // while the transforms run.
    std::future<Storage> made;
    if (spread > 1 && f.size() >= transforms::MeasuredPixels) {
        try {
            made = std::async(std::launch::async, storageFor, f.size());
        } catch (const std::system_error &) {
        }
    }
    const double *solved = method == Integration::Fft ? integrateFft(f, spread) : integrateDct(f, spread);
    if (cancel)
        cancel->check();
    finish(f, solved, result, spread, made.valid() ? std::optional(made.get()) : std::nullopt);
    return result;
}

void PlanIntegration(Integration method, int columns, int rows, int threads)
{
    const std::size_t pixels = std::size_t(std::max(columns, 0)) * std::size_t(std::max(rows, 0));
    if (method == Integration::Mask || pixels < transforms::MeasuredPixels)
        return;
    const int spread = reflectance::ThreadsFor(threads, pixels / TransformPixelsPerPosition);
    using transforms::Transform;
    const auto kinds = method == Integration::Fft ? std::array{Transform::RealForward, Transform::RealBackward}
                                                  : std::array{Transform::CosineRows, Transform::CosineRowsBack};
    for (const Transform kind : kinds)
        transforms::MeasurePlan(kind, columns, rows, spread);
}

HeightError Compare(std::span<const double> truth, std::span<const double> recovered, std::span<const uint8_t> inside)
{
    if (truth.size() != recovered.size() || truth.size() != inside.size())
        refuse(QT_TRANSLATE_NOOP("Heights", "Истинные и восстановленные высоты разного размера: сравнить их нельзя."));
    HeightError e;
    double sum = 0, lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (std::size_t i = 0; i < truth.size(); ++i) {
        if (!inside[i])
            continue;
        ++e.pixels;
        sum += recovered[i] - truth[i];
        lo = std::min(lo, truth[i]);
        hi = std::max(hi, truth[i]);
    }
    if (e.pixels == 0)
        refuse(QT_TRANSLATE_NOOP("Heights", "Область поверхности пуста: сравнивать высоты негде."));
    const double mean = sum / double(e.pixels);
    double squares = 0;
    for (std::size_t i = 0; i < truth.size(); ++i) {
        if (!inside[i])
            continue;
        const double d = recovered[i] - truth[i] - mean;
        squares += d * d;
        e.max = std::max(e.max, std::fabs(d));
    }
    e.rms = std::sqrt(squares / double(e.pixels));
    e.range = hi - lo;
    const auto share = [&](double value) {
        if (e.range > 0)
            return value / e.range;
        return value == 0 ? 0.0 : std::numeric_limits<double>::infinity();
    };
    e.rmsShare = share(e.rms);
    e.maxShare = share(e.max);
    return e;
}

namespace {

QString threeDigits(double value)
{
    if (std::isinf(value))
        return QStringLiteral("inf");
    std::array<char, 32> text;
    const auto end = std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::general, 3).ptr;
    return QString::fromLatin1(text.data(), end - text.data());
}

} // namespace

QString HeightErrorLine(Integration method, const HeightError &error)
{
    // A range the errors' doubles cannot resolve is no range to take a share of.
    const bool resolved = error.rmsShare * std::numeric_limits<double>::epsilon() <= 1;
    return QStringLiteral("heights (%1): rms %2 (%3), max %4")
        .arg(IntegrationName(method), threeDigits(error.rms),
             resolved ? threeDigits(100 * error.rmsShare) + QStringLiteral("% of range") : QStringLiteral("range 0"),
             threeDigits(error.max));
}

} // namespace recovery
