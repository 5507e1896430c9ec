// SPDX-License-Identifier: GPL-3.0-or-later
// Shape from one image: heights recovered from a single brightness image, a
// source and a domain, by one of the methods of the table below, each saying
// what else it must know. A method is stepped some iterations at a time, and
// after each step reports its heights, how well they re-render the image and,
// where the true surface is known, how far they are from it.
//
// The frame is the surface's: pixel (c, r) at x to the right and y downward,
// pitch apart; p = -dz/dx, q = -dz/dy, the normal (p, q, 1), the source
// (ps, qs, 1) in the map's frame.
#pragma once

#include "reflectance/models.h"
#include "surface/surface.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace sfs {

enum class Method { FastMarching, LaxFriedrichs, Horn, TsaiShah };

// What may be known besides the image, as flags.
enum Known : uint8_t {
    // The heights at the singular points: the brightest pixels, the local
    // maxima of the brightness within SingularWithin of the largest.
    KnownSingular = 1,
    // The occluding boundary: on the domain's rim the normal is perpendicular
    // to the view and points outwards.
    KnownRim = 2,
    // The heights of the domain's pixels on the image's border.
    KnownBorder = 4,
    // The height of the domain's lowest point off the border.
    KnownMinimum = 8,
};
using Knowns = uint8_t;

inline constexpr double SingularWithin = 1e-3;
// Fast marching and Lax-Friedrichs take no brightness below this, so that
// every slope stays finite: a darker pixel is taken as this bright, a slope
// of at most sqrt(1 / 0.05^2 - 1), about 20 (87 degrees), where the rim's is
// infinite.
inline constexpr double BrightnessFloor = 0.05;

struct KnownHeight {
    int column = 0, row = 0;
    double z = 0;
};

// The true surface, where the image was made from one.
struct Truth {
    std::vector<double> z;
    std::vector<float> p, q;
};

struct Problem {
    int columns = 0, rows = 0;
    double pitch = 0;
    std::vector<double> image;   // the brightness, row by row
    std::vector<uint8_t> inside; // 1 on the domain
    reflectance::Lighting light; // the model and the source
    Knowns knowns = 0;
    // Every height given: the singular points', the border's, the minimum's
    // and the chosen points'.
    std::vector<KnownHeight> heights;
    std::optional<Truth> truth;
    int iterations = 0;    // the most; 0 for the method's own
    double tolerance = 0;  // a change that ends the iterations; 0 for the method's own

    std::size_t at(int c, int r) const { return std::size_t(r) * std::size_t(columns) + std::size_t(c); }
    std::size_t size() const { return inside.size(); }
};

// Why a problem cannot be solved, as a sentence in the interface language.
class Refusal : public std::exception {
public:
    explicit Refusal(QString message);
    const QString &message() const { return message_; }
    const char *what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QByteArray utf8_;
};

// A height stopped being a finite number: the run ends at that iteration.
class Divergence : public Refusal {
public:
    explicit Divergence(int iteration);
    int iteration() const { return iteration_; }

private:
    int iteration_;
};

// After some iterations: the residual is the RMS over the domain of the image
// re-rendered from the heights against the input; with a truth, the RMS
// height error after taking away the mean difference as a share of the true
// range, and the mean angle in degrees between the method's normals and the
// true ones over the domain less its outer ring of pixels.
struct Report {
    int iterations = 0;
    double residual = 0;
    std::optional<double> rmsShare, angularError;
    bool finished = false; // converged, or the iterations spent
};

class Solver {
public:
    virtual ~Solver() = default;

    // Runs up to count more iterations, fewer where the method finishes or
    // cancel turns true (polled before each one), and reports. Raises
    // Divergence where a height stops being finite.
    Report step(int count, const std::atomic<bool> *cancel = nullptr);
    // The report on the state as it is, without iterating.
    Report report() const;

    // The heights so far, row by row at the image's size; 0 off the domain.
    const std::vector<double> &heights() const { return z_; }
    // The method's orientation of every pixel; 0 off the domain.
    virtual void gradients(std::vector<double> &p, std::vector<double> &q) const;
    int iterations() const { return done_; }
    bool finished() const { return finished_; }
    const Problem &problem() const { return problem_; }

protected:
    explicit Solver(Problem problem);
    // One iteration; true where the method has converged or is done.
    virtual bool iterate() = 0;
    int limit() const { return limit_; }

    Problem problem_;
    std::vector<double> z_;
    int limit_ = 0;

private:
    int done_ = 0;
    bool finished_ = false;
};

struct MethodEntry {
    Method method;
    const char *name;          // on the command line: "fmm"
    const char16_t *caption;   // in the window
    bool anySource;            // false: the source straight above only
    Knowns uses;               // what it takes
    bool needsHeights;         // some known heights
    bool needsRim;             // the occluding boundary, where the domain has a rim
    // Under the source straight above a flat start is a standstill (no
    // brightness changes to first order): the border's heights or a rim
    // must move it.
    bool needsEdgeUnderSourceAbove;
    bool converges;            // false: shown to fail on these images
    int iterations;            // its own most iterations
    double tolerance;          // its own change that ends the iterations
    std::unique_ptr<Solver> (*make)(const Problem &problem);
};

std::unique_ptr<Solver> MakeFastMarching(const Problem &problem);
std::unique_ptr<Solver> MakeLaxFriedrichs(const Problem &problem);
std::unique_ptr<Solver> MakeHorn(const Problem &problem);
std::unique_ptr<Solver> MakeTsaiShah(const Problem &problem);

inline constexpr std::array<MethodEntry, 4> Methods{{
    {Method::FastMarching, "fmm", u"" QT_TRANSLATE_NOOP("ShapeFromShading", "Быстрый марш (Киммел–Сетиан)"),
     false, KnownSingular | KnownBorder | KnownMinimum, true, false, false, true, 1, 0, MakeFastMarching},
    {Method::LaxFriedrichs, "lf",
     u"" QT_TRANSLATE_NOOP("ShapeFromShading", "Развёртки Лакса–Фридрихса (Као, Ошер, Цянь)"), true,
     KnownSingular | KnownBorder | KnownMinimum, true, false, false, true, 5000, 1e-7, MakeLaxFriedrichs},
    {Method::Horn, "horn", u"" QT_TRANSLATE_NOOP("ShapeFromShading", "Вариационный метод Хорна"), true,
     KnownRim | KnownBorder, false, true, true, true, 2500, 1e-9, MakeHorn},
    {Method::TsaiShah, "tsai-shah",
     u"" QT_TRANSLATE_NOOP("ShapeFromShading", "Цай–Шах (линейный; на этих изображениях не сходится к поверхности)"),
     true, 0, false, false, false, false, 20, 0, MakeTsaiShah},
}};

const MethodEntry &EntryOf(Method method);
std::optional<Method> MethodNamed(const QString &name);

// A source the method takes: the light's source straight above, or any.
bool SourceVertical(const reflectance::Lighting &light);

// The singular points of an image: the domain's pixels whose brightness is
// at least every 8-neighbour's on the domain and within SingularWithin of
// the domain's largest.
std::vector<std::size_t> SingularPoints(const Problem &problem);

// Fast marching and Lax-Friedrichs build the heights outward from the known
// ones, rising away from them where the lowest point's height is given, or
// the border's without the singular points'; falling away from them
// otherwise, the brightest points taken as the tops.
bool RisesFromKnown(const Problem &problem);

// Whether the domain has an occluding boundary: some pixel of the image off it.
bool HasRim(const Problem &problem);

// The image of a height field under a light: each pixel's brightness by the
// surface's one-point rule, 0 where not lit; with its truth.
Problem ProblemOf(const surface::HeightField &field, const reflectance::Lighting &light);

// The light of a source given as a vector in the photographs' camera
// coordinates (x to the right, y up, z toward the camera), under the model
// with s and n. Raises Refusal for a source on or below the horizon.
reflectance::Lighting LightingOfVector(reflectance::Model model, double x, double y, double z, float s, float n);

// A greyscale image file's problem: the brightness its values v / v_max, the
// domain the mask's pixels above half its range, the pitch 1 / width; no
// truth. Raises Refusal for a mask of another size than the image.
Problem FileProblem(const surface::HeightImage &image, const surface::HeightImage &mask,
                    const reflectance::Lighting &light);

// Adds the heights the knowns stand for, read from the truth (singular,
// border, minimum), to the problem's heights and its knowns. Raises Refusal
// for a height known but no truth to read it from.
void AddKnownHeights(Problem &problem, Knowns knowns);

// Adds the given pixels as the singular points: each at the truth's height
// there, or at 0 without a truth (the tops of an image all at one level).
void AddSingularHeights(Problem &problem, const std::vector<std::size_t> &points);

// The method's solver for the problem, or Refusal naming what is wrong or
// missing: an empty domain, sizes that differ, a source below the horizon or
// one the method cannot take, an image all dark or all saturated, a known
// the method needs.
std::unique_ptr<Solver> Solve(Method method, Problem problem);
// What Solve refuses, without making the solver.
void Check(Method method, const Problem &problem);

// Gradients of heights over the domain: central differences, one-sided
// where a neighbour is off it, 0 where both are.
void GradientsOf(const Problem &problem, const std::vector<double> &z, std::vector<double> &p,
                 std::vector<double> &q);

// The domain's pixels less its outer ring: all 8 neighbours on the domain.
std::vector<uint8_t> Interior(const Problem &problem);

// The RMS over the domain of the brightness of gradients against the image.
double Residual(const Problem &problem, const std::vector<double> &p, const std::vector<double> &q);

// The mean angle in degrees between gradients and the truth's over a mask.
double MeanAngularError(const Truth &truth, const std::vector<double> &p, const std::vector<double> &q,
                        const std::vector<uint8_t> &mask);

// "fmm: 1 iterations, rms 2.2% of range, mean angular error 1.5°, brightness
// residual 0.0123", each number to three significant digits with '.'; the
// error parts only where the report has them.
QString ReportLine(Method method, const Report &report);

// The header x,y,z,z_true,p,q,error_deg and one line per pixel of the
// domain in row order: column, row, the recovered height, the true one, the
// method's gradient, the angle to the true normal in degrees (z_true and
// error_deg empty without a truth).
QByteArray ValuesCsv(const Solver &solver);

} // namespace sfs
