// SPDX-License-Identifier: GPL-3.0-or-later
#include "probe/probe.h"

#include "reflectance/fieldvalues.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

using namespace reflectance;

namespace probe {

namespace {

// Nearest whole number, halves to even, held within the 16-bit range: a bar
// top below the box (a negative brightness) simply shows no bar.
int nearestWithinInt16(double value)
{
    if (std::isnan(value))
        return 0;
    return int(std::clamp(rt::roundHalfEven(value), -32768.0, 32767.0));
}

// The read-out for a position ShadeAt takes at mapScale; raises where the
// arithmetic fails.
ReadOut readOutOf(const ProbeInputs &in, const MapPosition &at, float mapScale)
{
    const Shading shading = ShadeAt(in.light, at, mapScale, Evaluation::Probe);
    ReadOut out;
    out.brightness = shading.brightness;
    out.barTop = nearestWithinInt16((1.0 - out.brightness) * double(in.barHeight));
    out.grey = nearestWithinInt16(out.brightness * 255.0);
    out.sigmaX = DegreesOfSlope(double(at.pointP) / in.light.normalZ);
    out.sigmaY = -DegreesOfSlope(double(at.pointQ) / in.light.normalZ);
    out.brightnessCaption = BrightnessCaption(out.brightness);
    out.sigmaXCaption = QStringLiteral("= ") + AngleText(out.sigmaX) + QStringLiteral("°");
    out.sigmaYCaption = QStringLiteral("= ") + AngleText(out.sigmaY) + QStringLiteral("°");
    return out;
}

} // namespace

QString AngleText(double degrees) { return rt::formatPattern(degrees, 2); }

QString BrightnessCaption(double brightness)
{
    return QCoreApplication::translate("Probe", "ф (i,e,g) = %1").arg(rt::formatPattern(brightness, 4));
}

std::optional<ReadOut> ReadOutAt(const ProbeInputs &in, float x, float y)
{
    try {
        return readOutOf(in, PositionAt(x, y, in.mapWidth, in.mapHeight, in.mapScale), in.mapScale);
    } catch (const rt::RuntimeError &) {
        return std::nullopt;
    }
}

std::optional<ReadOut> ReadOutOfOrientation(const ProbeInputs &in, float p, float q)
{
    try {
        return readOutOf(in, OrientationAt(p, q), 1.0f);
    } catch (const rt::RuntimeError &) {
        return std::nullopt;
    }
}

std::optional<QPoint> MapPixelOf(const ProbeInputs &in, float p, float q)
{
    const QPointF at = MapPointOf(p, q, in.mapScale, in.mapWidth, in.mapHeight);
    // The pixel whose position lies nearest; none off the map.
    const double column = std::floor(at.x() + 0.5), row = std::floor(at.y() + 0.5);
    const bool onMap = column >= 0.0 && column < std::floor(double(in.mapWidth)) && row >= 0.0
                       && row < std::floor(double(in.mapHeight));
    if (!onMap)
        return std::nullopt;
    return QPoint(int(column), int(row));
}

} // namespace probe
