// SPDX-License-Identifier: GPL-3.0-or-later
// The source marker on the map and the read-out under the pointer.
#pragma once

#include "app/formstate.h"
#include "probe/probe.h"

#include <QObject>

#include <array>
#include <optional>
#include <vector>

class Label;
class LineControl;
class PictureBox;
class Shape;
class Timer;
class QWidget;

// The widgets the probe drives.
struct ProbeWidgets {
    PictureBox *map;                      // its size, and the pointer over it
    std::array<LineControl *, 4> marker;  // the source's cross: left, right, upper, lower stroke
    std::array<LineControl *, 4> linked;  // the orientation under the pointer in a linked window
    Timer *blinkTimer;
    Label *separator;                     // the ";" that blinks with the marker
    Label *brightness;
    Label *sigmaX, *sigmaY;
    PictureBox *bar;                      // the bar's box
    Shape *barLevel;                      // the bar
    std::vector<QWidget *> readOutFrame;  // what a completed map shows: σ, captions, the bar box
};

class ProbePanel : public QObject {
    Q_OBJECT
public:
    ProbePanel(const FormState &state, const ProbeWidgets &widgets, QObject *parent);

    // The probe's inputs as the form state stands: the map on show, s and n now.
    probe::ProbeInputs inputs() const;

    // The cross at the source of the map just drawn, blinking from the phase it has.
    void placeSourceMarker();
    // One tick of the blink timer: the cross's next look.
    void blink();
    // The read-out for the pointer at (x, y) on the map.
    void readOutAt(float x, float y);
    // Shows the read-out's captions and the bar box, as a completed map does.
    void showReadOut();

    // Marks orientation (p, q) on the map, where it lies on it, for the
    // pointer over a linked picture; or no orientation.
    void showLinked(float p, float q);
    void hideLinked();
    // Draws a linked window's picture over the map, not into it; a null image takes it away.
    void showOverlay(const QImage &overlay);

    // The read-out's captions in the language now in force, its values kept.
    void retranslate();

signals:
    // The pointer on the map is over orientation (p, q), or over none.
    void orientationPointed(float p, float q);
    void orientationLeft();

private:
    void pointOrientation(float x, float y);

    const FormState &state_;
    ProbeWidgets w_;
    std::optional<double> brightnessShown_; // in the read-out, where one is
};
