// SPDX-License-Identifier: GPL-3.0-or-later
#include "figures/mapfigure.h"

#include "figures/csvwriter.h"
#include "probe/marker.h"
#include "reflectance/mappixels.h"

#include <algorithm>
#include <cmath>

namespace figures {

using namespace reflectance;

// Turns map inputs into pixels, enlarged figures, CSV text and file names. MapImage takes the
// stored image or draws it anew through RenderMap, lays the cross over a copy and enlarges last,
// so the cross grows in the same blocks as the map. MapValuesCsv reads no image: it computes each
// pixel's shading again from the inputs. ModelName and ModelNamed search the Models table in
// opposite directions, and the file names are built on the first.
QImage RenderMap(const MapInputs &inputs)
{
    QImage image(int(inputs.width), int(inputs.height), QImage::Format_RGB32);
    image.fill(Qt::black);
    RenderMapPixels(inputs, PixelTarget::of(image));
    return image;
}

QImage Enlarged(const QImage &image, int zoom)
{
    // The loop reads pixels as 32-bit words, so the source must have this format first. Integer
    // division picks the block: at zoom 2, columns 0 and 1 read source column 0, and columns 2 and
    // 3 read column 1.
    const QImage source = image.convertToFormat(QImage::Format_RGB32);
    QImage large(source.width() * zoom, source.height() * zoom, QImage::Format_RGB32);
    for (int y = 0; y < large.height(); ++y) {
        const auto *from = reinterpret_cast<const uint32_t *>(source.constScanLine(y / zoom));
        auto *to = reinterpret_cast<uint32_t *>(large.scanLine(y));
        for (int x = 0; x < large.width(); ++x)
            to[x] = from[x / zoom];
    }
    return large;
}

QImage MapImage(const MapFigure &figure, bool withCross, int zoom)
{
    const QImage stored = figure.image.isNull() ? RenderMap(figure.inputs) : figure.image;
    // QImage shares its pixels until one side writes, so drawing on shown leaves stored intact as
    // the source the strokes mix from.
    QImage shown = stored.convertToFormat(QImage::Format_RGB32);
    if (withCross) {
        const MapInputs &in = figure.inputs;
        const auto ends = probe::MarkerStrokes(figure.slopeP, figure.slopeQ, in.mapScale, in.width, in.height);
        // Each covered pixel is mixed from the stored one, as the screen shows it.
        for (const Stroke &stroke : probe::MarkerOverlay(ends, RasterInvert))
            overlayStroke(stroke, stored, shown, shown.rect());
    }
    return zoom == 1 ? shown : Enlarged(shown, zoom);
}

QByteArray MapValuesCsv(const MapInputs &inputs)
{
    const Lighting light = inputs.lighting();
    const int width = int(inputs.width), height = int(inputs.height);
    QByteArray csv;
    // An estimate of 96 bytes a line; a longer text just grows the array. The cast comes first so
    // that the product isn't taken in int.
    csv.reserve(qsizetype(width) * height * 96);
    CsvWriter row(csv);
    row.text("x,y,p,q,cos_i,phi,zone,cos_e\n");
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const MapPosition at = PositionAt(x, y, inputs.width, inputs.height, inputs.mapScale);
            const Shading s = ShadeAt(light, at, inputs.mapScale, Evaluation::MapPixel);
            // p and q as the doubles the arithmetic takes them as.
            row.number(x).text(",").number(y).text(",").number(double(at.pointP)).text(",");
            row.number(double(at.pointQ)).text(",").number(s.cosIncidence).text(",");
            // Both branches write the same number of commas, so the later columns stay in place: a
            // lit pixel gives "0.5,lit," and a shadowed one ",shadow,", its brightness left empty.
            if (s.lit())
                row.number(s.brightness).text(",lit,");
            else
                row.text(",shadow,");
            // The cos e the model takes, from the unrounded offsets: not
            // quite the one p and q as written would give.
            if (NeedsEmission(light.model))
                row.number(std::cos(s.emission));
            row.text("\n");
        }
    }
    return csv;
}

QString ModelName(Model model)
{
    const auto entry = std::ranges::find(Models, model, &ModelEntry::model);
    return entry != Models.end() ? QString::fromLatin1(entry->name) : QStringLiteral("map");
}

std::optional<Model> ModelNamed(const QString &name)
{
    // The comparison is exact, case included: "Glossy" doesn't find "glossy".
    const auto entry = std::ranges::find(Models, name, [](const ModelEntry &e) { return QLatin1String(e.name); });
    if (entry == Models.end())
        return std::nullopt;
    return entry->model;
}

QStringList ModelNames()
{
    QStringList names;
    for (const ModelEntry &entry : Models)
        names << QString::fromLatin1(entry.name);
    return names;
}

namespace {

// The typed angle with only what is safe in a file name.
QString namePart(const QString &typed)
{
    // Other characters are dropped, not replaced, so "1 / 2" becomes "12". If nothing is left, "0"
    // keeps the file name's angle part from being empty.
    QString part;
    for (QChar c : typed) {
        if (c.isLetterOrNumber() || c == u'-' || c == u'.' || c == u',' || c == u'+')
            part += c;
    }
    return part.isEmpty() ? QStringLiteral("0") : part;
}

} // namespace

QString MapFileStem(Model model, const QString &angleP, const QString &angleQ)
{
    return QStringLiteral("velinora-%1-%2-%3").arg(ModelName(model), namePart(angleP), namePart(angleQ));
}

QString ZoomSuffix(int zoom) { return zoom == 1 ? QString() : QStringLiteral("-x%1").arg(zoom); }

} // namespace figures
