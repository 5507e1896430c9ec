// SPDX-License-Identifier: GPL-3.0-or-later
#include "sphere/sphere.h"

#include "probe/probe.h"
#include "reflectance/fieldvalues.h"
#include "reflectance/pixelcolouring.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

using namespace reflectance;

namespace sphere {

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
        const double z = std::sqrt(depth);
        at.p = rt::storeFloat(u / z);
        at.q = rt::storeFloat(v / z);
    }
    return at;
}

QPointF SpherePositionOf(const SphereInputs &in, float p, float q)
{
    const double length = NormOf(p, q, 1.0), r = in.radius, half = double(in.side) / 2.0;
    return {double(p) * r / length + half, double(q) * r / length + half};
}

Colour SpherePixelAt(const SphereInputs &in, int x, int y)
{
    const SpherePoint at = SpherePointAt(in, x, y);
    if (!at.onSphere)
        return in.background;
    const Shading shading = ShadeAt(in.map.lighting(), OrientationAt(at.p, at.q), 1.0f, Evaluation::MapPixel);
    MapPosition pixel;
    pixel.centredX = at.u;
    pixel.centredY = at.v;
    return MapColourOf(shading, pixel, in.map.bands());
}

bool SphereGeometry::fits(const SphereInputs &in) const
{
    return built && side == in.side && std::bit_cast<uint32_t>(radius) == std::bit_cast<uint32_t>(in.radius);
}

void SphereGeometry::build(const SphereInputs &in, int threads)
{
    side = in.side;
    radius = in.radius;
    const std::size_t n = std::size_t(std::max(side, 0));
    offsets.assign(n, 0.0f);
    axis.assign(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        offsets[i] = SpherePointAt(in, double(i), 0.0).u;
        axis[i] = onAxis(offsets[i], offsets[i]);
    }
    inside.assign(n * n, 0);
    p.assign(n * n, 0.0f);
    q.assign(n * n, 0.0f);
    normalLength.assign(n * n, 0.0);
    cosEmission.assign(n * n, 0.0);
    RunSpread(side, ThreadsFor(threads, n * n), [&](int y) {
        for (int x = 0; x < side; ++x) {
            const SpherePoint at = SpherePointAt(in, x, y);
            const std::size_t i = this->at(x, y);
            inside[i] = at.onSphere;
            if (!at.onSphere)
                continue;
            p[i] = at.p;
            q[i] = at.q;
            normalLength[i] = NormOf(at.p, at.q, 1.0);
            cosEmission[i] = std::cos(EmissionAngleOf(at.p, at.q, 1.0f));
        }
    });
    built = true;
}

namespace {

struct Walk {
    const SphereInputs &in;
    const SphereGeometry &geometry;
    Lighting light;
    double sourceLength;
    PixelColouring colours;
    uint32_t background;

    Walk(const SphereInputs &inputs, const SphereGeometry &built)
        : in(inputs), geometry(built), light(inputs.map.lighting()),
          sourceLength(NormOf(light.sourceP, light.sourceQ, 1.0)), colours(inputs.map.bands()),
          background(inputs.background.argb())
    {
    }
};

template <Model M>
void drawRows(const Walk &w, const PixelTarget &target, int y0, int y1)
{
    const SphereGeometry &g = w.geometry;
    const int stored = std::clamp(target.width, 0, g.side);
    std::vector<uint32_t> offTarget(static_cast<std::size_t>(g.side));
    for (int y = y0; y < y1; ++y) {
        uint32_t *const line = y < target.height ? target.bits + std::ptrdiff_t(y) * target.stride : offTarget.data();
        for (int x = 0; x < g.side; ++x) {
            const std::size_t at = g.at(x, y);
            uint32_t pixel = w.background;
            if (g.inside[at]) {
                // The sphere's normal and source both have z = 1.
                const double c = CosIncidenceWithNorms(g.p[at], g.q[at], w.light.sourceP, w.light.sourceQ, 1.0, 1.0,
                                                       g.normalLength[at], w.sourceLength);
                pixel = w.colours.shaded<M>(w.light, g.offsets[std::size_t(x)], g.offsets[std::size_t(y)], c,
                                            g.cosEmission[at], g.axis[std::size_t(x)] | g.axis[std::size_t(y)]);
            }
            if (x < stored)
                line[x] = pixel;
        }
    }
}

} // namespace

void SphereRenderer::render(const SphereInputs &inputs, const PixelTarget &target)
{
    if (!geometry_.fits(inputs))
        geometry_.build(inputs, inputs.map.threads);
    const int threads = ThreadsFor(inputs.map.threads, geometry_.inside.size());
    const Walk walk(inputs, geometry_);
    const auto inOrder = [&] {
        DrawInColumnOrder(geometry_.side, geometry_.side, target,
                          [&](int x, int y) { return SpherePixelAt(inputs, x, y).argb(); });
    };
    ForModel(inputs.map.model, [&](auto model) {
        DrawInBands(
            geometry_.side, target, threads, former_, LightingMayFail(inputs.map),
            [&](int y0, int y1) { drawRows<model()>(walk, target, y0, y1); }, inOrder);
    });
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
    return QStringLiteral("Поверхность ") + QString::fromUtf16(EntryOf(model).caption) + QStringLiteral(", источник (")
           + degreesOf(slopeP) + QStringLiteral(" ; ") + degreesOf(slopeQ) + u')';
}

QString FailureCaption(const rt::RuntimeError &error)
{
    return QStringLiteral("Сфера не дорисована: ошибка № %1, %2").arg(error.code()).arg(error.description());
}

} // namespace sphere
