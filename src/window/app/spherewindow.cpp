// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/spherewindow.h"

#include "app/formstate.h"
#include "app/strokes.h"
#include "figures/description.h"
#include "figures/figurefile.h"
#include "figures/mapfigure.h"
#include "probe/marker.h"
#include "probe/probe.h"
#include "runtime/runtime.h"
#include "ui/figuredialogs.h"

#include <QClipboard>
#include <QEvent>
#include <QKeyEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QShortcut>

using namespace reflectance;

namespace {

constexpr int Margin = 12;

const char *const MapFirst = QT_TRANSLATE_NOOP("SphereWindow", "Сначала постройте карту.");

std::array<LineControl *, 4> crossOn(PictureBox *box)
{
    std::array<LineControl *, 4> lines;
    for (LineControl *&line : lines)
        // XOR with the pen shows on every grey, where inverting mid grey would not.
        line = box->addLine(probe::MarkerColour, RasterXorPen);
    return lines;
}

void place(const std::array<LineControl *, 4> &lines, QPointF at)
{
    PlaceStrokes(lines, probe::SmallCross(float(at.x()), float(at.y())));
    for (LineControl *line : lines)
        line->setVisible(true);
}

void hideCross(const std::array<LineControl *, 4> &lines)
{
    for (LineControl *line : lines)
        line->setVisible(false);
}

} // namespace

SphereWindow::SphereWindow(QWidget *mainWindow, PictureBox *map, Probing probing, const FormState &state,
                           QString &saveFolder)
    : QWidget(mainWindow, Qt::Tool), mainWindow_(mainWindow), probing_(std::move(probing)), state_(state),
      saveFolder_(saveFolder)
{
    setWindowTitle(tr("Сфера — Велинора"));
    setFont(fonts::regular());
    const int side = sphere::SphereSide;
    Sphere = new PictureBox(this, QRect(Margin, Margin, side, side), false, colours::WindowBackground,
                            colours::WindowText);
    Sphere->client()->setCursor(Qt::CrossCursor);
    Sphere->setFocusPolicy(Qt::StrongFocus);
    readOut = new Label(this, QRect(Margin, Margin + side + 6, side, 17), QString());
    status = new Label(this, QRect(Margin, Margin + side + 25, side, 30), tr(MapFirst));
    status->setWordWrap(true);
    setFixedSize(side + 2 * Margin, Margin + side + 25 + 30 + Margin);
    sphereCross = crossOn(Sphere);
    mapCross = crossOn(map);

    connect(Sphere, &PictureBox::pointerMoved, this, &SphereWindow::pointerOverSphere);
    connect(map, &PictureBox::pointerMoved, this, &SphereWindow::pointerOverMap);
    connect(Sphere, &PictureBox::pointerLeft, this, [this] {
        hideCross(mapCross);
        readOut->setCaption(QString());
    });
    connect(map, &PictureBox::pointerLeft, this, [this] { hideCross(sphereCross); });

    menu = new QMenu(this);
    copySphere = addEntry(menu, tr("Копировать сферу"),
                          [this] { QGuiApplication::clipboard()->setImage(Sphere->image()); });
    copySphere->setShortcut(QKeySequence::Copy);
    copySphere->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(copySphere);
    saveSphere = addEntry(menu, tr("Сохранить сферу…"), [this] { save(1); });
    saveSphere->setShortcut(QKeySequence::Save);
    saveSphere->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(saveSphere);
    saveSphere2 = addEntry(menu, tr("Сохранить сферу ×2…"), [this] { save(2); });
    saveSphere4 = addEntry(menu, tr("Сохранить сферу ×4…"), [this] { save(4); });
    for (QAction *action : {copySphere, saveSphere, saveSphere2, saveSphere4})
        action->setEnabled(false);
    attachMenu(Sphere, menu);

}

SphereWindow::~SphereWindow()
{
    // The map and its crosses are gone before this window: nothing the
    // sphere's last events say may reach them.
    Sphere->disconnect(this);
}

void SphereWindow::open()
{
    if (!drawn_)
        draw();
    // First beside the main window; afterwards where the user left it.
    if (!placed_) {
        move(mainWindow_->frameGeometry().topRight() + QPoint(8, 0));
        placed_ = true;
    }
    show();
    raise();
}

void SphereWindow::mapCompleted(const figures::MapFigure &map, const QString &stem)
{
    map_ = map;
    stem_ = stem;
    drawn_ = false;
    caption_ = sphere::StatusCaption(map.inputs.model, map.slopeP, map.slopeQ);
    // A closed window is drawn when it is opened.
    if (isVisible())
        draw();
}

sphere::SphereInputs SphereWindow::shownInputs() const
{
    return sphere::SphereInputs::of(map_ ? map_->inputs : MapInputs{}, sphere::ShownBackground());
}

void SphereWindow::draw()
{
    if (!map_)
        return;
    drawn_ = true;
    for (QAction *action : {copySphere, saveSphere, saveSphere2, saveSphere4})
        action->setEnabled(true);
    try {
        renderer_.render(shownInputs(), PixelTarget::of(Sphere->image()));
        status->setCaption(caption_);
    } catch (const rt::RuntimeError &error) {
        // The map has reported its own failures; this one is the sphere's alone.
        status->setCaption(sphere::FailureCaption(error));
    }
    Sphere->imageChanged();
}

void SphereWindow::pointerOverSphere(float x, float y)
{
    if (!map_ || state_.ShownModel < ModelMatte)
        return;
    sphere::SpherePoint at;
    try {
        at = sphere::SpherePointAt(shownInputs(), x, y);
    } catch (const rt::RuntimeError &) {
        at.onSphere = false;
    }
    const probe::ProbeInputs probing = probing_();
    const auto shown = at.onSphere ? probe::ReadOutOfOrientation(probing, at.p, at.q) : std::nullopt;
    if (!shown) {
        readOut->setCaption(QString());
        hideCross(mapCross);
        return;
    }
    readOut->setCaption(QStringLiteral("σx %1    σy %2    %3")
                            .arg(shown->sigmaXCaption, shown->sigmaYCaption, shown->brightnessCaption));
    if (const auto pixel = probe::MapPixelOf(probing, at.p, at.q))
        place(mapCross, *pixel);
    else
        hideCross(mapCross);
}

void SphereWindow::pointerOverMap(float x, float y)
{
    if (!map_ || state_.ShownModel < ModelMatte)
        return;
    const probe::ProbeInputs probing = probing_();
    try {
        const MapPosition at = PositionAt(x, y, probing.mapWidth, probing.mapHeight, probing.mapScale);
        place(sphereCross, sphere::SpherePositionOf(shownInputs(), at.pointP, at.pointQ));
    } catch (const rt::RuntimeError &) {
        hideCross(sphereCross);
    }
}

// A tool window shares the main window's shortcuts; its own Ctrl+C and
// Ctrl+S are taken here first.
bool SphereWindow::event(QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::Save)) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void SphereWindow::keyPressEvent(QKeyEvent *event)
{
    QAction *action = event->matches(QKeySequence::Copy)   ? copySphere
                      : event->matches(QKeySequence::Save) ? saveSphere
                                                           : nullptr;
    if (!action) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (action->isEnabled())
        action->trigger();
}

void SphereWindow::hideEvent(QHideEvent *event)
{
    // No cross on the map stays behind a closed window.
    hideCross(mapCross);
    QWidget::hideEvent(event);
}

void SphereWindow::save(int zoom)
{
    // The dialog comes over both pictures.
    hideCross(mapCross);
    hideCross(sphereCross);
    const QString suffix = figures::ZoomSuffix(zoom);
    QString stem = stem_;
    stem.replace(QStringLiteral("velinora-"), QStringLiteral("velinora-sphere-"));
    saveThroughDialog(saveFolder_, *this, tr("Сохранить сферу"), stem + suffix + QStringLiteral(".png"),
                      QStringLiteral("PNG (*.png)"), [&](const QString &) {
                          const QImage &image = Sphere->image();
                          return figures::PngBytes(zoom == 1 ? image : figures::Enlarged(image, zoom), zoom,
                                                   figures::SphereDescription(*map_, zoom));
                      });
}
