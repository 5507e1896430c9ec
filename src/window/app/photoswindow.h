// SPDX-License-Identifier: GPL-3.0-or-later
// Photometric stereo on the user's own photographs: the photographs, their
// lights (a lights file or a mirror sphere) and the object's mask chosen or
// dropped here, recovered on a worker; the photographs as a strip, the normal
// map, the albedo and the residual; over the map, for the pixel under the
// pointer, the isophote of its brightness under each light it was fitted
// from and its recovered orientation, the map's source following the light of
// the photograph under the pointer.
#pragma once

#include "app/labwindow.h"
#include "heights/integrate.h"
#include "photos/lights.h"
#include "photos/photos.h"
#include "photos/photostereo.h"
#include "reflectance/models.h"
#include "surface/surface.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <optional>
#include <vector>

class Label;
class Pipeline;
class Session;
class WorkStatus;
class QDoubleSpinBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class ZoomedPicture;

// What the photographs are recovered from: the files as chosen.
struct PhotoInputs {
    QStringList photographs;
    QString lights;            // a lights file, or
    QStringList chrome;        // photographs of a mirror sphere, one per light,
    QString chromeMask;        // and its mask
    QString mask;              // the object's; empty: the bright pixels
    double shadow = photos::DefaultShadow, saturation = photos::DefaultSaturation, gamma = 1;
};

// A recovery on show with what it came from.
struct PhotoResult {
    PhotoInputs inputs;
    photos::PhotoSet set;
    std::vector<photos::Light> lights;
    photos::Mask mask;
    photos::PhotoRecovery recovery;
};

// What the heights window is handed for the recovered normals.
struct PhotoHeights {
    surface::HeightField field; // the mask's domain, its slopes the recovered ones; no true heights
    recovery::GradientField slopes;
    reflectance::Lighting light;
    QString stem;
};

class PhotosWindow : public LabWindow {
    Q_OBJECT
public:
    // saveFolder is shared with the other windows' figures; the session
    // gives the map on show, over which the isophotes are drawn.
    PhotosWindow(QWidget *parent, Session &session, QString &saveFolder);
    ~PhotosWindow() override;

    void open(const QWidget *opener = nullptr);

    const PhotoInputs &inputs() const { return inputs_; }
    // Takes new inputs and recovers them on the worker; the pictures on show
    // stay until the new ones are ready, and stay on a refusal.
    void setInputs(const PhotoInputs &inputs);
    // The recovery on show; none before the first.
    const PhotoResult *result() const { return shown_.get(); }
    // The normals for the heights window; none before a recovery.
    std::optional<PhotoHeights> heights() const;

    // The pictures: the photographs' strip (one a photograph), the normal map, the albedo, the residual.
    const std::vector<ZoomedPicture *> &strip() const { return strip_; }
    ZoomedPicture *normals() const { return normals_; }
    ZoomedPicture *albedo() const { return albedo_; }
    ZoomedPicture *residual() const { return residual_; }

    // The colour of light k's isophote on the map.
    static QRgb IsophoteColour(int k);

signals:
    // The recovered orientation (p, q) under the pointer, in the map's frame, or none.
    void orientationPointed(float p, float q);
    void orientationLeft();
    void overlayWanted(const QImage &overlay);
    // The map's source is asked to take these angles (degrees), a photograph's light.
    void sourceWanted(float a, float b);
    void heightsWanted();

protected:
    void retranslate() override;
    void hideEvent(QHideEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    struct Drawn;
    struct Levels;
    void buildControls();
    void choosePhotographs();
    void chooseFolder();
    void chooseLights();
    void chooseChrome();
    void chooseMask();
    void optionsEntered();
    void recover();
    void present(Drawn &drawn);
    void rebuildStrip(int count);
    std::vector<ZoomedPicture *> views() const;
    void attachMenu(ZoomedPicture *view, const QString &stem, bool values);
    void pointerOver(ZoomedPicture *view, int column, int row);
    void pointerGone();
    void prepareLevels();
    QString folder() const;

    PhotoInputs inputs_;
    std::shared_ptr<const PhotoResult> shown_;
    std::shared_ptr<const Levels> levels_; // the map's brightness under each light, for its geometry
    int followed_ = -1;                    // the photograph whose light the map's source took last

    QPushButton *photosButton_, *folderButton_, *lightsButton_, *chromeButton_, *chromeMaskButton_, *maskButton_,
        *heightsButton_;
    QLabel *shadowCaption_, *saturationCaption_, *gammaCaption_, *stripCaption_, *normalsCaption_, *albedoCaption_,
        *residualCaption_;
    QDoubleSpinBox *shadow_, *saturation_, *gamma_;
    QHBoxLayout *stripLayout_;
    QWidget *stripBox_;
    std::vector<ZoomedPicture *> strip_;
    ZoomedPicture *normals_, *albedo_, *residual_;
    Label *chosen_, *summary_, *readOut_, *status_;
    WorkStatus *work_;

    Session &session_;
    QString &saveFolder_;
    Pipeline *pipeline_;
};
