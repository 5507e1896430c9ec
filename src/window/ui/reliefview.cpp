// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/reliefview.h"

#include "runtime/colour.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

// Shows an image centred in the widget with one row marked by a line, and reports the row the user
// points at. Mouse moves and the Up and Down keys only emit pointerOverRow; the line moves when
// setMarkedRow is called. Painting and hit testing both go through pictureArea, which keeps them
// in step at any widget size.
ReliefView::ReliefView(QWidget *parent) : QWidget(parent)
{
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumSize(96, 96);
}

void ReliefView::setRelief(const QImage &relief)
{
    relief_ = relief;
    // A marked row survives a new relief only if that relief still has it; -1 means no line.
    if (relief_.isNull() || markedRow_ >= relief_.height())
        markedRow_ = -1;
    update();
}

void ReliefView::setMarkedRow(int row)
{
    markedRow_ = row;
    update();
}

// A relief of 200 by 100 in a widget of 500 by 300 would fit 2.5 times, is drawn 2 times as 400 by
// 200, and starts at (50, 50).
QRectF ReliefView::pictureArea() const
{
    if (relief_.isNull())
        return {};
    const double fits = std::min(double(width()) / relief_.width(), double(height()) / relief_.height());
    // Whole blocks where it is enlarged, so that every pixel stays sharp.
    const double scale = fits >= 1 ? std::floor(fits) : fits;
    const QSizeF size(relief_.width() * scale, relief_.height() * scale);
    return {QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size};
}

int ReliefView::rowAt(QPointF at) const
{
    const QRectF area = pictureArea();
    if (area.isEmpty() || !area.contains(at))
        return -1;
    const int row = int(std::floor((at.y() - area.top()) * relief_.height() / area.height()));
    // contains accepts the bottom edge too, where the division gives the height itself: 100 rows
    // would yield row 100, brought back to 99.
    return std::clamp(row, 0, relief_.height() - 1);
}

void ReliefView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), colours::WindowBackground.resolved());
    if (relief_.isNull())
        return;
    const QRectF area = pictureArea();
    // Blocks where enlarged, smoothed where reduced.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, area.width() < relief_.width());
    painter.drawImage(area, relief_);
    if (markedRow_ >= 0) {
        // The half puts the line through the middle of the row's block.
        const double y = area.top() + (markedRow_ + 0.5) * area.height() / relief_.height();
        painter.setPen(QPen(QColor(230, 60, 30), 1));
        painter.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
    }
    if (hasFocus()) {
        painter.setPen(QPen(palette().highlight().color(), 1, Qt::DashLine));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void ReliefView::keyPressEvent(QKeyEvent *event)
{
    const int step = event->modifiers() & Qt::ShiftModifier ? 10 : 1;
    const int dy = event->key() == Qt::Key_Up ? -step : event->key() == Qt::Key_Down ? step : 0;
    if (!dy || relief_.isNull()) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Without a marked row the keys start from the middle: of 100 rows, Down reports 51, or 60
    // with Shift.
    const int from = markedRow_ >= 0 ? markedRow_ : relief_.height() / 2;
    emit pointerOverRow(std::clamp(from + dy, 0, relief_.height() - 1));
}

void ReliefView::focusInEvent(QFocusEvent *event)
{
    // The dashed frame depends on the focus, so gaining or losing it needs a repaint.
    update();
    QWidget::focusInEvent(event);
}

void ReliefView::focusOutEvent(QFocusEvent *event)
{
    update();
    QWidget::focusOutEvent(event);
}

void ReliefView::mouseMoveEvent(QMouseEvent *event)
{
    const int row = rowAt(event->position());
    if (row >= 0)
        emit pointerOverRow(row);
    QWidget::mouseMoveEvent(event);
}
