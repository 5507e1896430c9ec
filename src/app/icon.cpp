/*
 * Draws the application icon with the program's own map renderer. A matte map fills a square
 * image, everything outside a disc is blacked out, and two axes are painted over it, with letters
 * where there is room. The icon collects this drawing at four sizes.
 */
#include "app/icon.h"

#include "reflectance/mappixels.h"

#include <QPainter>

#include <cmath>

QImage reflectanceIconImage(int size)
{
    using namespace reflectance;
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(Qt::black);

    // A matte map lit from the upper right, so that the self-shadowed zone and
    // its boundary fall at the lower left; no bands.
    MapInputs inputs;
    inputs.model = ModelMatte;
    inputs.width = float(size);
    inputs.height = float(size);
    inputs.mapScale = float(size) / 5.0f;
    inputs.sourceP = 0.7;
    inputs.sourceQ = -0.7;
    inputs.levels.fill(2.0f);
    inputs.tolerances.fill(0.0f);
    // The renderer takes the row length in pixels, and RGB32 uses four bytes for each.
    RenderMapPixels(inputs, {reinterpret_cast<uint32_t *>(image.bits()), image.bytesPerLine() / 4, size, size});

    // Only the disc of the map shows, on black.
    const double radius = size / 2.0 - 0.5;
    // Distances run from pixel centres. At size 16 the radius is 7.5, and pixel (0, 7) lies about
    // 7.52 from the middle, so it turns black.
    for (int y = 0; y < size; ++y) {
        auto *row = reinterpret_cast<uint32_t *>(image.scanLine(y));
        for (int x = 0; x < size; ++x)
            if (std::hypot(x + 0.5 - size / 2.0, y + 0.5 - size / 2.0) > radius)
                row[x] = 0xFF000000u;
    }

    QPainter painter(&image);
    const int middle = size / 2;
    // Size 64 gives 2; size 16 would give 0, so 1 is the least.
    const int thickness = std::max(1, size / 32);
    painter.fillRect(0, middle, size, thickness, QColor(200, 200, 200));
    painter.fillRect(middle, 0, thickness, size, QColor(200, 200, 200));
    if (size >= 32) {
        QFont font;
        font.setPixelSize(size / 4);
        font.setItalic(true);
        painter.setFont(font);
        painter.setPen(Qt::white);
        const int box = size / 4;
        painter.drawText(QRect(size - box, middle - box - thickness, box, box), Qt::AlignCenter, QStringLiteral("p"));
        painter.drawText(QRect(middle + thickness + 1, 0, box, box), Qt::AlignCenter, QStringLiteral("q"));
    }
    return image;
}

QIcon reflectanceIcon()
{
    QIcon icon;
    // QPixmap needs a GUI application to exist already.
    for (int size : {16, 32, 48, 64})
        icon.addPixmap(QPixmap::fromImage(reflectanceIconImage(size)));
    return icon;
}
