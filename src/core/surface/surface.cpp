// SPDX-License-Identifier: GPL-3.0-or-later
#include "surface/surface.h"

namespace surface {

const ShapeEntry &EntryOf(Shape shape)
{
    for (const ShapeEntry &entry : Shapes) {
        if (entry.shape == shape)
            return entry;
    }
    return Shapes.front();
}

std::optional<Shape> ShapeNamed(std::string_view name)
{
    for (const ShapeEntry &entry : Shapes) {
        if (name == entry.name)
            return entry.shape;
    }
    return std::nullopt;
}

std::optional<Shape> ShapeNamed(const QString &name) { return ShapeNamed(std::string_view(name.toStdString())); }

bool HeightScaleAccepted(double k) { return k > 0.0 && k <= MaxHeightScale; }

HeightFileError::HeightFileError(Reason reason, QString message)
    : std::runtime_error(message.toStdString()), reason_(reason), message_(std::move(message))
{
}

HeightField BuiltInField(Shape, int, double) { return {}; }
HeightImage ReadHeightFile(const QString &) { return {}; }
HeightField FileField(const HeightImage &, double) { return {}; }
std::vector<uint8_t> CastShadows(const HeightField &field, double, double) { return std::vector<uint8_t>(field.size(), 0); }
PixelBrightness BrightnessOf(const reflectance::Lighting &, float, float) { return {}; }

const char *ZoneName(Zone zone)
{
    switch (zone) {
    case Zone::Lit:
        return "lit";
    case Zone::Shadow:
        return "shadow";
    case Zone::Cast:
        return "cast";
    case Zone::Outside:
        break;
    }
    return "outside";
}

PixelValues PixelValuesAt(const HeightField &, const SurfaceInputs &, int, int, const std::vector<uint8_t> &) { return {}; }
Colour SurfacePixelAt(const HeightField &, const SurfaceInputs &inputs, int, int, const std::vector<uint8_t> &)
{
    return inputs.background;
}
void SurfaceGrid::build(const HeightField &field, int) { reset(field.columns, field.rows, true); }
void SurfaceRenderer::render(const HeightField &, const SurfaceInputs &, const reflectance::PixelTarget &) {}
QImage RenderSurface(const HeightField &field, const SurfaceInputs &)
{
    QImage image(field.columns, field.rows, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}
QByteArray SurfaceValuesCsv(const HeightField &, const SurfaceInputs &) { return {}; }

} // namespace surface
