// SPDX-License-Identifier: GPL-3.0-or-later
// The sphere the map on show predicts, in a tool window of its own, linked
// point for point to the map.
#pragma once

#include "figures/mapfigure.h"
#include "probe/probe.h"
#include "reflectance/mappoint.h"
#include "sphere/sphere.h"
#include "ui/controls.h"

#include <QWidget>

#include <array>
#include <functional>
#include <optional>

struct FormState;
class QAction;
class QMenu;

class SphereWindow : public QWidget {
    Q_OBJECT
public:
    // Beside mainWindow, linked point for point to map.
    // The probe's inputs for the map on show, as the main window gives them.
    using Probing = std::function<probe::ProbeInputs()>;
    SphereWindow(QWidget *mainWindow, PictureBox *map, Probing probing, const FormState &state,
                 QString &saveFolder);
    ~SphereWindow() override;

    // Shows the window, drawn for the map on show.
    void open();
    // A map was completed: the sphere follows it while the window is open.
    void mapCompleted(const figures::MapFigure &map, const QString &stem);

    PictureBox *Sphere;
    Label *readOut; // the probe's σx, σy and ф for the orientation under the pointer
    Label *status;  // what the sphere shows, or why it is not whole
    std::array<LineControl *, 4> sphereCross; // the orientation under the pointer on the map
    std::array<LineControl *, 4> mapCross;    // on Grafik: the orientation under the pointer here

    QMenu *menu;
    QAction *copySphere, *saveSphere, *saveSphere2, *saveSphere4;

    // The sphere's geometry for a pointer position.
    sphere::SphereInputs shownInputs() const;

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void draw();
    void pointerOverSphere(float x, float y);
    void pointerOverMap(float x, float y);
    void save(int zoom);

    QWidget *mainWindow_;
    Probing probing_;
    const FormState &state_; // what the map on show is of
    QString &saveFolder_;    // shared with the main window's figures
    sphere::SphereRenderer renderer_;
    std::optional<figures::MapFigure> map_;     // the last completed map
    QString stem_;                              // its file name
    bool placed_ = false;
    bool drawn_ = false;                        // the sphere on show is of map_
    QString caption_;                           // the model and the source of map_
};
