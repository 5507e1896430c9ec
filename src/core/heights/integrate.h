// SPDX-License-Identifier: GPL-3.0-or-later
// From orientations to heights: a gradient field integrated into heights by
// one of three methods, and the error of recovered heights against true ones.
//
// Pixel (c, r) stands at x = (c + 0.5)·pitch, y = (r + 0.5)·pitch (y down,
// as the images); the methods differ in their boundary and where they look:
//   fft   Frankot–Chellappa: the nearest integrable field in the Fourier
//         basis of the whole rectangle, taken as periodic;
//   dct   least squares over every pair of neighbours of the rectangle, with
//         the natural (Neumann) boundary, solved by the cosine transform;
//   mask  the same least squares over the pairs of neighbours that both lie
//         in the domain only, a sparse system (GridLaplacian); the
//         background plays no part.
// The least-squares methods ask each neighbour difference z(c+1) − z(c) to
// be pitch times the mean of the two slopes, so that a plane and a
// paraboloid come out exact; where a slope is steep, towards a vertical rim,
// the chord of the arc tangent to both slopes instead.
#pragma once

#include "heights/multigrid.h"
#include "stereo/stereo.h"
#include "runtime/cancel.h"
#include "surface/surface.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace recovery {

// What is known of a surface's slopes, row by row.
struct GradientField {
    int columns = 0, rows = 0;
    double pitch = 0;              // the side of a pixel in the heights' units
    std::vector<double> dzdx, dzdy; // ∂z/∂x and ∂z/∂y (y down)
    std::vector<uint8_t> inside;    // 1 on the domain
    std::vector<uint8_t> resolved;  // 1 where the slopes are known; empty: everywhere

    std::size_t at(int c, int r) const { return std::size_t(r) * std::size_t(columns) + std::size_t(c); }
    std::size_t size() const { return std::size_t(columns) * std::size_t(rows); }
};

// A surface's own slopes, every pixel resolved: ∂z/∂x = −p, ∂z/∂y = −q.
GradientField TrueGradients(const surface::HeightField &field);

// The slopes photometric stereo recovered on a surface's domain: resolved
// where the pixel's status is Recovered, ∂z/∂x = −p, ∂z/∂y = −q.
GradientField RecoveredGradients(const Recovery &recovery, const surface::HeightField &field);

// Heights, row by row: 0 outside the domain, the lowest of the domain 0.
struct HeightMap {
    int columns = 0, rows = 0;
    double pitch = 0;
    std::vector<double> z;
    std::vector<uint8_t> inside;

    std::size_t at(int c, int r) const { return std::size_t(r) * std::size_t(columns) + std::size_t(c); }
    std::size_t size() const { return std::size_t(columns) * std::size_t(rows); }
};

enum class Integration { Fft, Dct, Mask };

struct IntegrationEntry {
    Integration method;
    const char *name;      // on the command line
    const char16_t *caption; // in the window
};

inline constexpr std::array<IntegrationEntry, 3> Integrations = {{
    {Integration::Fft, "fft", u"" QT_TRANSLATE_NOOP("Heights", "Франкот–Челлаппа (БПФ)")},
    {Integration::Dct, "dct", u"" QT_TRANSLATE_NOOP("Heights", "Наименьшие квадраты (ДКП)")},
    {Integration::Mask, "mask", u"" QT_TRANSLATE_NOOP("Heights", "Наименьшие квадраты по области")},
}};

inline constexpr Integration DefaultIntegration = Integration::Dct;

QString IntegrationName(Integration method);
QString IntegrationCaption(Integration method);
std::optional<Integration> IntegrationNamed(const QString &name);

// Why a field cannot be integrated; message() is a Russian sentence.
class IntegrationError : public std::exception {
public:
    explicit IntegrationError(QString message);
    const QString &message() const { return message_; }
    const char *what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QByteArray utf8_;
};

// The true heights of a surface as a height map, the lowest of the domain 0.
HeightMap TrueHeights(const surface::HeightField &field);

struct Integrated {
    HeightMap heights;
    int filled = 0; // unresolved pixels of the domain given their neighbours' slopes
};

// The heights of field by method. Unresolved pixels of the domain take the
// mean slopes of their resolved (or already filled) neighbours, layer by
// layer; a part of the domain with no resolved pixel at all takes slope 0.
// Outside the domain fft and dct take slope 0. Raises IntegrationError for a
// field with no pixel, mismatched arrays, an empty domain, a domain with no
// resolved pixel or a slope that is no finite number.
// threads: the transforms, the solves and the sums spread over this many,
// or where 0 over as many as pay (reflectance::ThreadsFor); the answer does
// not depend on it but for the last bits of a transform. cancel, where
// given, is polled between the stages and the solver's iterations; a stop
// raises rt::Cancelled.
Integrated Integrate(const GradientField &field, Integration method, int threads = 0,
                     const rt::CancelToken *cancel = nullptr);

// Makes now, on the calling thread, the transforms' measured plans that
// Integrate(field, method, threads) on a field of this size otherwise makes
// in the background once the size is asked for again, while FFTW's estimated
// plans serve; nothing for the mask method or a field too small to pay. The
// heights of the two kinds of plan differ in the last bits of a transform.
void PlanIntegration(Integration method, int columns, int rows, int threads = 0);

// The mask method on one domain, made once: what depends on the domain alone
// (the multigrid hierarchy of its graph, or the Cholesky factor of a small
// one) is kept, and integrate() solves for the slopes of any field on it.
// Slopes between which a neighbour step goes over from the mean of the two
// slopes to the chord of the arc they are tangent to.
inline constexpr double GentleSlope = 3, SteepSlope = 6;

// The height step between two neighbours of slopes s and t, half being half
// the pitch. Where both are gentle, the pitch times their mean, which
// keeps planes and paraboloids exact. Towards an occluding rim the slope
// grows without bound while the heights stay finite: a pixel centre just
// inside it would ask for a step as large as its slope. There the step is
// the chord of a circular arc with the two tangents, at their mean angle,
// which the gentler tangent bounds; in between the two are blended.
inline double NeighbourStep(double half, double s, double t)
{
    const double mean = half * (s + t);
    const double steepest = std::max(std::fabs(s), std::fabs(t));
    if (!(steepest > GentleSlope))
        return mean;
    const double chord = 2.0 * half * std::tan(0.5 * (std::atan(s) + std::atan(t)));
    if (steepest >= SteepSlope)
        return chord;
    return mean + (steepest - GentleSlope) / (SteepSlope - GentleSlope) * (chord - mean);
}

class MaskIntegrator {
public:
    // Raises IntegrationError for a domain of no pixel, of another size than
    // columns × rows, or empty. threads: its making spread as integrate's;
    // solves: Many for one that will solve for many fields, which keeps a
    // direct factor of larger domains.
    MaskIntegrator(int columns, int rows, std::span<const uint8_t> inside, int threads = 0,
                   Solves solves = Solves::Few);

    // Whether field lies on this domain.
    bool fits(const GradientField &field) const;
    // As Integrate(field, Integration::Mask, threads); a field that does
    // not fit: std::invalid_argument. Safe to call from several threads.
    Integrated integrate(const GradientField &field, int threads = 0, const rt::CancelToken *cancel = nullptr) const;

private:
    GridLaplacian laplacian_;
};

// The slopes, with the unresolved pixels of the domain filled as Integrate
// does; the count in filled.
GradientField Filled(const GradientField &field, int &filled);

// Recovered against true heights over the domain, after taking away the mean
// difference there: RMS and largest difference, each also as a share of the
// true heights' range (0 when both are 0, infinite for an error over a flat
// truth). Raises IntegrationError when the sizes differ or the domain is
// empty.
struct HeightError {
    double rms = 0, max = 0, range = 0;
    double rmsShare = 0, maxShare = 0; // fractions, not percent
    std::size_t pixels = 0;
};
HeightError Compare(std::span<const double> truth, std::span<const double> recovered,
                    std::span<const uint8_t> inside);

// "heights (dct): rms 0.000123 (0.0456% of range), max 0.00101", each number
// to three significant digits with '.', for the command line and the window;
// "(range 0)" for a range below the resolution of the errors' doubles (the
// rms more than 1 / epsilon times the range, a range of 0 under any error).
QString HeightErrorLine(Integration method, const HeightError &error);

} // namespace recovery
