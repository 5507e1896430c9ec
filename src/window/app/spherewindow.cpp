// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/spherewindow.h"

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

// Renders the sphere for the map that mapOnShow_ gives and links the two pictures both ways. A
// pointer over the sphere is turned into an orientation, read out below the picture and sent on by
// orientationPointed; an orientation coming from the map goes through pointAtOrientation and
// places the cross. Drawing is lazy: mapCompleted marks the picture stale and redraws a visible
// window, while open() draws a stale one before showing it. Copying and saving stay disabled until
// draw() has found a map.
constexpr int Margin = 12;

// Only marked for translation here; tr() looks it up when the label is made, so the context must
// stay the class name.
const char *const MapFirst = QT_TRANSLATE_NOOP("SphereWindow", "Сначала постройте карту.");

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

// saveFolder is kept as a reference, so the caller's string must outlive this window.
SphereWindow::SphereWindow(QWidget *mainWindow, Probing probing, MapOnShow mapOnShow, QString &saveFolder)
    : QWidget(mainWindow, Qt::Tool), mainWindow_(mainWindow), probing_(std::move(probing)),
      mapOnShow_(std::move(mapOnShow)), saveFolder_(saveFolder)
{
    setWindowTitle(tr("Сфера — Велинора"));
    setFont(fonts::regular());
    const int side = sphere::SphereSide;
    sphere_ = new PictureBox(this, QRect(Margin, Margin, side, side), false, colours::WindowBackground,
                             colours::WindowText);
    sphere_->setObjectName(QStringLiteral("Sphere"));
    sphere_->client()->setCursor(Qt::CrossCursor);
    sphere_->setFocusPolicy(Qt::StrongFocus);
    readOut_ = new Label(this, QRect(Margin, Margin + side + 6, side, 17), QString());
    readOut_->setObjectName(QStringLiteral("readOut"));
    status_ = new Label(this, QRect(Margin, Margin + side + 25, side, 30), tr(MapFirst));
    status_->setObjectName(QStringLiteral("status"));
    status_->setWordWrap(true);
    // The height is the sphere's side plus 79: 12 above, 25 down to the status label, 30 for the
    // label and 12 below.
    setFixedSize(side + 2 * Margin, Margin + side + 25 + 30 + Margin);
    for (std::size_t k = 0; k < cross_.size(); ++k)
        // XOR with the pen shows on every grey, where inverting mid grey would not.
        cross_[k] = sphere_->addLine(probe::MarkerColour, RasterXorPen, QStringLiteral("Cross%1").arg(k + 1));

    connect(sphere_, &PictureBox::pointerMoved, this, &SphereWindow::pointerOverSphere);
    connect(sphere_, &PictureBox::pointerLeft, this, [this] {
        emit orientationLeft();
        readOut_->setCaption(QString());
    });

    menu_ = new QMenu(this);
    copy_ = addEntry(menu_, tr("Копировать сферу"),
                     [this] { QGuiApplication::clipboard()->setImage(sphere_->image()); });
    copy_->setShortcut(QKeySequence::Copy);
    copy_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(copy_);
    save_ = addEntry(menu_, tr("Сохранить сферу…"), [this] { save(1); });
    save_->setShortcut(QKeySequence::Save);
    save_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(save_);
    save2_ = addEntry(menu_, tr("Сохранить сферу ×2…"), [this] { save(2); });
    save4_ = addEntry(menu_, tr("Сохранить сферу ×4…"), [this] { save(4); });
    menu_->setObjectName(QStringLiteral("menu"));
    copy_->setObjectName(QStringLiteral("copySphere"));
    save_->setObjectName(QStringLiteral("saveSphere"));
    save2_->setObjectName(QStringLiteral("saveSphere2"));
    save4_->setObjectName(QStringLiteral("saveSphere4"));
    // save() dereferences the map on show without a test, so its actions must stay disabled until
    // draw() has seen a map.
    for (QAction *action : {copy_, save_, save2_, save4_})
        action->setEnabled(false);
    attachMenu(sphere_, menu_);
}

SphereWindow::~SphereWindow()
{
    // Nothing the sphere's last events say may reach a window half gone.
    sphere_->disconnect(this);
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

void SphereWindow::mapCompleted()
{
    drawn_ = false;
    // A closed window is drawn when it is opened.
    if (isVisible())
        draw();
}

// With no map this gives the geometry of default inputs; callers that need a real map test
// mapOnShow_() themselves.
sphere::SphereInputs SphereWindow::shownInputs() const
{
    const ShownMap *shown = mapOnShow_();
    return sphere::SphereInputs::of(shown ? shown->figure.inputs : MapInputs{}, sphere::ShownBackground());
}

void SphereWindow::draw()
{
    const ShownMap *shown = mapOnShow_();
    if (!shown)
        return;
    // Set before rendering, so a render that fails is not repeated at each open(); the next
    // completed map clears it.
    drawn_ = true;
    for (QAction *action : {copy_, save_, save2_, save4_})
        action->setEnabled(true);
    try {
        renderer_.render(shownInputs(), PixelTarget::of(sphere_->image()));
        status_->setCaption(
            sphere::StatusCaption(shown->figure.inputs.model, shown->figure.slopeP, shown->figure.slopeQ));
    } catch (const rt::RuntimeError &error) {
        // The map has reported its own failures; this one is the sphere's alone.
        status_->setCaption(sphere::FailureCaption(error));
    }
    // Reached after a failure too, because the renderer writes straight into the box's image and
    // may have changed part of it.
    sphere_->imageChanged();
}

void SphereWindow::pointerOverSphere(float x, float y)
{
    const probe::ProbeInputs probing = probing_();
    // The models are compared by order: for those before ModelMatte the sphere gives no read-out.
    if (!mapOnShow_() || probing.light.model < ModelMatte)
        return;
    sphere::SpherePoint at;
    try {
        at = sphere::SpherePointAt(shownInputs(), x, y);
    } catch (const rt::RuntimeError &) {
        // A position whose geometry cannot be worked out counts as one beside the sphere.
        at.onSphere = false;
    }
    const auto shown = at.onSphere ? probe::ReadOutOfOrientation(probing, at.p, at.q) : std::nullopt;
    // Leaving the sphere's outline clears the read-out and the linked mark just as leaving the
    // whole box does.
    if (!shown) {
        readOut_->setCaption(QString());
        emit orientationLeft();
        return;
    }
    readOut_->setCaption(QStringLiteral("σx %1    σy %2    %3")
                             .arg(shown->sigmaXCaption, shown->sigmaYCaption, shown->brightnessCaption));
    emit orientationPointed(at.p, at.q);
}

void SphereWindow::pointAtOrientation(float p, float q)
{
    // Without a map the default geometry would still yield a position, and a cross would appear on
    // an empty picture.
    if (!mapOnShow_())
        return;
    place(cross_, sphere::SpherePositionOf(shownInputs(), p, q));
}

void SphereWindow::clearPointed() { hideCross(cross_); }

// A tool window shares the main window's shortcuts; its own Ctrl+C and
// Ctrl+S are taken here first.
bool SphereWindow::event(QEvent *event)
{
    // Accepting the override makes Qt deliver the keystroke as an ordinary key press instead of a
    // shortcut; keyPressEvent() then runs the action.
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
    QAction *action = event->matches(QKeySequence::Copy)   ? copy_
                      : event->matches(QKeySequence::Save) ? save_
                                                           : nullptr;
    if (!action) {
        QWidget::keyPressEvent(event);
        return;
    }
    // A disabled action still uses up the key: the event stays accepted and is not passed to the
    // parent.
    if (action->isEnabled())
        action->trigger();
}

void SphereWindow::hideEvent(QHideEvent *event)
{
    // No cross on the map stays behind a closed window.
    emit orientationLeft();
    QWidget::hideEvent(event);
}

void SphereWindow::save(int zoom)
{
    // The dialog comes over both pictures.
    emit orientationLeft();
    // orientationLeft only tells the listeners; the cross on this sphere has to be hidden
    // separately.
    hideCross(cross_);
    const ShownMap &shown = *mapOnShow_();
    const QString suffix = figures::ZoomSuffix(zoom);
    QString stem = shown.stem;
    // The stem velinora-glossy-30-20 becomes velinora-sphere-glossy-30-20, so the sphere's file
    // name differs from its map's.
    stem.replace(QStringLiteral("velinora-"), QStringLiteral("velinora-sphere-"));
    saveThroughDialog(saveFolder_, *this, tr("Сохранить сферу"), stem + suffix + QStringLiteral(".png"),
                      QStringLiteral("PNG (*.png)"), [&](const QString &) {
                          // At zoom 1 the image is encoded as it stands; the other zooms enlarge
                          // the finished picture and do not render the sphere again.
                          const QImage &image = sphere_->image();
                          return figures::PngBytes(zoom == 1 ? image : figures::Enlarged(image, zoom), zoom,
                                                   figures::SphereDescription(shown.figure, zoom));
                      });
}
