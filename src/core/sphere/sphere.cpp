// SPDX-License-Identifier: GPL-3.0-or-later
#include "sphere/sphere.h"

#include "probe/probe.h"
#include "reflectance/fieldvalues.h"

#include <QCoreApplication>

#include <algorithm>
#include <bit>
#include <cmath>

using namespace reflectance;

namespace sphere {

// Paints a sphere by finding the slopes of its normal at each pixel and colouring them by the
// map's rules. SpherePointAt turns a pixel into offsets and slopes, and SpherePixelAt colours one
// pixel from them. SphereGeometry keeps the slopes of the whole grid, which depend on side and
// radius alone, so a new light or model needs no new grid. SphereRenderer rebuilds that grid when
// it no longer fits, then hands it to DrawGrid with SpherePixelAt as the rule for single pixels.
SpherePoint SpherePointAt(const SphereInputs &in, double x, double y)
{
    SpherePoint at;
    at.u = rt::storeFloat(x - double(in.side) / 2.0);
    at.v = rt::storeFloat(y - double(in.side) / 2.0);
    const double u = at.u, v = at.v, r = in.radius;
    const double depth = (r * r - u * u) - v * v;
    // Between pixels the two tests may round apart at the rim.
    at.onSphere = u * u + v * v < r * r && depth > 0.0;
    if (at.onSphere) {
        // With r = 140, u = 84 and v = 0, depth is 19600 - 7056 = 12544, so z is 112 and p is
        // 0.75.
        const double z = std::sqrt(depth);
        at.p = rt::storeFloat(u / z);
        at.q = rt::storeFloat(v / z);
    }
    return at;
}

QPointF SpherePositionOf(const SphereInputs &in, float p, float q)
{
    // Undoes p = u / z, as z = r / length: p = 0.75, q = 0 and r = 140 give 0.75 * 140 / 1.25 = 84
    // from the centre.
    const double length = NormOf(p, q, 1.0), r = in.radius, half = double(in.side) / 2.0;
    return {double(p) * r / length + half, double(q) * r / length + half};
}

Colour SpherePixelAt(const SphereInputs &in, int x, int y)
{
    const SpherePoint at = SpherePointAt(in, x, y);
    if (!at.onSphere)
        return in.background;
    return OrientationColourOf(in.map.lighting(), in.map.bands(), at.p, at.q, onAxis(at.u, at.v));
}

bool SphereGeometry::fits(const SphereInputs &in) const
{
    // Compared by its bits, a NaN radius still matches itself and does not force a rebuild on
    // every call.
    return built && side == in.side && std::bit_cast<uint32_t>(radius) == std::bit_cast<uint32_t>(in.radius);
}

void SphereGeometry::build(const SphereInputs &in, int threads)
{
    side = in.side;
    radius = in.radius;
    reset(side, side, true);
    RunSpread(rowCount(), ThreadsFor(threads, size()), [&](int y) {
        for (int x = 0; x < columnCount(); ++x) {
            const std::size_t i = at(x, y);
            SpherePoint point;
            try {
                point = SpherePointAt(in, x, y);
            } catch (const rt::RuntimeError &) {
                // Only marked here: SpherePixelAt repeats the same arithmetic and raises the error
                // again when asked for this pixel.
                flags[i] = ByRule;
                continue;
            }
            if (!point.onSphere)
                continue;
            place(i, point.p, point.q, onAxis(point.u, point.v));
            cosEmission[i] = CosEmissionOf(point.p, point.q);
        }
    });
    // Gathered after the rows are done, so that no worker has to write a shared flag.
    anyByRule = std::any_of(flags.begin(), flags.end(), [](uint8_t f) { return f & ByRule; });
    built = true;
}

void SphereRenderer::render(const SphereInputs &inputs, const PixelTarget &target)
{
    if (!geometry_.fits(inputs))
        geometry_.build(inputs, inputs.map.threads);
    // The callback holds inputs by reference, so look must not outlive this call.
    const GridLook look{inputs.map.lighting(), inputs.map.bands(), inputs.background.argb(),
                        [&](int x, int y) { return SpherePixelAt(inputs, x, y).argb(); }, inputs.map.threads};
    DrawGrid(geometry_, look, target, former_);
}

QImage RenderSphere(const SphereInputs &inputs)
{
    QImage image(inputs.side, inputs.side, QImage::Format_RGB32);
    image.fill(Qt::black);
    SphereRenderer().render(inputs, PixelTarget::of(image));
    return image;
}

Colour ShownBackground()
{
    const QColor shown = colours::WindowBackground.resolved();
    return Colour::rgb(shown.red(), shown.green(), shown.blue());
}

namespace {

QString degreesOf(float slope) { return probe::AngleText(DegreesOfSlope(slope)) + u'°'; }

} // namespace

QString StatusCaption(Model model, float slopeP, float slopeQ)
{
    // One arg call with three texts fills the places in a single pass, so a % sign inside an
    // inserted text is not taken for a place.
    return QCoreApplication::translate("Sphere", "Поверхность %1, источник (%2 ; %3)")
        .arg(rt::translated("Models", EntryOf(model).caption), degreesOf(slopeP), degreesOf(slopeQ));
}

QString FailureCaption(const rt::RuntimeError &error)
{
    return QCoreApplication::translate("Sphere", "Сфера не дорисована: ошибка № %1, %2")
        .arg(QString::number(error.code()), error.description());
}

} // namespace sphere
