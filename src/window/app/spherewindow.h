// SPDX-License-Identifier: GPL-3.0-or-later
// The sphere the map on show predicts, in a tool window of its own, linked
// point for point to the map.
#pragma once

#include "app/labwindow.h"
#include "app/shownmap.h"
#include "figures/mapfigure.h"
#include "probe/probe.h"
#include "reflectance/mappoint.h"
#include "sphere/sphere.h"
#include "ui/controls.h"

#include <QPointF>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class LineControl;
class Pipeline;
class QAction;
class QMenu;
class Session;
class WorkStatus;

class SphereWindow : public LabWindow {
    Q_OBJECT
public:
    // Beside mainWindow, drawn for the session's map; saveFolder is shared
    // with the main window's figures.
    SphereWindow(QWidget *mainWindow, Session &session, QString &saveFolder);

    // Shows the window, drawn for the map on show.
    void open();
    // The map changed: the sphere follows it while the window is open.
    void mapCompleted();
    // The pointer on the map is over orientation (p, q), or over none.
    void pointAtOrientation(float p, float q);
    void clearPointed();

    // The sphere's geometry for a pointer position.
    sphere::SphereInputs shownInputs() const;

signals:
    // The pointer here is over orientation (p, q), or over none.
    void orientationPointed(float p, float q);
    void orientationLeft();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void retranslate() override;

private:
    struct Drawn {
        QImage image;
        Phrase status;
    };
    void draw();
    void present(Drawn &drawn);
    void pointerOverSphere(float x, float y);
    void save(int zoom);

    PictureBox *sphere_;
    Label *readOut_; // the probe's σx, σy and ф for the orientation under the pointer
    Label *status_;  // what the sphere shows, or why it is not whole
    std::array<LineControl *, 4> cross_; // the orientation under the pointer on the map
    QMenu *menu_;
    QAction *copy_, *save_, *save2_, *save4_;

    WorkStatus *work_;

    Session &session_;
    QString &saveFolder_;
    // Used on the pipeline's thread alone, and kept from one sphere to the next.
    std::shared_ptr<sphere::SphereRenderer> renderer_;
    bool drawn_ = false; // the sphere on show, or coming, is of the map on show
    std::optional<QPoint> keyProbe_; // the arrows' probe, in the sphere's pixels
    std::optional<QPointF> pointed_; // the point the read-out is of
    Pipeline *pipeline_;
};
