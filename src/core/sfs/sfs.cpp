// SPDX-License-Identifier: GPL-3.0-or-later
#include "sfs/sfs.h"

#include "heights/integrate.h"
#include "stereo/stereo.h"

#include <QCoreApplication>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace sfs {

namespace {

// Holds what every shading method shares: making a Problem from a height field or an image file,
// gathering its known heights, checking it, stepping a solver and measuring the result. A caller
// builds the Problem, adds heights, then calls Solve, which runs Check before the factory in the
// method's table entry. Solver::step drives the method's iterate, then reports by way of
// GradientsOf and Residual; ReportLine and ValuesCsv turn the outcome into text. Pixels share one
// row-major index, Problem::at, in the image, the mask, the heights and the gradients alike.
QString threeDigits(double value)
{
    // A NaN takes this branch too, so it also reads "inf".
    if (!std::isfinite(value))
        return QStringLiteral("inf");
    std::array<char, 32> text;
    // The text gets no terminating zero, so its length comes from the returned end. The decimal
    // sign is '.' in any locale; 2.2345 gives 2.23 and 1234 gives 1.23e+03.
    const auto end = std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::general, 3).ptr;
    return QString::fromLatin1(text.data(), end - text.data());
}

QString shortest(double value)
{
    std::array<char, 32> text;
    // Without a precision the result is the shortest text that reads back as the same double, so
    // the CSV loses nothing.
    const auto end = std::to_chars(text.data(), text.data() + text.size(), value).ptr;
    return QString::fromLatin1(text.data(), end - text.data());
}

bool onDomain(const Problem &problem, int c, int r)
{
    // The bounds must be tested before the index is formed: with 10 columns, at(-1, 1) wraps to 9,
    // the last pixel of the row above, and would pass as a neighbour.
    return c >= 0 && r >= 0 && c < problem.columns && r < problem.rows && problem.inside[problem.at(c, r)];
}

} // namespace

// The argument is moved from, so the UTF-8 copy is taken from message_, which is declared and
// therefore set first. what() points into that copy and is valid only while the exception lives.
Refusal::Refusal(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}

Divergence::Divergence(int iteration)
    : Refusal(QCoreApplication::translate("ShapeFromShading", "Метод разошёлся на итерации %1: высота перестала быть конечным числом.").arg(iteration)),
      iteration_(iteration)
{
}

// z_ takes its size from the member problem_, the parameter having been moved from; this relies on
// problem_ being declared first. The limit is at least 1, so a solver built with no iteration
// count still runs once.
Solver::Solver(Problem problem)
    : problem_(std::move(problem)), z_(problem_.size(), 0.0), limit_(std::max(problem_.iterations, 1))
{
}

Report Solver::step(int count, const std::atomic<bool> *cancel)
{
    // A solver already finished skips the loop, so stepping it again just repeats the report.
    for (int k = 0; k < count && !finished_; ++k) {
        // Polled only between iterations, so a cancel never leaves a sweep half done. Relaxed
        // order is enough, as no other data is read on the strength of the flag.
        if (cancel && cancel->load(std::memory_order_relaxed))
            break;
        const bool converged = iterate();
        // Counted before the heights are checked, so that Divergence names the iteration that
        // spoiled them, the first being 1.
        ++done_;
        // Only z_ is examined: a method that works on its own arrays must copy its heights there
        // before iterate returns, as the Lax-Friedrichs sweeps do in publish.
        for (const double z : z_) {
            if (!std::isfinite(z))
                throw Divergence(done_);
        }
        finished_ = converged || done_ >= limit_;
    }
    return report();
}

Report Solver::report() const
{
    Report out;
    out.iterations = done_;
    out.finished = finished_;
    std::vector<double> p, q;
    // The residual takes gradients differenced from the heights, not the virtual gradients(), so
    // it judges the heights themselves even for a method that keeps its own orientation.
    GradientsOf(problem_, z_, p, q);
    out.residual = Residual(problem_, p, q);
    if (problem_.truth) {
        out.rmsShare = recovery::Compare(problem_.truth->z, z_, problem_.inside).rmsShare;
        // Here p and q are refilled with the method's own orientation, which the angular error is
        // about; the residual must be taken before this.
        gradients(p, q);
        out.angularError = MeanAngularError(*problem_.truth, p, q, Interior(problem_));
    }
    return out;
}

void Solver::gradients(std::vector<double> &p, std::vector<double> &q) const { GradientsOf(problem_, z_, p, q); }

const MethodEntry &EntryOf(Method method)
{
    for (const MethodEntry &entry : Methods) {
        if (entry.method == method)
            return entry;
    }
    // A method absent from the table gets the first entry, so the reference returned is always
    // valid.
    return Methods.front();
}

std::optional<Method> MethodNamed(const QString &name)
{
    // The match is exact, case included: "fmm" is found, "FMM" is not.
    for (const MethodEntry &entry : Methods) {
        if (name == QLatin1String(entry.name))
            return entry.method;
    }
    return std::nullopt;
}

// Compared exactly with zero: the slightest tilt makes the source oblique, and Check then refuses
// a method that takes only the vertical one.
bool SourceVertical(const reflectance::Lighting &light) { return light.sourceP == 0 && light.sourceQ == 0; }

std::vector<std::size_t> SingularPoints(const Problem &problem)
{
    // The largest is taken over the domain alone. On an empty domain it stays at minus infinity
    // and no point is found.
    double largest = -std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < problem.size(); ++i) {
        if (problem.inside[i])
            largest = std::max(largest, problem.image[i]);
    }
    std::vector<std::size_t> points;
    for (int r = 0; r < problem.rows; ++r) {
        for (int c = 0; c < problem.columns; ++c) {
            const std::size_t i = problem.at(c, r);
            // The margin is absolute: with a largest brightness of 0.95, pixels from 0.949 up
            // remain candidates.
            if (!problem.inside[i] || problem.image[i] < largest - SingularWithin)
                continue;
            bool peak = true;
            for (int dr = -1; dr <= 1 && peak; ++dr) {
                for (int dc = -1; dc <= 1 && peak; ++dc) {
                    // Equality keeps the peak, so a flat patch with nothing brighter around it
                    // yields each of its pixels, not one. Neighbours off the domain have no say.
                    if ((dc || dr) && onDomain(problem, c + dc, r + dr))
                        peak = problem.image[problem.at(c + dc, r + dr)] <= problem.image[i];
                }
            }
            if (peak)
                points.push_back(i);
        }
    }
    return points;
}

bool RisesFromKnown(const Problem &problem)
{
    const Knowns k = problem.knowns;
    // The minimum outweighs the rest: minimum with singular points rises, border with singular
    // points falls, border alone rises. Lax-Friedrichs takes the sign of its unknown from this, so
    // the flags must be set before the solver is made.
    return (k & KnownMinimum) || ((k & KnownBorder) && !(k & KnownSingular));
}

bool HasRim(const Problem &problem)
{
    // A domain that fills the whole image has no rim, even though it ends at the image's border.
    return std::find(problem.inside.begin(), problem.inside.end(), uint8_t(0)) != problem.inside.end();
}

Problem ProblemOf(const surface::HeightField &field, const reflectance::Lighting &light)
{
    Problem problem;
    problem.columns = field.columns;
    problem.rows = field.rows;
    problem.pitch = field.pitch;
    problem.inside = field.inside;
    problem.light = light;
    problem.image.assign(field.size(), 0.0);
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field.inside[i])
            problem.image[i] = surface::BrightnessOf(light, field.p[i], field.q[i]).phi;
    }
    // The truth keeps the field's own gradients, those the image was rendered from, not
    // differences of its heights.
    problem.truth = Truth{field.z, field.p, field.q};
    return problem;
}

reflectance::Lighting LightingOfVector(reflectance::Model model, double x, double y, double z, float s, float n)
{
    // Written as a negation so that a NaN z is refused as well; it also keeps the division below
    // from meeting a zero.
    if (!(z > 0) || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z))
        throw Refusal(QCoreApplication::translate("ShapeFromShading", "Источник ниже горизонта или на нём: он не освещает поверхность сверху."));
    // Scaling to z = 1 gives the source's slopes, and y changes sign because it points up in the
    // camera's frame and down in the map's: (1, 1, 2) becomes (0.5, -0.5).
    return reflectance::Lighting::of(model, x / z, -y / z, s, n);
}

Problem FileProblem(const surface::HeightImage &image, const surface::HeightImage &mask,
                    const reflectance::Lighting &light)
{
    if (mask.width != image.width || mask.height != image.height)
        throw Refusal(QCoreApplication::translate("ShapeFromShading", "Маска размером %1 × %2 пикселей, а изображение %3 × %4: они должны быть одного размера.")
                          .arg(mask.width)
                          .arg(mask.height)
                          .arg(image.width)
                          .arg(image.height));
    Problem problem;
    problem.columns = image.width;
    problem.rows = image.height;
    // The image's width is the unit of length, so recovered heights are in image widths: 400
    // columns give a pitch of 0.0025.
    problem.pitch = 1.0 / image.width;
    problem.image = image.value;
    problem.inside.resize(mask.value.size());
    // Strictly above: a mask value of exactly 0.5 is off the domain.
    for (std::size_t i = 0; i < mask.value.size(); ++i)
        problem.inside[i] = mask.value[i] > 0.5;
    problem.light = light;
    return problem;
}

void AddSingularHeights(Problem &problem, const std::vector<std::size_t> &points)
{
    problem.knowns |= KnownSingular;
    // Column and row are the inverse of Problem::at: with 10 columns, index 23 is column 3, row 2.
    for (const std::size_t i : points)
        problem.heights.push_back({int(i % std::size_t(problem.columns)), int(i / std::size_t(problem.columns)),
                                   problem.truth ? problem.truth->z[i] : 0.0});
}

void AddKnownHeights(Problem &problem, Knowns knowns)
{
    // Refused before anything is added, so the problem is left as it was. The rim alone passes
    // without a truth, since it brings no heights.
    if ((knowns & (KnownSingular | KnownBorder | KnownMinimum)) && !problem.truth)
        throw Refusal(QCoreApplication::translate("ShapeFromShading", "Высоты особых точек, края изображения и самой низкой точки известны только для "
                         "поверхности с истинной формой; для файла задайте их точками."));
    problem.knowns |= knowns;
    // Reads the truth unchecked, so it may be called only under the flags tested above. A pixel
    // that is both singular and on the border enters the list twice, with the same height.
    const auto add = [&](std::size_t i) {
        problem.heights.push_back({int(i % std::size_t(problem.columns)), int(i / std::size_t(problem.columns)),
                                   problem.truth->z[i]});
    };
    if (knowns & KnownSingular)
        AddSingularHeights(problem, SingularPoints(problem));
    if (knowns & KnownBorder) {
        for (int r = 0; r < problem.rows; ++r) {
            for (int c = 0; c < problem.columns; ++c) {
                // The image's border, not the domain's rim: a domain that stays clear of the
                // image's edges adds nothing here.
                const bool border = r == 0 || c == 0 || r == problem.rows - 1 || c == problem.columns - 1;
                if (border && problem.inside[problem.at(c, r)])
                    add(problem.at(c, r));
            }
        }
    }
    // The outermost rows and columns are skipped. Of equal lowest heights the first in row order
    // is kept, and a domain with no pixel off the border adds none.
    if (knowns & KnownMinimum) {
        std::optional<std::size_t> lowest;
        for (int r = 1; r + 1 < problem.rows; ++r) {
            for (int c = 1; c + 1 < problem.columns; ++c) {
                const std::size_t i = problem.at(c, r);
                if (problem.inside[i] && (!lowest || problem.truth->z[i] < problem.truth->z[*lowest]))
                    lowest = i;
            }
        }
        if (lowest)
            add(*lowest);
    }
}

namespace {

// The first pixel, in row order, of a part of the domain (its 4-connected
// pixels) without a known height: the methods that build outward from the
// known ones never reach it.
std::optional<std::size_t> unreached(const Problem &problem)
{
    // A flood fill from all the known pixels at once. Their positions index the arrays without a
    // bounds test, so Check must have verified them before calling this.
    std::vector<uint8_t> reached(problem.size(), 0);
    std::vector<std::size_t> front;
    for (const KnownHeight &known : problem.heights) {
        const std::size_t i = problem.at(known.column, known.row);
        if (!reached[i]) {
            // Marked when pushed rather than when popped, so that no pixel enters the stack twice.
            reached[i] = 1;
            front.push_back(i);
        }
    }
    while (!front.empty()) {
        const std::size_t i = front.back();
        front.pop_back();
        const int c = int(i % std::size_t(problem.columns)), r = int(i / std::size_t(problem.columns));
        // Parts that touch only at a corner count as separate, in keeping with updates that draw
        // on the four side neighbours.
        for (const auto &[dc, dr] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
            if (onDomain(problem, c + dc, r + dr) && !reached[problem.at(c + dc, r + dr)]) {
                reached[problem.at(c + dc, r + dr)] = 1;
                front.push_back(problem.at(c + dc, r + dr));
            }
        }
    }
    for (std::size_t i = 0; i < problem.size(); ++i) {
        if (problem.inside[i] && !reached[i])
            return i;
    }
    return std::nullopt;
}

} // namespace

// The order of the tests matters: the sizes are settled before any array is indexed, and the known
// points are placed on the domain before unreached starts from them.
void Check(Method method, const Problem &problem)
{
    const MethodEntry &entry = EntryOf(method);
    // Computed from the dimensions because Problem::size() is merely the mask's length, one of the
    // things being verified.
    const std::size_t n = std::size_t(problem.columns) * std::size_t(problem.rows);
    if (problem.columns < 3 || problem.rows < 3 || !(problem.pitch > 0))
        throw Refusal(QCoreApplication::translate("ShapeFromShading", "Изображение меньше 3 × 3 пикселей: восстанавливать форму не по чему."));
    if (problem.image.size() != n || problem.inside.size() != n)
        throw Refusal(QCoreApplication::translate("ShapeFromShading", "Маска другого размера, чем изображение."));
    if (problem.truth && (problem.truth->z.size() != n || problem.truth->p.size() != n || problem.truth->q.size() != n))
        throw Refusal(QCoreApplication::translate("ShapeFromShading", "Истинная форма другого размера, чем изображение."));
    std::size_t domain = 0, dark = 0, saturated = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (!problem.inside[i])
            continue;
        if (!std::isfinite(problem.image[i]))
            throw Refusal(QCoreApplication::translate("ShapeFromShading", "В изображении есть яркость, не являющаяся конечным числом."));
        ++domain;
        // Each comparison adds 0 or 1. The refusals below need every domain pixel to be dark, or
        // every one saturated; a single exception lets the image through.
        dark += problem.image[i] <= 0;
        saturated += problem.image[i] >= 1;
    }
    if (domain == 0)
        throw Refusal(QCoreApplication::translate("ShapeFromShading", "Область поверхности пуста: восстанавливать форму негде."));
    if (dark == domain)
        throw Refusal(QCoreApplication::translate("ShapeFromShading", "Изображение тёмное целиком: яркость ничего не говорит о форме."));
    if (saturated == domain)
        throw Refusal(QCoreApplication::translate("ShapeFromShading", "Изображение насыщено целиком: яркость ничего не говорит о форме."));
    const reflectance::Lighting &light = problem.light;
    if (!std::isfinite(light.sourceP) || !std::isfinite(light.sourceQ) || !(light.sourceZ > 0))
        throw Refusal(QCoreApplication::translate("ShapeFromShading", "Источник ниже горизонта или на нём: он не освещает поверхность сверху."));
    if (!entry.anySource && !SourceVertical(light)) {
        // The caption is itself the translation key, which translate takes as UTF-8; the named
        // array keeps those bytes alive during the call.
        const QByteArray caption = QString::fromUtf16(entry.caption).toUtf8();
        throw Refusal(QCoreApplication::translate("ShapeFromShading", "Метод «%1» берёт только источник прямо над поверхностью (0 ; 0).")
                          .arg(QCoreApplication::translate("ShapeFromShading", caption.constData())));
    }
    for (const KnownHeight &known : problem.heights) {
        if (!onDomain(problem, known.column, known.row))
            throw Refusal(QCoreApplication::translate("ShapeFromShading", "Точка (%1 ; %2) с известной высотой лежит вне области поверхности.")
                              .arg(known.column)
                              .arg(known.row));
        if (!std::isfinite(known.z))
            throw Refusal(QCoreApplication::translate("ShapeFromShading", "Высота точки (%1 ; %2) не является конечным числом.").arg(known.column).arg(known.row));
    }
    if (entry.needsHeights && problem.heights.empty())
        throw Refusal(QCoreApplication::translate("ShapeFromShading", "Методу нужны высоты каких-нибудь точек: особых точек, края изображения, самой низкой "
                         "точки или заданных."));
    if (entry.needsHeights) {
        if (const std::optional<std::size_t> cut = unreached(problem))
            throw Refusal(QCoreApplication::translate("ShapeFromShading", "Часть области поверхности у точки (%1 ; %2) не связана ни с одной точкой "
                             "известной высоты: метод до неё не дойдёт.")
                              .arg(*cut % std::size_t(problem.columns))
                              .arg(*cut / std::size_t(problem.columns)));
    }
    // The demand lapses where the domain fills the image, as there is then no contour to give
    // normals on.
    if (entry.needsRim && !(problem.knowns & KnownRim) && HasRim(problem))
        throw Refusal(QCoreApplication::translate("ShapeFromShading", "Методу нужен заслоняющий контур: нормали на краю области."));
    // For a method that also needs the rim, this catches the image without one: the test above
    // lets it pass, and only the border's heights can then help.
    if (entry.needsEdgeUnderSourceAbove && SourceVertical(light) && !(problem.knowns & KnownBorder)
        && !((problem.knowns & KnownRim) && HasRim(problem)))
        throw Refusal(QCoreApplication::translate("ShapeFromShading", "Под источником прямо над поверхностью метод не сдвинется с плоского начала: "
                         "дайте ему высоты на краю изображения или заслоняющий контур."));
}

std::unique_ptr<Solver> Solve(Method method, Problem problem)
{
    Check(method, problem);
    const MethodEntry &entry = EntryOf(method);
    // Zero or less means unset. The defaults go into this function's own copy, so the caller's
    // problem keeps its zeros and can be solved again by another method with that method's values.
    if (problem.iterations <= 0)
        problem.iterations = entry.iterations;
    if (problem.tolerance <= 0)
        problem.tolerance = entry.tolerance;
    return entry.make(problem);
}

void GradientsOf(const Problem &problem, const std::vector<double> &z, std::vector<double> &p, std::vector<double> &q)
{
    p.assign(problem.size(), 0.0);
    q.assign(problem.size(), 0.0);
    const double h = problem.pitch;
    // The step (dc, dr) picks the axis. Heights 0.1 and 0.3 on either side of a pixel at pitch 0.1
    // give 0.2 / 0.2 = 1; with one side off the domain the difference spans a single pitch
    // instead.
    const auto slope = [&](int c, int r, int dc, int dr) {
        const bool ahead = onDomain(problem, c + dc, r + dr), behind = onDomain(problem, c - dc, r - dr);
        const double here = z[problem.at(c, r)];
        if (ahead && behind)
            return (z[problem.at(c + dc, r + dr)] - z[problem.at(c - dc, r - dr)]) / (2 * h);
        if (ahead)
            return (z[problem.at(c + dc, r + dr)] - here) / h;
        if (behind)
            return (here - z[problem.at(c - dc, r - dr)]) / h;
        return 0.0;
    };
    for (int r = 0; r < problem.rows; ++r) {
        for (int c = 0; c < problem.columns; ++c) {
            const std::size_t i = problem.at(c, r);
            if (!problem.inside[i])
                continue;
            // Negated because p and q are minus the height's derivatives: a surface rising to the
            // right has a negative p.
            p[i] = -slope(c, r, 1, 0);
            q[i] = -slope(c, r, 0, 1);
        }
    }
}

std::vector<uint8_t> Interior(const Problem &problem)
{
    std::vector<uint8_t> interior(problem.size(), 0);
    // Starting one pixel in keeps the 3 × 3 block inside the arrays, and leaves the image's
    // outermost pixels out even where they belong to the domain.
    for (int r = 1; r + 1 < problem.rows; ++r) {
        for (int c = 1; c + 1 < problem.columns; ++c) {
            bool all = true;
            for (int dr = -1; dr <= 1 && all; ++dr) {
                for (int dc = -1; dc <= 1 && all; ++dc)
                    all = problem.inside[problem.at(c + dc, r + dr)] != 0;
            }
            interior[problem.at(c, r)] = all;
        }
    }
    return interior;
}

double Residual(const Problem &problem, const std::vector<double> &p, const std::vector<double> &q)
{
    double squares = 0;
    std::size_t count = 0;
    for (std::size_t i = 0; i < problem.size(); ++i) {
        if (!problem.inside[i])
            continue;
        // The gradients are narrowed to float, the type in which the truth's gradients are held.
        const double d = surface::BrightnessOf(problem.light, float(p[i]), float(q[i])).phi - problem.image[i];
        squares += d * d;
        ++count;
    }
    return count ? std::sqrt(squares / double(count)) : 0.0;
}

double MeanAngularError(const Truth &truth, const std::vector<double> &p, const std::vector<double> &q,
                        const std::vector<uint8_t> &mask)
{
    double sum = 0;
    std::size_t count = 0;
    for (std::size_t i = 0; i < mask.size(); ++i) {
        if (!mask[i])
            continue;
        sum += recovery::AngleBetween(p[i], q[i], truth.p[i], truth.q[i]);
        ++count;
    }
    // An empty mask gives 0, as with a domain too thin to have interior pixels; there it means
    // nothing was averaged, not a perfect match.
    return count ? sum / double(count) : 0.0;
}

QString ReportLine(Method method, const Report &report)
{
    QString line = QStringLiteral("%1: %2 iterations").arg(QLatin1String(EntryOf(method).name)).arg(report.iterations);
    // The share is a fraction, hence the factor: 0.0219 prints as 2.19%.
    if (report.rmsShare)
        line += QStringLiteral(", rms %1% of range").arg(threeDigits(100 * *report.rmsShare));
    if (report.angularError)
        line += QStringLiteral(", mean angular error %1°").arg(threeDigits(*report.angularError));
    return line + QStringLiteral(", brightness residual %1").arg(threeDigits(report.residual));
}

QByteArray ValuesCsv(const Solver &solver)
{
    const Problem &problem = solver.problem();
    std::vector<double> p, q;
    // The method's own orientation, as in the report's angular error, so the p and q columns need
    // not equal differences of the z column.
    solver.gradients(p, q);
    QByteArray out("x,y,z,z_true,p,q,error_deg\n");
    const std::vector<double> &z = solver.heights();
    for (int r = 0; r < problem.rows; ++r) {
        for (int c = 0; c < problem.columns; ++c) {
            const std::size_t i = problem.at(c, r);
            if (!problem.inside[i])
                continue;
            QString line = QStringLiteral("%1,%2,%3,").arg(c).arg(r).arg(shortest(z[i]));
            // Only the value is left out, its commas stay, so every line has seven fields: without
            // a truth one may read 3,4,0.5,,0.1,0.2, with the last field empty.
            if (problem.truth)
                line += shortest(problem.truth->z[i]);
            line += QStringLiteral(",%1,%2,").arg(shortest(p[i]), shortest(q[i]));
            if (problem.truth)
                line += shortest(recovery::AngleBetween(p[i], q[i], problem.truth->p[i], problem.truth->q[i]));
            out += line.toLatin1() + '\n';
        }
    }
    return out;
}

} // namespace sfs
