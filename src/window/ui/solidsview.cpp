// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/solidsview.h"

#include "heights/mesh.h"
#include "ui/shapeview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

SolidsView::SolidsView(QWidget *parent, QString *saveFolder) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    if (!SurfaceView::available()) {
        auto *note = new QLabel(tr("OpenGL недоступен: формы нарисованы упрощённо."), this);
        note->setObjectName(QStringLiteral("noOpenGL"));
        // Its text's size before the layout first places it, which waits for the window to show.
        note->adjustSize();
        column->addWidget(note);
        fallback_ = new ShapeView(this);
        // The name the QPainter solids have always had.
        fallback_->setObjectName(QStringLiteral("shapes"));
        column->addWidget(fallback_, 1);
        return;
    }

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    auto *caption = new QLabel(tr("Цвет:"), this);
    row->addWidget(caption);
    shading_ = new QComboBox(this);
    shading_->setObjectName(QStringLiteral("shading"));
    caption->setBuddy(shading_);
    // In the order of SurfaceView::Shading.
    shading_->addItems({tr("Освещение"), tr("Альбедо"), tr("Цвета нормалей"), tr("Угловая ошибка"), tr("Высота")});
    row->addWidget(shading_);
    row->addStretch(1);
    oneCamera_ = new QCheckBox(tr("Одна камера для обеих"), this);
    oneCamera_->setObjectName(QStringLiteral("oneCamera"));
    oneCamera_->setChecked(true);
    row->addWidget(oneCamera_);
    column->addLayout(row);

    auto *pair = new QHBoxLayout;
    pair->setContentsMargins(0, 0, 0, 0);
    pair->setSpacing(4);
    shared_ = new SharedCamera(this);
    const std::array<const char *, 2> names = {"trueSurface", "recoveredSurface"};
    const std::array<QString, 2> captions = {tr("Истинная форма"), tr("Восстановленная форма")};
    const std::array<const char *, 2> stems = {"velinora-shape-true", "velinora-shape-recovered"};
    for (std::size_t i = 0; i < views_.size(); ++i) {
        views_[i] = new SurfaceView(this);
        views_[i]->setObjectName(QLatin1String(names[i]));
        views_[i]->setCaption(captions[i]);
        views_[i]->setFileStem(QLatin1String(stems[i]));
        views_[i]->setSaveFolder(saveFolder);
        views_[i]->setSharedCamera(shared_);
        pair->addWidget(views_[i], 1);
    }
    column->addLayout(pair, 1);

    connect(oneCamera_, &QCheckBox::toggled, this, &SolidsView::shareCamera);
    connect(shading_, &QComboBox::currentIndexChanged, this, [this](int index) {
        for (SurfaceView *view : views_)
            view->setShading(SurfaceView::Shading(index));
    });
}

void SolidsView::shareCamera(bool shared)
{
    // Parted, each keeps the place both had; joined, both take the true view's.
    if (shared)
        shared_->setCamera(views_[0]->camera()->camera());
    for (SurfaceView *view : views_)
        view->setSharedCamera(shared ? shared_ : nullptr);
}

void SolidsView::setShapes(const recovery::HeightMap &truth, const recovery::HeightMap &recovered,
                           const reflectance::Lighting &light)
{
    if (fallback_) {
        fallback_->setShapes(truth, recovered, light);
        return;
    }
    double low = std::numeric_limits<double>::infinity(), high = -low;
    for (std::size_t i = 0; i < truth.z.size() && i < truth.inside.size(); ++i) {
        if (truth.inside[i]) {
            low = std::min(low, truth.z[i]);
            high = std::max(high, truth.z[i]);
        }
    }
    const double middle = low <= high ? (low + high) / 2 : 0.0;
    recovery::SurfaceMesh meshes[2] = {recovery::MeshOf(truth, middle), recovery::MeshOf(recovered, middle)};
    const double radius = std::max(meshes[0].radius, meshes[1].radius);
    std::vector<float> errors = recovery::AngularErrors(meshes[1], meshes[0]);
    std::vector<float> none(meshes[0].vertices.size(), 0.0f);
    for (std::size_t i = 0; i < views_.size(); ++i) {
        views_[i]->setMesh(std::move(meshes[i]), radius);
        views_[i]->setLight(light);
    }
    views_[0]->setErrors(std::move(none));
    views_[1]->setErrors(std::move(errors));
}

void SolidsView::setLight(const reflectance::Lighting &light)
{
    for (SurfaceView *view : views_) {
        if (view)
            view->setLight(light);
    }
}

void SolidsView::setWireframe(bool on)
{
    if (fallback_)
        fallback_->setWireframe(on);
    for (SurfaceView *view : views_) {
        if (view)
            view->setWireframe(on);
    }
}

void SolidsView::addMenuEntries(const QList<QAction *> &entries)
{
    for (SurfaceView *view : views_) {
        if (!view)
            continue;
        view->menu()->addSeparator();
        view->menu()->addActions(entries);
    }
}
