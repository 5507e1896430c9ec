// SPDX-License-Identifier: GPL-3.0-or-later
// A relief picture shown whole in its box, enlarged in whole blocks or
// reduced smoothly, with the row a section is taken along marked across it.
#pragma once

#include <QImage>
#include <QWidget>

class ReliefView : public QWidget {
    Q_OBJECT
public:
    explicit ReliefView(QWidget *parent);

    // A null image leaves the box blank.
    void setRelief(const QImage &relief);
    const QImage &relief() const { return relief_; }

    // -1: no row marked.
    void setMarkedRow(int row);
    int markedRow() const { return markedRow_; }

    // Where the picture lies in the box, and the picture's row at a point of
    // the box (-1 off the picture).
    QRectF pictureArea() const;
    int rowAt(QPointF at) const;

    QSize sizeHint() const override { return {256, 256}; }

signals:
    void pointerOverRow(int row);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    // Up and Down move the section's row (with Shift ten rows a step).
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QImage relief_;
    int markedRow_ = -1;
};
