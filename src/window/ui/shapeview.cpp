// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/shapeview.h"

#include "heights/relief.h"
#include "reflectance/reflectance.h"
#include "runtime/colour.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

// Turns two height maps into shaded polygon meshes and draws them side by side. setShapes has
// meshOf build a fine and a coarse mesh of each map, and paint chooses between them by the
// wireframe flag and hands each to paintMesh, which projects, sorts and fills the polygons. Mouse
// and keys change only the two angles, through setTurn, so a turn repaints without building
// anything again. The greys are fixed when a mesh is built, so they do not change with the turn,
// and a new light takes effect only through setShapes.
ShapeView::ShapeView(QWidget *parent) : QWidget(parent)
{
    // Qt then skips clearing the background, so paint must cover every pixel; its white fill over
    // the whole size does that.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::OpenHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumSize(200, 140);
}

int ShapeView::stepFor(int columns, int rows, int quads)
{
    // Counts the intervals between pixels, one fewer than the pixels, and the division rounds up
    // to keep within the limit: 300 pixels at 96 quads give (299 + 95) / 96 = 4. The longer side
    // sets the step for both directions.
    const int side = std::max(columns, rows) - 1;
    return std::max(1, (side + quads - 1) / quads);
}

ShapeView::Mesh ShapeView::meshOf(const recovery::HeightMap &h, double middle, const reflectance::Lighting &light,
                                  int quads)
{
    Mesh mesh;
    // A cell needs two rows and two columns, and both arrays are indexed by pixel below. A map
    // failing this gives a mesh without quads, which paint passes over.
    if (h.columns < 2 || h.rows < 2 || h.z.size() != h.size() || h.inside.size() != h.size())
        return mesh;
    const int step = stepFor(h.columns, h.rows, quads);
    // The last pixel is a node even when the step does not reach it: 10 columns at step 4 give (8
    // + 4) / 4 + 1 = 4 nodes, at columns 0, 4, 8 and 9, the last one clamped.
    const int across = (h.columns - 2 + step) / step + 1, down = (h.rows - 2 + step) / step + 1;
    const auto column = [&](int k) { return std::min(k * step, h.columns - 1); };
    const auto row = [&](int k) { return std::min(k * step, h.rows - 1); };

    std::vector<uint8_t> inside;
    for (int kr = 0; kr < down; ++kr) {
        for (int k = 0; k < across; ++k) {
            const int c = column(k), r = row(kr);
            const std::size_t i = h.at(c, r);
            // Pixel centres are placed about the middle of the map: four columns of pitch 1 lie at
            // -1.5, -0.5, 0.5 and 1.5. Rows count downward, so y changes sign.
            mesh.x.push_back(float((c + 0.5) * h.pitch - 0.5 * h.columns * h.pitch));
            mesh.y.push_back(float(0.5 * h.rows * h.pitch - (r + 0.5) * h.pitch));
            // A pixel off the domain still gets a node, because the cells below find their corners
            // by kr * across + k. Its height of 0 enters neither a slope nor the radius.
            mesh.z.push_back(float(h.inside[i] ? h.z[i] - middle : 0.0));
            inside.push_back(h.inside[i]);
            if (h.inside[i]) {
                const double x = mesh.x.back(), y = mesh.y.back(), z = mesh.z.back();
                mesh.radius = std::max(mesh.radius, std::sqrt(x * x + y * y + z * z));
            }
        }
    }
    for (int kr = 0; kr + 1 < down; ++kr) {
        for (int k = 0; k + 1 < across; ++k) {
            // The corners run around the cell: a and b on the upper row, c and d below them, with
            // d under a.
            const int a = kr * across + k, b = a + 1, c = b + across, d = a + across;
            const int count = inside[a] + inside[b] + inside[c] + inside[d];
            // Two corners or fewer span no area.
            if (count < 3)
                continue;
            // The cell's own slopes (y down) from its edges in the domain; a
            // cell with a corner off the domain is the triangle of the other
            // three, so that the outline and thin parts keep their shape.
            const double dx = (column(k + 1) - column(k)) * h.pitch, dy = (row(kr + 1) - row(kr)) * h.pitch;
            const auto rise = [&](int from, int to) { return double(mesh.z[std::size_t(to)]) - mesh.z[std::size_t(from)]; };
            // With all four corners the slope is the mean of two opposite edges: rises of 2 and 4
            // over a width of 2 give 6 / 4 = 1.5. With one corner missing, just one of the two
            // edges has both ends in the domain, and the condition picks that one. The width comes
            // from the actual columns, since the last cell can be narrower than the step.
            const double dzdx = inside[a] && inside[b] && inside[c] && inside[d] ? (rise(a, b) + rise(d, c)) / (2 * dx)
                                : inside[a] && inside[b]                          ? rise(a, b) / dx
                                                                                  : rise(d, c) / dx;
            const double dzdy = inside[a] && inside[b] && inside[c] && inside[d] ? (rise(a, d) + rise(b, c)) / (2 * dy)
                                : inside[a] && inside[d]                          ? rise(a, d) / dy
                                                                                  : rise(b, c) / dy;
            Quad quad{{}, count, recovery::ShadeGrey(recovery::MatteShade(light, dzdx, dzdy))};
            int n = 0;
            // Keeping the order a, b, c, d gives an outline that does not cross itself. For a
            // triangle the fourth entry stays 0, and count keeps it from being read.
            for (const int corner : {a, b, c, d}) {
                if (inside[std::size_t(corner)])
                    quad.corners[std::size_t(n++)] = corner;
            }
            mesh.quads.push_back(quad);
        }
    }
    return mesh;
}

void ShapeView::setShapes(const recovery::HeightMap &truth, const recovery::HeightMap &recovered,
                          const reflectance::Lighting &light)
{
    // The range starts inverted, so a map with no pixel in the domain leaves low above high and
    // the middle becomes 0. Only the true heights count: if they run from 10 to 30 the middle is
    // 20, and a recovered height of 25 is drawn 5 above it, so a constant offset between the
    // shapes stays visible.
    double low = std::numeric_limits<double>::infinity(), high = -low;
    for (std::size_t i = 0; i < truth.z.size() && i < truth.inside.size(); ++i) {
        if (truth.inside[i]) {
            low = std::min(low, truth.z[i]);
            high = std::max(high, truth.z[i]);
        }
    }
    const double middle = low <= high ? (low + high) / 2 : 0.0;
    meshes_ = {meshOf(truth, middle, light, MaxQuads), meshOf(recovered, middle, light, MaxQuads)};
    wires_ = {meshOf(truth, middle, light, MaxWireQuads), meshOf(recovered, middle, light, MaxWireQuads)};
    update();
}

void ShapeView::clear()
{
    meshes_ = {};
    wires_ = {};
    update();
}

void ShapeView::setWireframe(bool on)
{
    wireframe_ = on;
    update();
}

void ShapeView::setTurn(double azimuth, double elevation)
{
    // The azimuth wraps into -180 to 180, so 190 becomes -170, while the elevation stops at its
    // limits.
    azimuth_ = std::remainder(azimuth, 360.0);
    elevation_ = std::clamp(elevation, -90.0, 90.0);
    update();
}

void ShapeView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, size());
    // Drawn here and not in paint, so a picture made through paint on another device has no focus
    // frame.
    if (hasFocus() && showFocus_) {
        painter.setPen(QPen(palette().highlight().color(), 1, Qt::DashLine));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void ShapeView::paint(QPainter &painter, const QSize &size) const
{
    painter.fillRect(QRect(QPoint(), size), Qt::white);
    // The larger radius serves both halves. With a radius of 50 and 260 pixels as the smaller side
    // of a half, the scale is 0.95 * 260 / 100 = 2.47, and the sphere fits at any turn. It comes
    // from the fine meshes in wire mode too, so switching the mode keeps the size.
    const double radius = std::max(meshes_[0].radius, meshes_[1].radius);
    const QFontMetrics metrics(painter.font());
    const double top = metrics.height() + 4;
    const double half = size.width() / 2.0;
    const double scale = radius > 0 ? 0.95 * std::min(half, size.height() - top) / (2 * radius) : 0.0;
    for (std::size_t m = 0; m < meshes_.size(); ++m) {
        if (meshes_[m].quads.empty())
            continue;
        const QRectF area(double(m) * half, top, half, size.height() - top);
        painter.setPen(colours::WindowText.resolved());
        painter.drawText(QRectF(area.left(), 2, half, metrics.height()), Qt::AlignHCenter,
                         m == 0 ? tr("Истинная форма") : tr("Восстановленная форма"));
        paintMesh(painter, wireframe_ ? wires_[m] : meshes_[m], area, scale);
    }
}

void ShapeView::paintMesh(QPainter &painter, const Mesh &mesh, const QRectF &area, double scale) const
{
    const double a = azimuth_ * reflectance::Pi / 180, e = elevation_ * reflectance::Pi / 180;
    const double ca = std::cos(a), sa = std::sin(a), ce = std::cos(e), se = std::sin(e);
    const QPointF centre = area.center();
    // Orthographic: turned about the vertical by the azimuth, then tipped
    // toward the eye by the elevation; depth grows toward the eye.
    std::vector<QPointF> screen(mesh.x.size());
    std::vector<float> depth(mesh.x.size());
    for (std::size_t i = 0; i < mesh.x.size(); ++i) {
        const double x = mesh.x[i] * ca - mesh.y[i] * sa, y = mesh.x[i] * sa + mesh.y[i] * ca, z = mesh.z[i];
        // At elevation 90 this is the plan view: y points up the screen and depth is z. At 0 it is
        // the side view: z points up, and the smallest turned y is nearest.
        screen[i] = QPointF(centre.x() + scale * x, centre.y() - scale * (y * se + z * ce));
        depth[i] = float(z * se - y * ce);
    }
    std::vector<std::pair<float, int>> order(mesh.quads.size());
    for (std::size_t q = 0; q < mesh.quads.size(); ++q) {
        const Quad &quad = mesh.quads[q];
        float sum = 0;
        for (int n = 0; n < quad.count; ++n)
            sum += depth[std::size_t(quad.corners[std::size_t(n)])];
        // The mean over the corners, not the sum, lets triangles and quads be compared.
        order[q] = {sum / float(quad.count), int(q)};
    }
    // Farthest first, so that nearer polygons paint over farther ones. Equal depths fall back on
    // the quad's index, which keeps the order the same from paint to paint.
    std::sort(order.begin(), order.end());

    painter.setRenderHint(QPainter::Antialiasing, false);
    // One brush per grey and one pen: a state change is most of what a quad
    // of a few pixels costs.
    static const std::array<QBrush, 256> greys = [] {
        std::array<QBrush, 256> brushes;
        for (int g = 0; g < 256; ++g)
            brushes[std::size_t(g)] = QBrush(QColor(g, g, g));
        return brushes;
    }();
    // Width 0 is a pen of one pixel at any scale. The wire grid's cells are filled as well, which
    // hides the lines behind them.
    painter.setPen(wireframe_ ? QPen(QColor(20, 40, 110), 0) : QPen(Qt::NoPen));
    for (const auto &[far, q] : order) {
        const Quad &quad = mesh.quads[std::size_t(q)];
        QPointF corners[4];
        for (int n = 0; n < quad.count; ++n)
            corners[n] = screen[std::size_t(quad.corners[std::size_t(n)])];
        painter.setBrush(greys[std::size_t(quad.grey)]);
        painter.drawConvexPolygon(corners, quad.count);
    }
}

void ShapeView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    dragging_ = true;
    // The drag is measured from the press, not added up move by move, so the turn depends only on
    // where the pointer is now.
    dragFrom_ = event->position();
    azimuthFrom_ = azimuth_;
    elevationFrom_ = elevation_;
    setCursor(Qt::ClosedHandCursor);
}

void ShapeView::mouseMoveEvent(QMouseEvent *event)
{
    // A release that went elsewhere shows here as a move without the button.
    if (dragging_ && !(event->buttons() & Qt::LeftButton)) {
        dragging_ = false;
        setCursor(Qt::OpenHandCursor);
    }
    if (!dragging_)
        return;
    const QPointF moved = event->position() - dragFrom_;
    // Half a degree a pixel: 100 pixels to the right take an azimuth of -30 to 20, and moving down
    // raises the elevation. Past an elevation limit the pointer has to come back over the excess
    // before the solids tip again.
    setTurn(azimuthFrom_ + 0.5 * moved.x(), elevationFrom_ + 0.5 * moved.y());
}

void ShapeView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && dragging_) {
        dragging_ = false;
        setCursor(Qt::OpenHandCursor);
    }
    QWidget::mouseReleaseEvent(event);
}

void ShapeView::keyPressEvent(QKeyEvent *event)
{
    constexpr double Step = 5;
    switch (event->key()) {
    case Qt::Key_Left: setTurn(azimuth_ - Step, elevation_); break;
    case Qt::Key_Right: setTurn(azimuth_ + Step, elevation_); break;
    case Qt::Key_Up: setTurn(azimuth_, elevation_ + Step); break;
    case Qt::Key_Down: setTurn(azimuth_, elevation_ - Step); break;
    case Qt::Key_Home: setTurn(StartAzimuth, StartElevation); break;
    default: QWidget::keyPressEvent(event);
    }
}

void ShapeView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    // Qt sends the double click in place of the second press, so no drag starts and moving with
    // the button still held leaves the starting turn alone.
    dragging_ = false;
    setTurn(StartAzimuth, StartElevation);
}
