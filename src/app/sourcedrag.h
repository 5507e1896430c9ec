// SPDX-License-Identifier: GPL-3.0-or-later
// The source taken by the pointer or moved by the arrow keys: the two angle
// fields follow it and the map on show is drawn again for it.
#pragma once

#include <QObject>
#include <QPointF>
#include <QString>
#include <QTimer>

class Form1;

class SourceDrag : public QObject {
    Q_OBJECT
public:
    explicit SourceDrag(Form1 &form);

    void press(float x, float y);
    void move(float x, float y);
    void release(float x, float y);
    // Arrows and Escape while the map has the focus; false for other keys.
    bool key(int key, Qt::KeyboardModifiers modifiers);

    bool dragging() const { return dragging_; }

    // One step: the source to the orientation under (x, y), the map drawn
    // again. Returns whether the map was completed.
    bool placeAt(float x, float y);

private:
    bool redraw();
    void drawPending();
    double angleOf(const QString &text, double slope) const;

    Form1 &form_;
    bool dragging_ = false;
    bool stopped_ = false; // a render of this drag failed: nothing more is drawn
    QString before1_, before2_;
    QPointF pending_;
    QTimer pendingTimer_; // the newest position is drawn once the events waiting are handled
};
