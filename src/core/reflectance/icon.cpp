// SPDX-License-Identifier: GPL-3.0-or-later
#include "reflectance/icon.h"

#include "reflectance/mappixels.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using namespace reflectance;

// The source stands to the upper right, so that the highlight falls there and
// the self-shadowed zone at the lower left.
constexpr double SourceP = 0.7;
constexpr double SourceQ = -0.7;
// Gradients up to this size fill the disc.
constexpr float DiscGradient = 2.6f;

const QColor AxisGrey(200, 200, 200);

// A square matte map of side `side`, its shadow boundary widened to `edge`
// pixels so that it still shows when the icon is small.
QImage mapSquare(int side, int edge)
{
    QImage map(side, side, QImage::Format_RGB32);
    MapInputs inputs;
    inputs.model = ModelMatte;
    inputs.width = float(side);
    inputs.height = float(side);
    inputs.mapScale = float(side) / (2.0f * DiscGradient);
    inputs.sourceP = SourceP;
    inputs.sourceQ = SourceQ;
    inputs.levels.fill(2.0f); // no bands
    inputs.tolerances.fill(0.0f);
    inputs.threads = 1; // a few thousand pixels: not worth waking the cores at start-up
    RenderMapPixels(inputs, PixelTarget::of(map));

    const Lighting light = inputs.lighting();
    std::vector<char> lit(std::size_t(side) * side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const MapPosition at = PositionAt(x, y, inputs.width, inputs.height, inputs.mapScale);
            lit[std::size_t(y) * side + x] = ShadeAt(light, at, inputs.mapScale, Evaluation::MapPixel).lit();
        }
    const uint32_t boundary = ShadowBoundary.argb();
    for (int y = 0; y < side; ++y) {
        auto *row = reinterpret_cast<uint32_t *>(map.scanLine(y));
        for (int x = 0; x < side; ++x) {
            if (lit[std::size_t(y) * side + x])
                continue;
            bool nearLit = false;
            for (int dy = -edge; dy <= edge && !nearLit; ++dy)
                for (int dx = -edge; dx <= edge && !nearLit; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    nearLit = nx >= 0 && ny >= 0 && nx < side && ny < side && lit[std::size_t(ny) * side + nx];
                }
            if (nearLit)
                row[x] = boundary;
        }
    }
    return map;
}

// The share of pixel (x, y) that lies inside the circle, from 4 x 4 samples.
double coverage(int x, int y, double cx, double cy, double radius)
{
    int inside = 0;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            inside += std::hypot(x + (i + 0.5) / 4.0 - cx, y + (j + 0.5) / 4.0 - cy) <= radius;
    return inside / 16.0;
}

// A white italic letter outlined in black, so that it reads on the map too.
void drawLetter(QPainter &painter, const QString &letter, const QFont &font, const QPointF &at, Qt::Alignment corner,
                double outline)
{
    QPainterPath path;
    path.addText(0, 0, font, letter);
    const QRectF box = path.boundingRect();
    const double left = corner & Qt::AlignRight ? at.x() - box.right() : at.x() - box.left();
    const double top = corner & Qt::AlignBottom ? at.y() - box.bottom() : at.y() - box.top();
    path.translate(left, top);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.strokePath(path, QPen(Qt::black, outline, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.fillPath(path, Qt::white);
}

} // namespace

QImage reflectanceIconImage(int size)
{
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(Qt::black);
    const bool lettered = size >= 32;

    // With letters the disc moves to the lower left to leave them black room.
    const double radius = lettered ? 0.43 * size : size / 2.0 - 0.5;
    const double cx = lettered ? 0.45 * size : size / 2.0;
    const double cy = lettered ? 0.55 * size : size / 2.0;
    const int side = int(std::ceil(2.0 * radius)) + 2;
    const int left = int(std::floor(cx - side / 2.0)), top = int(std::floor(cy - side / 2.0));
    const QImage map = mapSquare(side, std::max(1, size / 40));

    for (int y = 0; y < size; ++y) {
        auto *row = reinterpret_cast<uint32_t *>(image.scanLine(y));
        for (int x = 0; x < size; ++x) {
            const int mx = x - left, my = y - top;
            if (mx < 0 || my < 0 || mx >= side || my >= side)
                continue;
            const double share = coverage(x, y, cx, cy, radius);
            if (share <= 0.0)
                continue;
            const QRgb c = map.pixel(mx, my);
            row[x] = qRgb(int(std::lround(qRed(c) * share)), int(std::lround(qGreen(c) * share)),
                          int(std::lround(qBlue(c) * share)));
        }
    }

    // Axes through the map's centre, the pixel row and column it falls on.
    QPainter painter(&image);
    const int thickness = std::max(1, int(std::lround(size / 48.0)));
    const int axisY = top + side / 2 - thickness / 2;
    const int axisX = left + side / 2 - thickness / 2;
    painter.fillRect(0, axisY, size, thickness, AxisGrey);
    painter.fillRect(axisX, 0, thickness, size, AxisGrey);

    if (lettered) {
        QFont font;
        font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
        font.setPixelSize(std::max(8, int(std::lround(size * 0.30))));
        font.setItalic(true);
        font.setBold(true);
        const double outline = std::max(1.0, size / 40.0);
        const double gap = std::max(1.0, size / 32.0);
        // p above the right end of the horizontal axis, q right of the upper end
        // of the vertical one.
        drawLetter(painter, QStringLiteral("p"), font, QPointF(size - gap, axisY - gap), Qt::AlignRight | Qt::AlignBottom,
                   outline);
        drawLetter(painter, QStringLiteral("q"), font, QPointF(axisX + thickness + gap, gap), Qt::AlignLeft | Qt::AlignTop,
                   outline);
    }
    return image;
}

QIcon reflectanceIcon()
{
    QIcon icon;
    for (int size : {16, 32, 48, 64})
        icon.addPixmap(QPixmap::fromImage(reflectanceIconImage(size)));
    return icon;
}
