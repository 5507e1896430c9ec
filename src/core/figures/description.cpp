// SPDX-License-Identifier: GPL-3.0-or-later
#include "figures/description.h"

#include "figures/profilefigure.h"
#include "reflectance/fieldvalues.h"
#include "runtime/runtime.h"

#include <array>
#include <charconv>
#include <cmath>

namespace figures {

using namespace reflectance;

namespace {

// The fewest decimals of near that read back to what same accepts, the text
// read as the command line reads it.
template <typename Same> QString shortestText(double near, Same same)
{
    // The largest double has 309 digits before the point; with a sign, the point and 60 decimals
    // that makes 371 characters, so the buffer holds every fixed form tried here.
    std::array<char, 400> text;
    // Counting up from no decimals makes the first accepted candidate the shortest: 0.5 is refused
    // as "0" and taken as "0.5".
    for (int decimals = 0; decimals <= 60; ++decimals) {
        const auto end =
            std::to_chars(text.data(), text.data() + text.size(), near, std::chars_format::fixed, decimals).ptr;
        const QString candidate = QString::fromLatin1(text.data(), end - text.data());
        // A runtime error while a candidate is read back counts as a mismatch, and the search goes
        // on with one more decimal.
        try {
            if (same(candidate))
                return candidate;
        } catch (const rt::RuntimeError &) {
        }
    }
    // Reached when no fixed form was accepted, as for a NaN, which equals nothing. This text may
    // carry an exponent and is not put to same.
    const auto end = std::to_chars(text.data(), text.data() + text.size(), near).ptr;
    return QString::fromLatin1(text.data(), end - text.data());
}

QString floatText(float value)
{
    // The comparison is between floats, although the digits come from the widened double: 0.1f
    // widens to 0.10000000149..., yet "0.1" is enough.
    return shortestText(value, [value](const QString &text) { return rt::toFloat(text) == value; });
}

// The angle in degrees whose tangent the slope is.
QString degreesText(float slope)
{
    // The computed angle only supplies digits to try; what decides is that the text, turned back
    // into a slope, gives exactly the stored one.
    return shortestText(DegreesOfSlope(slope),
                        [slope](const QString &text) { return SlopeOfDegrees(rt::toFloat(text)) == slope; });
}

// The scale in points per degree.
QString scaleText(float mapScale)
{
    // An empty optional from the conversion back never equals the scale, so such a candidate is
    // refused like any other mismatch.
    return shortestText(double(mapScale) * OneDegreeGradient(), [mapScale](const QString &text) {
        return MapScaleOfPointsPerDegree(rt::toDouble(text)) == std::optional<float>(mapScale);
    });
}

QString lightOptions(const MapFigure &figure)
{
    const MapInputs &in = figure.inputs;
    return QStringLiteral("--model %1 --angle-p %2 --angle-q %3")
        .arg(ModelName(in.model), degreesText(figure.slopeP), degreesText(figure.slopeQ));
}

QString paintAndBands(const MapInputs &in)
{
    // This part brings its own leading space, unlike lightOptions, so callers append it directly.
    QString options = QStringLiteral(" --s %1 --n %2").arg(floatText(in.specularFraction), floatText(in.peakSharpness));
    for (int k = 0; k < BandCount; ++k)
        options += QStringLiteral(" --band %1:%2").arg(floatText(in.levels[k]), floatText(in.tolerances[k]));
    return options;
}

} // namespace

QString MapDescription(const MapFigure &figure, bool withCross, int zoom)
{
    return QStringLiteral("Reflectance map, drawn by: velinora render ") + lightOptions(figure)
           + QStringLiteral(" --scale ") + scaleText(figure.inputs.mapScale) + paintAndBands(figure.inputs)
           + QStringLiteral(" --zoom %1").arg(zoom) + (withCross ? QStringLiteral(" --cross") : QString());
}

QString SphereDescription(const MapFigure &figure, int zoom)
{
    return QStringLiteral("Sphere of the reflectance map, drawn by: velinora render --sphere ") + lightOptions(figure)
           + paintAndBands(figure.inputs) + QStringLiteral(" --zoom %1").arg(zoom);
}

QString SurfaceDescription(const MapFigure &figure, const SurfaceOptions &surface, int zoom)
{
    const double k = surface.heightScale;
    // The surface text is joined on, and arg is called only on separate literals, so a "%1" inside
    // a file name stays as it is.
    QString options = QStringLiteral("--surface ") + surface.surface;
    if (surface.size)
        options += QStringLiteral(" --size %1").arg(*surface.size);
    options += QStringLiteral(" --height-scale ")
               + shortestText(k, [k](const QString &text) { return rt::toDouble(text) == k; });
    if (surface.castShadows)
        options += QStringLiteral(" --cast-shadows");
    return QStringLiteral("Surface image, drawn by: velinora image ") + options + u' ' + lightOptions(figure)
           + paintAndBands(figure.inputs) + QStringLiteral(" --zoom %1").arg(zoom);
}

QString ProfileDescription(const profile::ProfileInputs &inputs)
{
    return QStringLiteral("Brightness profile, drawn by: velinora profile --axis %1 --model %2 --scale %3 --s %4 --n %5")
        .arg(AxisName(inputs.axis), SectionName(inputs.section), scaleText(inputs.mapScale),
             floatText(inputs.specularFraction), floatText(inputs.peakSharpness));
}

} // namespace figures
