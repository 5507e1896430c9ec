// SPDX-License-Identifier: GPL-3.0-or-later
// A zoomed picture with points of its image marked by small rings at any
// zoom, which the user may edit: the left button drags a mark to another
// pixel, Ctrl with a click adds a mark on a free pixel or takes away the one
// under the pointer, Escape during a drag puts the mark back; Insert and
// Delete add and take away a mark at the keyboard's probe. The picture
// only reports; whoever owns the points sets them anew.
#pragma once

#include "ui/zoomedpicture.h"

#include <QPoint>

#include <cstddef>
#include <optional>
#include <vector>

class MarkedPicture : public ZoomedPicture {
    Q_OBJECT
public:
    MarkedPicture(QWidget *parent, const QRect &geometry);

    // Image pixels; none for no marks.
    void setPoints(std::vector<QPoint> points);
    const std::vector<QPoint> &points() const { return points_; }
    // Whether the marks take the mouse.
    void setEditable(bool editable);
    bool editable() const { return editable_; }

    // The centre of an image pixel in the widget's coordinates.
    QPointF centreOf(QPoint pixel) const;
    // The mark nearest a point of the widget, within its ring's reach.
    std::optional<std::size_t> markAt(QPointF at) const;
    // Where a drag holds its mark now; none outside a drag.
    std::optional<QPoint> dragged() const;

signals:
    void pointMoved(int index, QPoint to);
    void pointAdded(QPoint at);
    void pointRemoved(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    double ringRadius() const;
    void endDrag(bool keep);
    void showCursorFor(QPointF at);

    std::vector<QPoint> points_;
    bool editable_ = true;
    std::optional<std::size_t> held_;
    QPoint heldAt_;
};
