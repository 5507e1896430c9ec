// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/markedpicture.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

// Draws rings over a zoomed picture at listed image pixels and turns mouse and key input into
// requests to move, add or remove them. A press on a ring stores its index in held_, moves update
// only heldAt_, and endDrag finishes or drops the drag. The point list is never edited here:
// signals report the wish, and the new list comes back through setPoints. Hit testing and painting
// share centreOf and ringRadius, so what is seen is what can be grabbed.
MarkedPicture::MarkedPicture(QWidget *parent, const QRect &geometry) : ZoomedPicture(parent, geometry) {}

void MarkedPicture::setPoints(std::vector<QPoint> points)
{
    points_ = std::move(points);
    // held_ is an index into the old list, so a drag under way is dropped here without pointMoved.
    held_.reset();
    update();
}

void MarkedPicture::setEditable(bool editable)
{
    editable_ = editable;
    if (!editable_)
        endDrag(false);
    setCursor(Qt::CrossCursor);
}

// Adds half a pixel before scaling to reach the middle of the block. With an image 100 wide shown
// 400 wide from left 10, pixel 3 gives 10 + 3.5 * 4 = 24.
QPointF MarkedPicture::centreOf(QPoint pixel) const
{
    const QRect area = imageArea();
    if (image().isNull())
        return {};
    const double zx = double(area.width()) / image().width(), zy = double(area.height()) / image().height();
    return {area.left() + (pixel.x() + 0.5) * zx, area.top() + (pixel.y() + 0.5) * zy};
}

// Large enough to see and to take at every zoom, a block's half beyond it when enlarged.
double MarkedPicture::ringRadius() const
{
    const double block = image().isNull() ? 1.0 : double(imageArea().width()) / image().width();
    // Blocks of 10 give a radius of 7; blocks of 1 fall back to the minimum of 4.
    return std::max(4.0, block / 2 + 2);
}

std::optional<std::size_t> MarkedPicture::markAt(QPointF at) const
{
    std::optional<std::size_t> nearest;
    double best = ringRadius() + 2;
    for (std::size_t k = 0; k < points_.size(); ++k) {
        const QPointF d = centreOf(points_[k]) - at;
        const double distance = std::hypot(d.x(), d.y());
        // With <=, a later mark wins a tie, which is also the one painted on top.
        if (distance <= best) {
            best = distance;
            nearest = k;
        }
    }
    return nearest;
}

std::optional<QPoint> MarkedPicture::dragged() const
{
    if (!held_)
        return std::nullopt;
    return heldAt_;
}

void MarkedPicture::paintEvent(QPaintEvent *event)
{
    ZoomedPicture::paintEvent(event);
    if (points_.empty() || image().isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    const double radius = ringRadius();
    for (std::size_t k = 0; k < points_.size(); ++k) {
        // points_ keeps the old place during a drag, so the held mark is drawn from heldAt_
        // instead.
        const QPointF centre = centreOf(held_ && *held_ == k ? heldAt_ : points_[k]);
        // A dark ring under a bright one stays in sight on any grey.
        painter.setPen(QPen(Qt::black, 3));
        painter.drawEllipse(centre, radius, radius);
        painter.setPen(QPen(held_ && *held_ == k ? QColor(255, 140, 0) : QColor(255, 230, 0), 1.5));
        painter.drawEllipse(centre, radius, radius);
    }
}

void MarkedPicture::mousePressEvent(QMouseEvent *event)
{
    if (!editable_ || event->button() != Qt::LeftButton) {
        ZoomedPicture::mousePressEvent(event);
        return;
    }
    const std::optional<std::size_t> mark = markAt(event->position());
    if (event->modifiers() & Qt::ControlModifier) {
        // A mark's reach goes beyond its own pixel, so Ctrl with a click close to a ring removes
        // that mark rather than adding a neighbour.
        if (mark)
            emit pointRemoved(int(*mark));
        else if (const auto pixel = pixelAt(event->position()))
            emit pointAdded(*pixel);
        return;
    }
    if (!mark)
        return;
    held_ = mark;
    heldAt_ = points_[*mark];
    setCursor(Qt::ClosedHandCursor);
    update();
}

void MarkedPicture::mouseMoveEvent(QMouseEvent *event)
{
    ZoomedPicture::mouseMoveEvent(event);
    if (held_) {
        // The release may have gone to a menu or a dialog.
        if (!(event->buttons() & Qt::LeftButton)) {
            // The last pixel held counts as the drop place, as with a normal release.
            endDrag(true);
        } else if (const auto pixel = pixelAt(event->position())) {
            heldAt_ = *pixel;
            update();
        }
        return;
    }
    showCursorFor(event->position());
}

void MarkedPicture::mouseReleaseEvent(QMouseEvent *event)
{
    if (held_ && event->button() == Qt::LeftButton) {
        // Where pixelAt gives no pixel, heldAt_ keeps the last one and the mark lands there.
        if (const auto pixel = pixelAt(event->position()))
            heldAt_ = *pixel;
        endDrag(true);
        showCursorFor(event->position());
        return;
    }
    ZoomedPicture::mouseReleaseEvent(event);
}

void MarkedPicture::keyPressEvent(QKeyEvent *event)
{
    if (held_ && event->key() == Qt::Key_Escape) {
        endDrag(false);
        return;
    }
    // The keyboard's probe adds a mark where there is none and takes away the one it is on.
    const bool insert = event->key() == Qt::Key_Insert, remove = event->key() == Qt::Key_Delete;
    if (editable_ && (insert || remove) && keyProbe()) {
        // The probe must be on the mark's exact pixel, unlike the mouse, which has the ring's
        // reach. Insert on a mark and Delete on a free pixel do nothing but are still consumed.
        const auto mark = std::find(points_.begin(), points_.end(), *keyProbe());
        if (insert && mark == points_.end())
            emit pointAdded(*keyProbe());
        else if (remove && mark != points_.end())
            emit pointRemoved(int(mark - points_.begin()));
        return;
    }
    ZoomedPicture::keyPressEvent(event);
}

void MarkedPicture::focusOutEvent(QFocusEvent *event)
{
    endDrag(false);
    ZoomedPicture::focusOutEvent(event);
}

// Ends a drag; pointMoved is sent only if keep is set and the pixel really changed. held_ is
// cleared before the signal, so a handler may call setPoints, or take the focus away, without
// ending the drag twice.
void MarkedPicture::endDrag(bool keep)
{
    if (!held_)
        return;
    const std::size_t k = *held_;
    held_.reset();
    setCursor(Qt::CrossCursor);
    update();
    if (keep && k < points_.size() && heldAt_ != points_[k])
        emit pointMoved(int(k), heldAt_);
}

void MarkedPicture::showCursorFor(QPointF at)
{
    setCursor(editable_ && markAt(at) ? Qt::OpenHandCursor : Qt::CrossCursor);
}
