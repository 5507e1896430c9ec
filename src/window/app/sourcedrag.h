// SPDX-License-Identifier: GPL-3.0-or-later
// The source taken by the pointer or moved by the arrow keys: the two angle
// fields follow it and the map on show is drawn again for it. Each drag and
// each run of arrow keys is one step of the window's undo history.
#pragma once

#include "app/formstate.h"

#include <QObject>
#include <QPointF>
#include <QString>
#include <QTimer>

class PictureBox;
class ProbePanel;
class QAction;
class QUndoStack;
class QWidget;
class MapDrawing;
class TextField;

// The two source angles as their fields hold them.
struct SourceTexts {
    QString first, second;
    bool operator==(const SourceTexts &) const = default;
};

// The limit of an arrow step: a step never takes an angle past the horizon.
inline constexpr double SteppedAngleLimit = 89.9;

class SourceDrag : public QObject {
    Q_OBJECT
public:
    struct Widgets {
        PictureBox *map;                // the cursor while the source is held
        TextField *first, *second;      // the angles the source takes
    };
    // Undo and redo are the window's actions.
    SourceDrag(const FormState &state, const Widgets &widgets, MapDrawing &drawing, ProbePanel &probe,
               QWidget *window);

    void press(float x, float y);
    void move(float x, float y);
    void release(float x, float y);
    // The left button is no longer held, its release gone elsewhere: the drag
    // ends where it stands, as a release would end it.
    void abandon();
    // Arrows and Escape while the map has the focus; false for other keys.
    bool key(int key, Qt::KeyboardModifiers modifiers);

    bool dragging() const { return dragging_; }

    // One step: the source to the orientation under (x, y), the map drawn
    // again. Returns whether the map was completed.
    bool placeAt(float x, float y);

    // The source moves made by pointer and keys, undone and redone by
    // Ctrl+Z and Ctrl+Shift+Z or Ctrl+Y.
    QUndoStack *history() const { return history_; }
    QAction *undoAction() const { return undo_; }
    QAction *redoAction() const { return redo_; }

    // Puts the texts into the angle fields and draws the map on show for them.
    void apply(const SourceTexts &texts);

private:
    bool redraw();
    void drawPending();
    void finish();
    void closeKeyRun() { keyRun_ = 0; }
    SourceTexts texts() const;
    double angleOf(const QString &text, double slope) const;

    const FormState &state_;
    Widgets w_;
    MapDrawing &drawing_;
    ProbePanel &probe_;
    bool dragging_ = false;
    bool stopped_ = false; // a render of this drag failed: nothing more is drawn
    SourceTexts before_;
    QPointF pending_;
    QTimer pendingTimer_; // the newest position is drawn once the events waiting are handled

    QUndoStack *history_;
    QAction *undo_, *redo_;
    int keyRun_ = 0;      // the run of arrow keys under way, 0 for none
    int lastKeyRun_ = 0;
    bool applying_ = false; // the fields are being set from here, not typed
};
