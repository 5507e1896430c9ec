// SPDX-License-Identifier: GPL-3.0-or-later
// The true and the recovered heights as solids side by side: two surface
// views on the graphics card that follow one camera unless the check box
// parts them, with a choice of colouring; where OpenGL cannot be had, one
// line saying so over the QPainter solids.
#pragma once

#include "heights/integrate.h"
#include "reflectance/models.h"
#include "ui/surfaceview.h"

#include <QImage>
#include <QList>
#include <QWidget>

#include <array>

class QAction;
class QCheckBox;
class QLabel;
class QComboBox;
class ShapeView;

class SolidsView : public QWidget {
    Q_OBJECT
public:
    // saveFolder: the folder last saved into, shared with the other windows.
    SolidsView(QWidget *parent, QString *saveFolder = nullptr);

    // As ShapeView takes them: a shape with no pixel leaves its view empty;
    // both to one scale about the true heights' middle.
    void setShapes(const recovery::HeightMap &truth, const recovery::HeightMap &recovered,
                   const reflectance::Lighting &light);
    void setLight(const reflectance::Lighting &light);
    // The colours of the surface's pixels for Albedo (photographs), an image
    // of the heights' size; a null image takes the choice away.
    void setAlbedo(const QImage &albedo);
    void setWireframe(bool on);
    // Entries of the window's own, added to each view's menu.
    void addMenuEntries(const QList<QAction *> &entries);
    // Its texts in the language now in force; the window calls it.
    void retranslate();

    // The true and the recovered view; none without OpenGL.
    SurfaceView *view(int which) const { return views_[std::size_t(which)]; }
    // The QPainter solids without OpenGL, else none.
    ShapeView *fallback() const { return fallback_; }
    SharedCamera *sharedCamera() const { return shared_; }

private:
    void shareCamera(bool shared);
    void showAlbedo();

    std::array<SurfaceView *, 2> views_{};
    ShapeView *fallback_ = nullptr;
    QCheckBox *oneCamera_ = nullptr;
    QLabel *note_ = nullptr, *caption_ = nullptr;
    QComboBox *shading_ = nullptr;
    SharedCamera *shared_ = nullptr;
    // The true heights on show: the same again keeps their mesh.
    recovery::HeightMap truth_;
    QImage albedo_;
};
