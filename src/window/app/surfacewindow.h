// SPDX-License-Identifier: GPL-3.0-or-later
// The image a camera takes of a surface under the map's light, in a tool
// window of its own, linked point for point to the map.
#pragma once

#include "app/labwindow.h"
#include "app/shownmap.h"
#include "figures/description.h"
#include "probe/probe.h"
#include "surface/surface.h"

#include <QPoint>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CommandButton;
class Label;
class Pipeline;
class Session;
class WorkStatus;
class QAction;
class QCheckBox;
class QComboBox;
class QMenu;
class QSpinBox;
class TextField;
class ZoomedPicture;

class SurfaceWindow : public LabWindow {
    Q_OBJECT
public:
    // Beside mainWindow; the surface it shows goes to the session; saveFolder
    // is shared with the main window's figures.
    SurfaceWindow(QWidget *mainWindow, Session &session, QString &saveFolder);

    // Shows the window, drawn for the map on show.
    void open();
    // The map changed: the image follows it while the window is open.
    void mapCompleted();
    // The pointer on the map is over orientation (p, q): the pixels of the
    // image with that orientation are marked (with Shift: those with its
    // brightness); or over none.
    void pointAtOrientation(float p, float q);
    void clearPointed();

    // The surface on show and how it is imaged.
    const surface::HeightField &field() const;
    surface::SurfaceInputs shownInputs() const;
    figures::SurfaceOptions shownOptions() const;
    // The stem of its figures' file names: velinora-vase-glossy-30-20.
    QString fileStem() const;

signals:
    // The pointer here is over orientation (p, q), or over none.
    void orientationPointed(float p, float q);
    void orientationLeft();
    // Shape is to be recovered from images of the surface on show.
    void recoveryWanted();
    // Shape is to be recovered from this one image.
    void singleImageWanted();

protected:
    void hideEvent(QHideEvent *event) override;
    void retranslate() override;

private:
    struct Drawn {
        QImage image, rendition;
        Phrase status;
        std::vector<uint8_t> cast; // the cast shadows drawn
    };
    void present(Drawn &drawn);
    void buildControls();
    void buildMenu();
    void chooseSurface(int index);
    void sideChosen();
    void heightScaleEntered();
    bool rebuildField();
    void draw();
    void pointerOverImage(int column, int row);
    void save(int zoom);
    void saveValues();
    // Where each pixel's orientation lies on the map, for the map on show.
    const std::vector<int32_t> &mapPixels();
    const std::vector<double> &brightnesses();

    ZoomedPicture *view_;
    QComboBox *surfaceList_;
    QSpinBox *side_;
    TextField *heightScale_;
    QCheckBox *castShadows_;
    CommandButton *recover_;
    Label *readOut_;
    Label *status_;
    WorkStatus *work_;
    QMenu *menu_;
    std::vector<QAction *> figureActions_;

    Session &session_;
    QString &saveFolder_;

    int shownSurface_ = 0;                   // the list's entry on show
    std::optional<surface::HeightImage> file_; // the height file opened last
    QString filePath_;
    double k_ = 1;
    std::shared_ptr<const surface::HeightField> field_; // of the image on show or coming
    // Used on the pipeline's thread alone, and kept from one image to the next.
    std::shared_ptr<surface::SurfaceRenderer> renderer_;
    bool fieldBuilt_ = false;
    bool drawn_ = false; // the image on show, or coming, is of the map on show
    std::vector<int32_t> mapPixels_; // -1 off the map or off the domain
    std::vector<double> phi_;        // as the image shows it
    std::vector<uint8_t> cast_;      // the cast shadows of the image on show
    std::optional<QPoint> pointed_; // the pixel the read-out is of
    Pipeline *pipeline_;
};
