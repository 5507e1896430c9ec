// SPDX-License-Identifier: GPL-3.0-or-later
// Drawing in whole pixels, apart from any widget: the line walk, the
// two-operand raster operations of line overlays, and a canvas with the
// picture boxes' drawing operations, so that the screen, saved figures and
// tests draw through the same code.
#pragma once

#include "runtime/colour.h"

#include <QImage>
#include <QPointF>
#include <QRect>

#include <cstdint>
#include <functional>

// Calls f(x, y) for every pixel of the line from (x1, y1) to (x2, y2), both
// ends included, that lies inside [0, width) x [0, height). End points are
// rounded to the nearest pixel; far-away end points are clipped first.
void forEachLinePixel(double x1, double y1, double x2, double y2, int width, int height,
                      const std::function<void(int, int)> &f);

// The raster operations a line overlay can be drawn with, by their codes.
enum RasterOp : int32_t {
    RasterInvert = 6,    // 255 - destination
    RasterXorPen = 7,    // destination XOR pen
    RasterNop = 11,      // destination unchanged
    RasterMergePen = 15, // destination OR pen
};

// The pixel shown where a stroke of colour pen lies over the stored pixel
// destination (both 0xAARRGGBB). An unknown code leaves the destination.
constexpr uint32_t applyRasterOp(RasterOp op, uint32_t destination, uint32_t pen)
{
    const uint32_t rgb = destination & 0x00FFFFFFu;
    const uint32_t penRgb = pen & 0x00FFFFFFu;
    switch (op) {
    case RasterInvert:
        return 0xFF000000u | (~rgb & 0x00FFFFFFu);
    case RasterXorPen:
        return 0xFF000000u | (rgb ^ penRgb);
    case RasterMergePen:
        return 0xFF000000u | (rgb | penRgb);
    default:
        return 0xFF000000u | rgb;
    }
}

// A straight stroke laid over a stored image without changing it.
struct Stroke {
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    Colour colour;
    RasterOp op = RasterInvert;
};

// Writes into target the pixels of area that the stroke covers, each mixed
// once from the stored pixel under it; target's (0, 0) is area's top left.
void overlayStroke(const Stroke &stroke, const QImage &stored, QImage &target, const QRect &area);

// The stored pixels a stroke covers (empty when none lie on the image).
QRect strokeBounds(const Stroke &stroke, const QSize &size);

// The drawing operations of a picture box, for code that draws one figure
// both into pixels and as vector lines. Plain pset and lineTo draw in the
// target's foreground colour; every operation leaves the current point at
// its last end point.
class DrawingTarget {
public:
    virtual ~DrawingTarget() = default;
    virtual void cls() = 0;
    virtual void pset(float x, float y) = 0;
    virtual void lineTo(float x, float y) = 0;
    virtual void lineTo(float x, float y, Colour colour) = 0;
    virtual void line(float x1, float y1, float x2, float y2, Colour colour) = 0;
};

// A stored image with a current point, drawn on in pixels from its top left.
// Colours are resolved when they are drawn.
class Canvas final : public DrawingTarget {
public:
    Canvas(const QSize &size, Colour background, Colour foreground);

    QImage &image() { return image_; }
    const QImage &image() const { return image_; }
    Colour background() const { return background_; }

    // Called after every operation that changed stored pixels.
    void onChange(std::function<void()> changed) { changed_ = std::move(changed); }

    void cls() override;
    void pset(float x, float y) override { pset(x, y, foreground_); }
    void pset(float x, float y, Colour colour);
    void lineTo(float x, float y) override { lineTo(x, y, foreground_); }
    void lineTo(float x, float y, Colour colour) override;
    void line(float x1, float y1, float x2, float y2, Colour colour) override;
    QPointF currentPoint() const { return current_; }

private:
    void drawLinePixels(double x1, double y1, double x2, double y2, uint32_t argb);
    void changed() const
    {
        if (changed_)
            changed_();
    }

    Colour background_;
    Colour foreground_;
    QImage image_;
    QPointF current_;
    std::function<void()> changed_;
};
