/*
 * Turns a position on the map into the brightness there, two slope angles in degrees and their
 * captions. ReadOutAt finds the map point, shades it under the given light and derives the rest
 * from that. An rt::RuntimeError on the way yields no read-out, not a partial one.
 */
#include "probe/probe.h"

#include <algorithm>
#include <cmath>

using namespace reflectance;

namespace probe {

namespace {

// Nearest whole number, halves to even, held within the 16-bit range: a bar
// top below the box (a negative brightness) simply shows no bar.
int nearestWithinInt16(double value)
{
    // clamp would pass NaN through, and converting NaN to int is undefined.
    if (std::isnan(value))
        return 0;
    return int(std::clamp(rt::roundHalfEven(value), -32768.0, 32767.0));
}

} // namespace

QString AngleText(double degrees) { return rt::formatPattern(degrees, 2); }

std::optional<ReadOut> ReadOutAt(const ProbeInputs &in, float x, float y)
{
    try {
        const MapPosition at = PositionAt(x, y, in.mapWidth, in.mapHeight, in.mapScale);
        const Shading shading = ShadeAt(in.light, at, in.mapScale, Evaluation::Probe);
        ReadOut out;
        out.brightness = shading.brightness;
        // The top is measured downward: brightness 0.25 in a box 100 high gives 75.
        out.barTop = nearestWithinInt16((1.0 - out.brightness) * double(in.barHeight));
        out.grey = nearestWithinInt16(out.brightness * 255.0);
        out.sigmaX = std::atan(double(at.pointP) / in.light.normalZ) * 180.0 / Pi;
        out.sigmaY = -std::atan(double(at.pointQ) / in.light.normalZ) * 180.0 / Pi;
        out.brightnessCaption = QStringLiteral("ф (i,e,g) = ") + rt::formatPattern(out.brightness, 4);
        out.sigmaXCaption = QStringLiteral("= ") + AngleText(out.sigmaX) + QStringLiteral("°");
        out.sigmaYCaption = QStringLiteral("= ") + AngleText(out.sigmaY) + QStringLiteral("°");
        return out;
    } catch (const rt::RuntimeError &) {
        return std::nullopt;
    }
}

} // namespace probe
