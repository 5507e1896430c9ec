// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/solidsview.h"

#include "heights/mesh.h"
#include "ui/shapeview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QStandardItemModel>
#include <QMenu>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

// Shows the true and the recovered shape side by side, in two SurfaceViews or, where those are not
// available, in one ShapeView. The constructor chooses once and leaves the other path's members
// null, so methods that run in both cases test the pointers first. setShapes builds both meshes
// about one middle, frames them with one radius and hands over errors, light and colours. Colours
// and errors are held per vertex, so both have to be supplied again after a view gets a new mesh.
SolidsView::SolidsView(QWidget *parent, QString *saveFolder) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    if (!SurfaceView::available()) {
        note_ = new QLabel(this);
        note_->setObjectName(QStringLiteral("noOpenGL"));
        column->addWidget(note_);
        fallback_ = new ShapeView(this);
        // The name the QPainter solids have always had.
        fallback_->setObjectName(QStringLiteral("shapes"));
        column->addWidget(fallback_, 1);
        // Sets the note's text, which adjustSize needs in order to measure it.
        retranslate();
        // Its text's size before the layout first places it, which waits for the window to show.
        note_->adjustSize();
        return;
    }

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    caption_ = new QLabel(this);
    row->addWidget(caption_);
    shading_ = new QComboBox(this);
    shading_->setObjectName(QStringLiteral("shading"));
    caption_->setBuddy(shading_);
    // Blank entries suffice, as retranslate fills in the texts below. A later change of language
    // replaces only the texts and leaves the current choice alone.
    for (int k = 0; k < 5; ++k)
        shading_->addItem(QString());
    row->addWidget(shading_);
    row->addStretch(1);
    oneCamera_ = new QCheckBox(this);
    oneCamera_->setObjectName(QStringLiteral("oneCamera"));
    oneCamera_->setChecked(true);
    row->addWidget(oneCamera_);
    column->addLayout(row);

    auto *pair = new QHBoxLayout;
    pair->setContentsMargins(0, 0, 0, 0);
    pair->setSpacing(4);
    shared_ = new SharedCamera(this);
    const std::array<const char *, 2> names = {"trueSurface", "recoveredSurface"};
    const std::array<const char *, 2> stems = {"velinora-shape-true", "velinora-shape-recovered"};
    for (std::size_t i = 0; i < views_.size(); ++i) {
        views_[i] = new SurfaceView(this);
        views_[i]->setObjectName(QLatin1String(names[i]));
        views_[i]->setFileStem(QLatin1String(stems[i]));
        views_[i]->setSaveFolder(saveFolder);
        views_[i]->setSharedCamera(shared_);
        pair->addWidget(views_[i], 1);
    }
    column->addLayout(pair, 1);
    retranslate();
    // No image is set yet, so this disables the albedo entry until setAlbedo brings one that fits.
    showAlbedo();

    connect(oneCamera_, &QCheckBox::toggled, this, &SolidsView::shareCamera);
    // The index is cast straight to the enumeration, so the entries must keep its order. Choices
    // made in code, as when an entry is disabled, reach the views through here as well.
    connect(shading_, &QComboBox::currentIndexChanged, this, [this](int index) {
        for (SurfaceView *view : views_)
            view->setShading(SurfaceView::Shading(index));
    });
}

void SolidsView::retranslate()
{
    if (fallback_) {
        note_->setText(tr("OpenGL недоступен: формы нарисованы упрощённо."));
        fallback_->setToolTip(tr("Перетаскивание или стрелки поворачивают тела; двойной щелчок или Home возвращает их."));
        fallback_->update();
        return;
    }
    caption_->setText(tr("Цвет:"));
    shading_->setToolTip(tr("Чем окрашены тела: светом источника, альбедо, нормалями, ошибкой или высотой."));
    // In the order of SurfaceView::Shading.
    const std::array<QString, 5> shadings{tr("Освещение"), tr("Альбедо"), tr("Цвета нормалей"), tr("Угловая ошибка"),
                                          tr("Высота")};
    for (std::size_t k = 0; k < shadings.size(); ++k)
        shading_->setItemText(int(k), shadings[k]);
    oneCamera_->setText(tr("Одна камера для обеих"));
    oneCamera_->setToolTip(tr("Поворачивать и приближать оба тела вместе."));
    const std::array<QString, 2> captions{tr("Истинная форма"), tr("Восстановленная форма")};
    for (std::size_t i = 0; i < views_.size(); ++i) {
        views_[i]->setCaption(captions[i]);
        views_[i]->setToolTip(tr("Перетаскивание поворачивает, колесо приближает, правая кнопка или Shift сдвигают; "
                                 "двойной щелчок или Home возвращает вид."));
    }
}

// On joining, the true view's camera is copied into the shared one before the views are attached;
// otherwise both would jump to the place the shared camera held when they were parted.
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
    // Only the true heights set the middle, so 4 to 10 give 7 for both meshes. With no pixel in
    // the domain low stays above high, which gives a middle of 0 and is read again below to tell
    // that there is no true shape.
    double low = std::numeric_limits<double>::infinity(), high = -low;
    for (std::size_t i = 0; i < truth.z.size() && i < truth.inside.size(); ++i) {
        if (truth.inside[i]) {
            low = std::min(low, truth.z[i]);
            high = std::max(high, truth.z[i]);
        }
    }
    const double middle = low <= high ? (low + high) / 2 : 0.0;
    // A new recovery of the same surface leaves the true mesh as it was uploaded.
    const bool sameTruth = truth.columns == truth_.columns && truth.rows == truth_.rows && truth.pitch == truth_.pitch
                           && truth.z == truth_.z && truth.inside == truth_.inside;
    // The middle follows from the true heights alone, so equal maps have an equal middle and the
    // mesh kept is still right.
    if (!sameTruth) {
        truth_ = truth;
        views_[0]->setMesh(recovery::MeshOf(truth, middle));
        // The true shape is its own reference: one error of zero for each vertex.
        views_[0]->setErrors(std::vector<float>(views_[0]->mesh().vertices.size(), 0.0f));
    }
    recovery::SurfaceMesh recoveredMesh = recovery::MeshOf(recovered, middle);
    // Read after the true mesh is in place. Radii of 50 and 65 frame both views at 65, so the
    // shapes compare in size.
    const double radius = std::max(views_[0]->mesh().radius, recoveredMesh.radius);
    // Must come before the recovered mesh is moved into its view, as it reads that mesh beside the
    // true one.
    std::vector<float> errors = recovery::AngularErrors(recoveredMesh, views_[0]->mesh());
    views_[1]->setMesh(std::move(recoveredMesh), radius);
    views_[1]->setErrors(std::move(errors));
    // A new true mesh was set without the common radius and needs it now. A kept one needs it only
    // when the recovered shape has changed the radius.
    if (!sameTruth || views_[0]->frameRadius() != radius)
        views_[0]->setFrameRadius(radius);
    setLight(light);
    showAlbedo();
    // Without a true shape there is no error to colour by.
    const bool truthShown = low <= high;
    // A combo box has a QStandardItemModel unless given another, and its items can be disabled one
    // by one. The cast yields null for a different model, and the entry is then left as it is.
    auto *model = qobject_cast<QStandardItemModel *>(shading_->model());
    if (QStandardItem *item = model ? model->item(int(SurfaceView::Shading::AngularError)) : nullptr)
        item->setEnabled(truthShown);
    // Disabling an entry does not deselect it, so a current choice that has lost its data moves to
    // Lit.
    if (!truthShown && shading_->currentIndex() == int(SurfaceView::Shading::AngularError))
        shading_->setCurrentIndex(int(SurfaceView::Shading::Lit));
}

void SolidsView::setAlbedo(const QImage &albedo)
{
    albedo_ = albedo;
    showAlbedo();
}

void SolidsView::showAlbedo()
{
    // With the fallback there are no views to colour and no list of choices; the image merely
    // stays stored.
    if (!shading_)
        return;
    // Each view's vertices take the colours of their pixels.
    bool shown = false;
    for (SurfaceView *view : views_) {
        const recovery::SurfaceMesh &mesh = view->mesh();
        // The loops below index the image by the mesh's rows and columns, so the sizes must match:
        // a 256 by 256 image gives a 128 by 128 mesh no colours. Each view is judged by itself,
        // and one that fits is enough to offer the choice.
        if (albedo_.isNull() || albedo_.size() != QSize(mesh.columns, mesh.rows)) {
            view->setAlbedo({});
            continue;
        }
        // This format holds each pixel as one 32-bit QRgb, which is what lets a scan line be read
        // as an array of them.
        const QImage rgb = albedo_.convertToFormat(QImage::Format_RGB32);
        std::vector<QRgb> colours(mesh.vertices.size());
        for (int r = 0; r < mesh.rows; ++r) {
            const auto *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(r));
            for (int c = 0; c < mesh.columns; ++c) {
                const int32_t v = mesh.vertexAt[mesh.at(c, r)];
                // A negative entry marks a pixel without a vertex. The mask makes each colour
                // fully opaque.
                if (v >= 0)
                    colours[std::size_t(v)] = line[c] | 0xff000000u;
            }
        }
        view->setAlbedo(std::move(colours));
        shown = true;
    }
    // Without colours the choice is not offered.
    auto *model = qobject_cast<QStandardItemModel *>(shading_->model());
    if (QStandardItem *item = model ? model->item(int(SurfaceView::Shading::Albedo)) : nullptr)
        item->setEnabled(shown);
    if (!shown && shading_->currentIndex() == int(SurfaceView::Shading::Albedo))
        shading_->setCurrentIndex(int(SurfaceView::Shading::Lit));
}

void SolidsView::setLight(const reflectance::Lighting &light)
{
    for (SurfaceView *view : views_) {
        // The views are null beside the fallback, which takes its light through setShapes.
        if (view)
            view->setLight(light);
    }
}

void SolidsView::setWireframe(bool on)
{
    if (fallback_)
        fallback_->setWireframe(on);
    // Beside the fallback this loop meets only null pointers.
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
        // Both menus get the same actions, so a change to one shows in both. addActions does not
        // take ownership; they stay with the caller.
        view->menu()->addSeparator();
        view->menu()->addActions(entries);
    }
}
