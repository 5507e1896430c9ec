// SPDX-License-Identifier: GPL-3.0-or-later
#include "photos/lights.h"

#include <Eigen/Dense>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <deque>
#include <optional>

namespace photos {

namespace {

using Reason = PhotoError::Reason;
using Vector = std::array<double, 3>;

// Gets one light direction per photograph, either by parsing a text list of vectors or by
// measuring photos of a mirror sphere, and writes such lists back. For the sphere, Calibrate fits
// a circle to the mask's edge once, then finds each photo's highlight and mirrors the view
// direction about the sphere's normal there. Both ways end in the same check that the directions
// span space, and problems found on the way are thrown as PhotoError through refuse. Image rows
// grow downwards while a light's y points up, so y changes sign between the two.
constexpr double Pi = 3.14159265;

[[noreturn]] void refuse(Reason reason, const QString &message) { throw PhotoError(reason, message); }

// The unit vector along v, normalised again until it stays put, so that a
// unit direction written out and read back is the same bits.
Vector unit(Vector v)
{
    // One division can leave the length a rounding error away from 1, and the next would shift the
    // last bits again. The eight passes bound the loop in case rounding never settles. v must not
    // be the zero vector.
    for (int pass = 0; pass < 8; ++pass) {
        const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        const Vector next{v[0] / length, v[1] / length, v[2] / length};
        if (next == v)
            break;
        v = next;
    }
    return v;
}

// The length of v without overflow or underflow on the way; 0 only for the zero vector.
double lengthOf(const Vector &v)
{
    // Dividing by the largest component keeps each square at most 1: (3e200, 4e200, 0) gives 4e200
    // · √(0.5625 + 1) = 5e200, where squaring directly would overflow.
    const double largest = std::max({std::abs(v[0]), std::abs(v[1]), std::abs(v[2])});
    if (largest == 0 || !std::isfinite(largest))
        return largest;
    const double x = v[0] / largest, y = v[1] / largest, z = v[2] / largest;
    return largest * std::sqrt(x * x + y * y + z * z);
}

// The whole token must be one finite number. from_chars ignores the locale and takes no leading
// plus, so "1.5x" and "+1" are refused, while "inf" and "nan" parse and then fail the finite test.
std::optional<double> numberOf(const QByteArray &token)
{
    double value = 0;
    const char *end = token.constData() + token.size();
    const auto [ptr, error] = std::from_chars(token.constData(), end, value);
    if (error != std::errc() || ptr != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString fixed(double value, int decimals)
{
    // The sign goes only if every digit is 0: "-0.0000" has 5 zeros among 7 characters, the other
    // two being minus and point, while "-0.0001" has 4 and keeps its sign. The count relies on a
    // point, so decimals must be at least 1.
    QString text = QString::number(value, 'f', decimals);
    // No "-0.0000".
    if (text.startsWith(u'-') && text.mid(1).count(u'0') + 1 == text.size() - 1)
        text.remove(0, 1);
    return text;
}

} // namespace

void CheckNotCoplanar(const std::vector<Light> &lights, const QString &name)
{
    const QString coplanar = QCoreApplication::translate("Photos", "Источники (%1) лежат в одной плоскости или почти: по ним не найти ориентацию.").arg(name);
    // Fewer than three directions cannot span space, and the decomposition would then have no
    // third singular value to read.
    if (lights.size() < 3)
        refuse(Reason::LightsCoplanar, coplanar);
    Eigen::MatrixX3d s(Eigen::Index(lights.size()), 3);
    for (std::size_t k = 0; k < lights.size(); ++k)
        s.row(Eigen::Index(k)) << lights[k].direction[0], lights[k].direction[1], lights[k].direction[2];
    const Eigen::Vector3d singular = Eigen::JacobiSVD<Eigen::MatrixX3d>(s).singularValues();
    // Singular values come in falling order, so the last over the first tells how flat the set of
    // directions is. The negated comparison refuses NaN as well.
    if (!(singular[2] >= 1e-3 * singular[0]))
        refuse(Reason::LightsCoplanar, coplanar);
}

// Reads an optional line with the number of lights, then one vector per line; blank lines and
// lines starting with # are skipped anywhere. Every fault in a line is refused at once with its
// line number, and the counts are compared only after all lines are read.
std::vector<Light> ParseLights(const QByteArray &text, const QString &name, int expected, bool intensities)
{
    static const QRegularExpression separators(QStringLiteral("[ \t,]+"));
    std::vector<Light> lights;
    // −1 means that no count was given; a count that was read is at least 1.
    int declared = -1;
    bool first = true;
    // A byte order mark, as some editors write one, is no part of the first line.
    const QList<QByteArray> lines = (text.startsWith("\xEF\xBB\xBF") ? text.mid(3) : text).split('\n');
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QByteArray line = lines[n].trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        // Skipped lines are counted too, so the number agrees with what a text editor shows.
        const QString lineNumber = QString::number(n + 1);
        QList<QByteArray> tokens;
        for (const QString &token : QString::fromLatin1(line).split(separators, Qt::SkipEmptyParts))
            tokens << token.toLatin1();
        // Only the first line with content may hold a lone number; further down it fails the test
        // for three tokens.
        if (first && tokens.size() == 1) {
            first = false;
            bool whole = false;
            declared = tokens[0].toInt(&whole);
            if (!whole || declared < 1)
                refuse(Reason::LightsNumber,
                       QCoreApplication::translate("Photos", "В файле источников «%1» в строке %2 не число источников: «%3».")
                           .arg(name, lineNumber, QString::fromUtf8(tokens[0])));
            continue;
        }
        first = false;
        if (tokens.size() != 3)
            refuse(Reason::LightsNumber, QCoreApplication::translate("Photos", "В файле источников «%1» строка %2 не из трёх чисел x y z: «%3».")
                                             .arg(name, lineNumber, QString::fromUtf8(line)));
        Vector v{};
        for (int i = 0; i < 3; ++i) {
            const std::optional<double> value = numberOf(tokens[i]);
            if (!value)
                refuse(Reason::LightsNumber, QCoreApplication::translate("Photos", "В файле источников «%1» в строке %2 не число: «%3».")
                                                 .arg(name, lineNumber, QString::fromUtf8(tokens[i])));
            v[std::size_t(i)] = *value;
        }
        const double length = lengthOf(v);
        if (length == 0)
            refuse(Reason::LightsZero, QCoreApplication::translate("Photos", "В файле источников «%1» в строке %2 нулевой вектор: у него нет направления.")
                                           .arg(name, lineNumber));
        // z = 0 is refused as well, since LightingOf later divides by it.
        if (!(v[2] > 0))
            refuse(Reason::LightsBehind, QCoreApplication::translate("Photos", "В файле источников «%1» в строке %2 источник позади предмета (z ≤ 0).")
                                             .arg(name, lineNumber));
        // Scaled by a power of two, exactly, into a range where the squares neither overflow nor vanish.
        const int exponent = std::ilogb(std::max({std::abs(v[0]), std::abs(v[1]), std::abs(v[2])}));
        Light light;
        // The common factor cancels in the normalisation: (0, 3, 4) has exponent 2, becomes (0,
        // 0.75, 1) and then (0, 0.6, 0.8).
        light.direction = unit({std::scalbn(v[0], -exponent), std::scalbn(v[1], -exponent), std::scalbn(v[2], -exponent)});
        // The length is taken from the vector as read: (0, 3, 4) has intensity 5 with intensities
        // on, and 1 with them off.
        light.intensity = intensities ? length : 1;
        lights.push_back(light);
    }
    if (declared >= 0 && std::size_t(declared) != lights.size())
        refuse(Reason::LightsCount, QCoreApplication::translate("Photos", "В файле источников «%1» указано источников %2, а записано %3.")
                                        .arg(name)
                                        .arg(declared)
                                        .arg(lights.size()));
    // An expected of 0 or less switches this comparison off.
    if (expected > 0 && lights.size() != std::size_t(expected))
        refuse(Reason::LightsCount, QCoreApplication::translate("Photos", "В файле источников «%1» источников %2, а фотографий %3: нужно по источнику "
                                       "на фотографию.")
                                        .arg(name)
                                        .arg(lights.size())
                                        .arg(expected));
    // Done last, so that a wrong number of lights is reported as such and not as a flat set.
    CheckNotCoplanar(lights, name);
    return lights;
}

// Messages carry the file's name without its folders. No bytes at all is refused here; a file of
// nothing but comments goes on to ParseLights and fails its checks there.
std::vector<Light> ReadLights(const QString &path, int expected, bool intensities)
{
    const QString name = QFileInfo(path).fileName();
    QFile file;
    OpenInput(path, file);
    const QByteArray text = file.readAll();
    if (text.isEmpty())
        refuse(Reason::Empty, QCoreApplication::translate("Photos", "Файл «%1» пуст.").arg(name));
    return ParseLights(text, name, expected, intensities);
}

// Writes the form that ParseLights reads: the count, then each direction times its intensity. The
// intensity comes back only when the file is read with intensities on.
QByteArray LightsFileBytes(const std::vector<Light> &lights)
{
    QByteArray out = QByteArray::number(qsizetype(lights.size())) + '\n';
    for (const Light &light : lights) {
        for (int i = 0; i < 3; ++i) {
            const double value = light.direction[std::size_t(i)] * light.intensity;
            // to_chars without a precision writes the shortest text that reads back as the same
            // double, at most 24 characters, so 32 are enough.
            std::array<char, 32> text;
            const auto end = std::to_chars(text.data(), text.data() + text.size(), value).ptr;
            out.append(text.data(), end - text.data());
            out.append(i < 2 ? ' ' : '\n');
        }
    }
    return out;
}

double AngleFromViewer(const Light &light)
{
    // Rounding can leave z a hair above 1, where acos would give NaN. The viewer lies along (0, 0,
    // 1), so (0, 0.6, 0.8) is 36.87° away.
    return std::acos(std::clamp(light.direction[2], -1.0, 1.0)) * 180 / Pi;
}

reflectance::Lighting LightingOf(const Light &light)
{
    const auto &d = light.direction;
    // Only ratios to z are passed on, so the intensity plays no part: (0, 0.6, 0.8) gives 0 and
    // −0.75. z must not be 0, which holds for lights from ParseLights and LightOfHighlight.
    return reflectance::Lighting::of(reflectance::ModelMatte, d[0] / d[2], -d[1] / d[2], 0.5f, 16);
}

QString LightLine(int k, const Light &light)
{
    return QStringLiteral("light %1: %2 %3 %4 (%5° from the viewer)")
        .arg(k)
        .arg(fixed(light.direction[0], 4), fixed(light.direction[1], 4), fixed(light.direction[2], 4),
             fixed(AngleFromViewer(light), 2));
}

// --- a mirror sphere ------------------------------------------------------------

SphereOutline FitOutline(const Mask &mask)
{
    if (mask.count() == 0)
        refuse(Reason::ChromeMaskEmpty, QCoreApplication::translate("Photos", "В маске шара «%1» нет ни одной белой точки.").arg(mask.name));
    const auto in = [&](int c, int r) {
        return c >= 0 && r >= 0 && c < mask.width && r < mask.height &&
               mask.inside[std::size_t(r) * std::size_t(mask.width) + std::size_t(c)];
    };
    // One point for each side shared by a pixel inside the mask and one outside it; a pixel at a
    // corner of the mask gives several.
    std::vector<std::array<double, 2>> points;
    double mx = 0, my = 0;
    for (int r = 0; r < mask.height; ++r) {
        for (int c = 0; c < mask.width; ++c) {
            if (!in(c, r))
                continue;
            constexpr int steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
            for (const auto &step : steps) {
                const int c2 = c + step[0], r2 = r + step[1];
                // The image's edge is no edge of the sphere.
                if (c2 < 0 || r2 < 0 || c2 >= mask.width || r2 >= mask.height || in(c2, r2))
                    continue;
                // Pixel centres lie at half-integers, so half a step further is the middle of the
                // shared side: pixel (3, 5) and its right neighbour give (4, 5.5).
                points.push_back({c + 0.5 + 0.5 * step[0], r + 0.5 + 0.5 * step[1]});
                mx += points.back()[0];
                my += points.back()[1];
            }
        }
    }
    const QString notDisc = QCoreApplication::translate("Photos", "Маска шара «%1» не круг: её край не ложится на окружность.").arg(mask.name);
    // A mask that fills the image gives no points at all, and the means below would divide by 0.
    if (points.size() < 8)
        refuse(Reason::ChromeMaskNotDisc, notDisc);
    mx /= double(points.size());
    my /= double(points.size());
    // x² + y² + D x + E y + F = 0 by least squares, about the points' mean.
    Eigen::Matrix3d a = Eigen::Matrix3d::Zero();
    // Each point adds its share to the normal equations of D u + E w + F = −(u² + w²). Measuring u
    // and w from the mean keeps the sums small and the 3 × 3 system well conditioned.
    Eigen::Vector3d b = Eigen::Vector3d::Zero();
    for (const auto &point : points) {
        const double u = point[0] - mx, w = point[1] - my, squared = u * u + w * w;
        const Eigen::Vector3d row(u, w, 1);
        a += row * row.transpose();
        b -= row * squared;
    }
    // def holds D, E, F, so the centre is (−D/2, −E/2) from the mean and the squared radius D²/4 +
    // E²/4 − F. A circle of radius 5 centred on the mean has D = E = 0 and F = −25, hence 25.
    const Eigen::Vector3d def = a.ldlt().solve(b);
    SphereOutline outline;
    outline.x = mx - def[0] / 2;
    outline.y = my - def[1] / 2;
    const double squaredRadius = def[0] * def[0] / 4 + def[1] * def[1] / 4 - def[2];
    // Points that fix no circle, such as those on one straight line, can lead to a squared radius
    // that is not positive or not finite; NaN fails the first test too.
    if (!(squaredRadius > 0) || !std::isfinite(squaredRadius))
        refuse(Reason::ChromeMaskNotDisc, notDisc);
    outline.radius = std::sqrt(squaredRadius);
    double sum = 0;
    for (const auto &point : points) {
        const double d = std::hypot(point[0] - outline.x, point[1] - outline.y) - outline.radius;
        sum += d * d;
    }
    outline.rms = std::sqrt(sum / double(points.size()));
    // A radius below 4 pixels is refused however well the points fit.
    if (!(outline.rms <= MaxOutlineRms) || outline.radius < 4)
        refuse(Reason::ChromeMaskNotDisc,
               QCoreApplication::translate("Photos", "Маска шара «%1» не круг: её край отстоит от ближайшей окружности в среднем на %2 точки.")
                   .arg(mask.name, QString::number(outline.rms, 'f', 1)));
    return outline;
}

// Takes the mask's pixels whose brightness is within HighlightShare of the peak, groups them into
// parts, and returns the weighted centroid of all parts together, provided that none touches the
// mask's edge or lies far from that centroid. The photo must have the mask's size, because mask
// indices address its brightness; Calibrate checks this beforehand.
Highlight FindHighlight(const Photo &chrome, const Mask &mask, const SphereOutline &outline, double shadow)
{
    const int w = mask.width, h = mask.height;
    const auto at = [w](int c, int r) { return std::size_t(r) * std::size_t(w) + std::size_t(c); };
    float peak = 0;
    for (std::size_t i = 0; i < mask.inside.size(); ++i) {
        if (mask.inside[i])
            peak = std::max(peak, chrome.brightness[i]);
    }
    if (!(peak > shadow))
        refuse(Reason::NoHighlight, QCoreApplication::translate("Photos", "На снимке шара «%1» нет блика: шар нигде не ярче порога тени.").arg(chrome.name));
    const float threshold = float(peak * (1 - HighlightShare));
    const auto bright = [&](int c, int r) {
        return c >= 0 && r >= 0 && c < w && r < h && mask.inside[at(c, r)] && chrome.brightness[at(c, r)] >= threshold;
    };
    // Here a side on the image's border counts as an edge, though FitOutline ignores it: a
    // highlight cut off by the frame would have a shifted centroid.
    const auto onEdge = [&](int c, int r) {
        return !(c > 0 && mask.inside[at(c - 1, r)]) || !(c + 1 < w && mask.inside[at(c + 1, r)]) ||
               !(r > 0 && mask.inside[at(c, r - 1)]) || !(r + 1 < h && mask.inside[at(c, r + 1)]);
    };
    // The bright pixels' 8-connected parts, each with its weighted centroid.
    struct Part {
        // x and y are sums weighted by brightness and not yet divided by weight, so parts can
        // simply be added up for the common centroid.
        double weight = 0, x = 0, y = 0;
        bool touchesEdge = false;
    };
    std::vector<Part> parts;
    std::vector<uint8_t> seen(mask.inside.size(), 0);
    std::deque<std::array<int, 2>> queue;
    for (int r = 0; r < h; ++r) {
        for (int c = 0; c < w; ++c) {
            if (seen[at(c, r)] || !bright(c, r))
                continue;
            Part part;
            // Marked on entering the queue, not on leaving it, so that no pixel is queued and
            // weighed twice.
            seen[at(c, r)] = 1;
            queue.push_back({c, r});
            while (!queue.empty()) {
                const auto [pc, pr] = queue.front();
                queue.pop_front();
                const double b = chrome.brightness[at(pc, pr)];
                part.weight += b;
                // The half puts the centroid in the same coordinates as the outline, with pixel
                // centres at half-integers.
                part.x += b * (pc + 0.5);
                part.y += b * (pr + 0.5);
                part.touchesEdge = part.touchesEdge || onEdge(pc, pr);
                for (int dr = -1; dr <= 1; ++dr) {
                    for (int dc = -1; dc <= 1; ++dc) {
                        const int nc = pc + dc, nr = pr + dr;
                        // bright goes first because it checks the bounds within which seen may be
                        // indexed.
                        if (bright(nc, nr) && !seen[at(nc, nr)]) {
                            seen[at(nc, nr)] = 1;
                            queue.push_back({nc, nr});
                        }
                    }
                }
            }
            parts.push_back(part);
        }
    }
    Highlight highlight;
    highlight.peak = peak;
    double weight = 0;
    for (const Part &part : parts) {
        weight += part.weight;
        highlight.x += part.x;
        highlight.y += part.y;
    }
    // Brightness 1 at x = 10.5 and 3 at x = 11.5 give (10.5 + 34.5) / 4 = 11.25, a position finer
    // than a pixel.
    highlight.x /= weight;
    highlight.y /= weight;
    // The centroid of several parts can fall on a pixel that is not bright itself, so its own
    // place is tested against both the mask and the fitted circle.
    const int hc = int(std::floor(highlight.x)), hr = int(std::floor(highlight.y));
    bool inside = hc >= 0 && hr >= 0 && hc < w && hr < h && mask.inside[at(hc, hr)] &&
                  std::hypot(highlight.x - outline.x, highlight.y - outline.y) < outline.radius;
    // One part on the edge is enough to refuse the photo, however small it is.
    for (const Part &part : parts)
        inside = inside && !part.touchesEdge;
    if (!inside)
        refuse(Reason::HighlightOutside,
               QCoreApplication::translate("Photos", "Блик на снимке шара «%1» не внутри маски шара: он на её краю или за ним.").arg(chrome.name));
    // Specks of noise beside one highlight are part of it; a part farther off is another highlight.
    const double apart = std::max(3.0, 0.05 * outline.radius);
    // The allowance is 3 pixels up to a radius of 60 and a twentieth of the radius beyond. It is
    // measured from the common centroid: at radius 200 it is 10, so two equal spots 30 pixels
    // apart, each 15 from the middle, are refused.
    for (const Part &part : parts) {
        if (std::hypot(part.x / part.weight - highlight.x, part.y / part.weight - highlight.y) > apart)
            refuse(Reason::TwoHighlights, QCoreApplication::translate("Photos", "На снимке шара «%1» два отдельных блика почти одной яркости: источник "
                                             "должен быть один.")
                                              .arg(chrome.name));
    }
    return highlight;
}

// The highlight's offset from the centre in radii gives the normal n of the sphere there, and the
// light is the view direction mirrored about it, l = 2(n·v)n − v. One v for all pixels supposes a
// camera far from the sphere. An offset of (0.6, 0) gives nz = 0.8 and l = (0.96, 0, 0.28).
Light LightOfHighlight(const Highlight &highlight, const SphereOutline &outline, const QString &name)
{
    const double nx = (highlight.x - outline.x) / outline.radius;
    const double ny = -(highlight.y - outline.y) / outline.radius;
    const double off = nx * nx + ny * ny;
    // On or beyond the rim the root below would be of zero or a negative number.
    if (!(off < 1))
        refuse(Reason::HighlightOutside,
               QCoreApplication::translate("Photos", "Блик на снимке шара «%1» не внутри маски шара: он на её краю или за ним.").arg(name));
    const double nz = std::sqrt(1 - off);
    // v = (0, 0, 1), so n·v = nz.
    const Vector l{2 * nz * nx, 2 * nz * ny, 2 * nz * nz - 1};
    // 2nz² − 1 is positive only for a highlight nearer to the centre than about 0.707 radii, as
    // the light turns by twice the normal's tilt.
    if (!(l[2] > 0))
        refuse(Reason::LightsBehind, QCoreApplication::translate("Photos", "Блик на снимке шара «%1» дальше 45° от середины шара: источник позади "
                                        "предмета (z ≤ 0).")
                                         .arg(name));
    Light light;
    light.direction = unit(l);
    return light;
}

void CheckChromeCount(int chrome, int expected)
{
    if (chrome != expected)
        refuse(Reason::ChromeCount, QCoreApplication::translate("Photos", "Снимков зеркального шара %1, а фотографий %2: нужно по снимку шара на "
                                       "каждую фотографию, в том же порядке.")
                                        .arg(chrome)
                                        .arg(expected));
}

// Counts and sizes are checked for all photos before anything is measured. One outline serves
// every photo, so sphere and camera must not move between them. Entry k of highlights and of
// lights belongs to chrome[k], which keeps the lights in the order of the photographs.
Calibration Calibrate(const std::vector<Photo> &chrome, const Mask &mask, int expected, double shadow)
{
    CheckChromeCount(int(chrome.size()), expected);
    for (const Photo &photo : chrome) {
        if (photo.width != mask.width || photo.height != mask.height)
            refuse(Reason::MaskSize, QCoreApplication::translate("Photos", "Маска «%1» размером %2 × %3, а изображения размером %4 × %5.")
                                         .arg(mask.name)
                                         .arg(mask.width)
                                         .arg(mask.height)
                                         .arg(photo.width)
                                         .arg(photo.height));
    }
    Calibration calibration;
    calibration.outline = FitOutline(mask);
    for (const Photo &photo : chrome) {
        calibration.highlights.push_back(FindHighlight(photo, mask, calibration.outline, shadow));
        calibration.lights.push_back(LightOfHighlight(calibration.highlights.back(), calibration.outline, photo.name));
    }
    // The lights come from many photos, so the mask's name stands for the set in the message.
    CheckNotCoplanar(calibration.lights, mask.name);
    return calibration;
}

} // namespace photos
