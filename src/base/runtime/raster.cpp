// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/raster.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Beyond this many pixels from the origin a line is clipped before it is
// walked, so that a wild end point cannot make the walk long.
constexpr double WalkLimit = 1 << 20;

// Cuts the segment to the box; false when nothing of it is inside. A cut end
// lands on the side it crossed, its other coordinate taken from the line in
// intercept form based at the end nearer the box, so that a far end cannot
// wash out the near end's position in rounding (and lines along an axis or at
// 45 degrees stay exact however far both ends are).
bool clipToBox(double &x1, double &y1, double &x2, double &y2, double left, double top, double right,
               double bottom)
{
    const double dx = x2 - x1, dy = y2 - y1;
    const bool firstNearer = std::fabs(x1) + std::fabs(y1) <= std::fabs(x2) + std::fabs(y2);
    const double xNear = firstNearer ? x1 : x2, yNear = firstNearer ? y1 : y2;
    const double yPerX = dx != 0.0 ? dy / dx : 0.0;
    const double xPerY = dy != 0.0 ? dx / dy : 0.0;
    const double yAtZero = std::fma(-xNear, yPerX, yNear);
    const double xAtZero = std::fma(-yNear, xPerY, xNear);
    const auto outside = [&](double x, double y) {
        return (x < left ? 1 : x > right ? 2 : 0) | (y < top ? 4 : y > bottom ? 8 : 0);
    };
    int code1 = outside(x1, y1), code2 = outside(x2, y2);
    // Each cut puts one end on a side; rounding at a corner may need a few.
    for (int cut = 0; cut < 8; ++cut) {
        if ((code1 | code2) == 0)
            return true;
        if (code1 & code2)
            return false;
        const bool first = code1 != 0;
        int &code = first ? code1 : code2;
        double &x = first ? x1 : x2;
        double &y = first ? y1 : y2;
        if (code & 3) {
            x = (code & 1) ? left : right;
            y = std::fma(x, yPerX, yAtZero);
        } else {
            y = (code & 4) ? top : bottom;
            x = std::fma(y, xPerY, xAtZero);
        }
        code = outside(x, y);
    }
    return false;
}

int64_t nearestPixel(double v) { return static_cast<int64_t>(std::floor(v + 0.5)); }


} // namespace

void forEachLinePixel(double x1, double y1, double x2, double y2, int width, int height,
                      const std::function<void(int, int)> &f)
{
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2))
        return;
    const auto far = [](double v) { return std::fabs(v) > WalkLimit; };
    if (far(x1) || far(y1) || far(x2) || far(y2)) {
        if (!clipToBox(x1, y1, x2, y2, -1.0, -1.0, double(width), double(height)))
            return;
    }
    int64_t x = nearestPixel(x1), y = nearestPixel(y1);
    const int64_t xEnd = nearestPixel(x2), yEnd = nearestPixel(y2);
    const int64_t dx = std::llabs(xEnd - x), dy = -std::llabs(yEnd - y);
    const int64_t sx = x < xEnd ? 1 : -1, sy = y < yEnd ? 1 : -1;
    int64_t error = dx + dy;
    for (;;) {
        if (x >= 0 && x < width && y >= 0 && y < height)
            f(int(x), int(y));
        if (x == xEnd && y == yEnd)
            break;
        const int64_t twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x += sx;
        }
        if (twice <= dx) {
            error += dx;
            y += sy;
        }
    }
}

void overlayStroke(const Stroke &stroke, const QImage &stored, QImage &target, const QRect &area)
{
    const uint32_t pen = stroke.colour.argb();
    forEachLinePixel(stroke.x1, stroke.y1, stroke.x2, stroke.y2, stored.width(), stored.height(), [&](int x, int y) {
        if (!area.contains(x, y))
            return;
        auto *pixel = reinterpret_cast<uint32_t *>(target.scanLine(y - area.top())) + (x - area.left());
        // Mixed from the stored pixel, however many strokes cross it.
        const uint32_t under = reinterpret_cast<const uint32_t *>(stored.constScanLine(y))[x];
        *pixel = applyRasterOp(stroke.op, under, pen);
    });
}

QRect strokeBounds(const Stroke &stroke, const QSize &size)
{
    QRect area;
    forEachLinePixel(stroke.x1, stroke.y1, stroke.x2, stroke.y2, size.width(), size.height(),
                     [&](int x, int y) { area |= QRect(x, y, 1, 1); });
    return area;
}

Canvas::Canvas(const QSize &size, Colour background, Colour foreground)
    : background_(background), foreground_(foreground), image_(size, QImage::Format_RGB32)
{
    image_.fill(background_.resolved());
}

void Canvas::cls()
{
    image_.fill(background_.resolved());
    current_ = QPointF(0, 0);
    changed();
}

void Canvas::pset(float x, float y, Colour colour)
{
    // The nearest pixel, floor(v + 0.5), tested in double before any conversion:
    // a far or NaN coordinate must not reach the integer cast.
    const double cx = double(x) + 0.5, cy = double(y) + 0.5;
    if (cx >= 0.0 && cx < image_.width() && cy >= 0.0 && cy < image_.height()) {
        reinterpret_cast<uint32_t *>(image_.scanLine(int(cy)))[int(cx)] = colour.resolved().rgb();
        changed();
    }
    current_ = QPointF(x, y);
}

void Canvas::drawLinePixels(double x1, double y1, double x2, double y2, uint32_t argb)
{
    bool drawn = false;
    forEachLinePixel(x1, y1, x2, y2, image_.width(), image_.height(), [&](int x, int y) {
        reinterpret_cast<uint32_t *>(image_.scanLine(y))[x] = argb;
        drawn = true;
    });
    // One notice per segment however many pixels it sets.
    if (drawn)
        changed();
}

void Canvas::lineTo(float x, float y, Colour colour)
{
    drawLinePixels(current_.x(), current_.y(), x, y, colour.resolved().rgb());
    current_ = QPointF(x, y);
}

void Canvas::line(float x1, float y1, float x2, float y2, Colour colour)
{
    drawLinePixels(x1, y1, x2, y2, colour.resolved().rgb());
    current_ = QPointF(x2, y2);
}
