// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/spherewindow.h"

#include "app/pipeline.h"
#include "app/session.h"
#include "app/strokes.h"
#include "app/workstatus.h"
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
#include <QVBoxLayout>

#include <algorithm>

using namespace reflectance;

namespace {

// Draws the sphere for the session's map and links it to the map in both directions. A changed map
// marks the sphere stale; draw then renders a copy of the picture in a pipeline job, and present
// puts the result and its status on show. A pointer or arrow position on the sphere is turned into
// an orientation, read out in the label and sent on by signal, while an orientation coming from
// outside only moves the cross. The copy and save entries stay disabled until draw has found a
// map.
constexpr int Margin = 12;

// The macro only marks the text for the translation tools; tr looks it up when the phrase is
// shown. Its context has to equal the class name, since that is the context tr searches.
const char *const MapFirst = QT_TRANSLATE_NOOP("SphereWindow", "Сначала постройте карту.");

// Moves the four strokes before showing them, so a hidden cross does not appear at its old place
// first. The arrow probe and the map's pointer share the one cross, and the later call wins.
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

// Takes what room the layout gives and shows the box in it, centred, at the
// largest whole number of screen pixels to a stored one that fits.
class BlockHolder : public QWidget {
public:
    // The box becomes a child of the holder, so move works in the holder's coordinates. Its size
    // at this moment is the least the layout may give.
    BlockHolder(QWidget *parent, PictureBox *box) : QWidget(parent), box_(box)
    {
        box_->setParent(this);
        setMinimumSize(box_->size());
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }
    QSize sizeHint() const override { return minimumSize(); }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        const QSize stored = box_->image().size();
        // Whole-number division keeps every stored pixel the same size on screen. With 300 stored
        // pixels a side, a holder of 1100 by 700 gives 3 and 2, and the smaller, 2, is used. The
        // block size comes before the move because centring reads the box's new size: a box 600
        // wide goes to x = 250.
        box_->setBlockSize(std::min(width() / stored.width(), height() / stored.height()));
        box_->move((width() - box_->width()) / 2, (height() - box_->height()) / 2);
    }

private:
    PictureBox *box_;
};

} // namespace

SphereWindow::SphereWindow(QWidget *mainWindow, Session &session, QString &saveFolder)
    : LabWindow(mainWindow, QStringLiteral("sphere")), session_(session), saveFolder_(saveFolder),
      renderer_(std::make_shared<sphere::SphereRenderer>()), pipeline_(new Pipeline(this))
{
    setFont(fonts::regular());
    const int side = sphere::SphereSide;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Margin, Margin, Margin, Margin);
    column->setSpacing(4);
    sphere_ = new PictureBox(this, QRect(Margin, Margin, side, side), false, colours::WindowBackground,
                             colours::WindowText);
    sphere_->setObjectName(QStringLiteral("Sphere"));
    sphere_->client()->setCursor(Qt::CrossCursor);
    sphere_->setFocusPolicy(Qt::StrongFocus);
    column->addWidget(new BlockHolder(this, sphere_), 1);
    readOut_ = new Label(this, QRect(Margin, Margin + side + 6, side, 17), QString());
    readOut_->setObjectName(QStringLiteral("readOut"));
    readOut_->setMinimumHeight(17);
    column->addWidget(readOut_);
    status_ = new Label(this, QRect(Margin, Margin + side + 25, side, 30), QString());
    status_->setObjectName(QStringLiteral("status"));
    status_->setWordWrap(true);
    status_->setMinimumHeight(30);
    status_->setMinimumWidth(side);
    column->addWidget(status_);
    work_ = new WorkStatus(this);
    work_->watch(pipeline_);
    column->addWidget(work_);
    for (std::size_t k = 0; k < cross_.size(); ++k)
        // XOR with the pen shows on every grey, where inverting mid grey would not.
        cross_[k] = sphere_->addLine(probe::MarkerColour, RasterXorPen, QStringLiteral("Cross%1").arg(k + 1));
    connect(&session_, &Session::mapChanged, this, &SphereWindow::mapCompleted);
    // The arrows move a probe over the sphere as the pointer would, from its centre.
    sphere_->setKeyHandler([this](int key, Qt::KeyboardModifiers modifiers) {
        const int step = modifiers & Qt::ShiftModifier ? 10 : 1;
        const QPoint by = key == Qt::Key_Left    ? QPoint(-step, 0)
                          : key == Qt::Key_Right ? QPoint(step, 0)
                          : key == Qt::Key_Up    ? QPoint(0, -step)
                          : key == Qt::Key_Down  ? QPoint(0, step)
                                                 : QPoint();
        // A null step means the key is no arrow, and false reports it as not handled.
        if (by.isNull())
            return false;
        const int side = sphere::SphereSide;
        // The first arrow only puts the probe at the centre, whatever its direction; later ones
        // move it. The next line holds it inside the picture: from x = 5, Shift+Left gives -5,
        // which becomes 0.
        keyProbe_ = keyProbe_ ? *keyProbe_ + by : QPoint(side / 2, side / 2);
        keyProbe_ = QPoint(std::clamp(keyProbe_->x(), 0, side - 1), std::clamp(keyProbe_->y(), 0, side - 1));
        place(cross_, QPointF(*keyProbe_));
        // From here the probe runs the pointer's own path, so read-out and signal are the same for
        // both.
        pointerOverSphere(float(keyProbe_->x()), float(keyProbe_->y()));
        return true;
    });

    connect(sphere_, &PictureBox::pointerMoved, this, &SphereWindow::pointerOverSphere);
    connect(sphere_, &PictureBox::pointerLeft, this, [this] {
        emit orientationLeft();
        readOut_->setCaption(QString());
    });

    menu_ = new QMenu(this);
    // The entries are made without text; the keepTranslated function below names them, and can
    // name them again when the language changes.
    copy_ = addEntry(menu_, QString(),
                     [this] { QGuiApplication::clipboard()->setImage(sphere_->image()); });
    copy_->setShortcut(QKeySequence::Copy);
    copy_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(copy_);
    save_ = addEntry(menu_, QString(), [this] { save(1); });
    save_->setShortcut(QKeySequence::Save);
    save_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(save_);
    save2_ = addEntry(menu_, QString(), [this] { save(2); });
    save4_ = addEntry(menu_, QString(), [this] { save(4); });
    menu_->setObjectName(QStringLiteral("menu"));
    copy_->setObjectName(QStringLiteral("copySphere"));
    save_->setObjectName(QStringLiteral("saveSphere"));
    save2_->setObjectName(QStringLiteral("saveSphere2"));
    save4_->setObjectName(QStringLiteral("saveSphere4"));
    for (QAction *action : {copy_, save_, save2_, save4_})
        action->setEnabled(false);
    attachMenu(sphere_, menu_);
    keepTranslated([this] {
        setWindowTitle(tr("Сфера — Велинора"));
        sphere_->setToolTip(
            tr("Сфера под источником карты; указатель или стрелки показывают ориентацию точки на карте."));
        copy_->setText(tr("Копировать сферу"));
        save_->setText(tr("Сохранить сферу…"));
        save2_->setText(tr("Сохранить сферу ×2…"));
        save4_->setText(tr("Сохранить сферу ×4…"));
    });
    showPhrase(status_, [] { return tr(MapFirst); });
}

void SphereWindow::retranslate()
{
    LabWindow::retranslate();
    // The read-out of the point under the pointer or the probe, in the new language.
    if (pointed_ && !readOut_->caption().isEmpty())
        pointerOverSphere(pointed_->x(), pointed_->y());
}


void SphereWindow::open()
{
    // A map that changed while the window was closed has only cleared drawn_, so the drawing put
    // off then is started here.
    if (!drawn_)
        draw();
    openBeside(nullptr, sphere_);
}

void SphereWindow::mapCompleted()
{
    drawn_ = false;
    // A closed window is drawn when it is opened.
    if (isVisible())
        draw();
}

sphere::SphereInputs SphereWindow::shownInputs() const
{
    // Without a map this falls back on default inputs; callers here that need a real map test for
    // it themselves.
    const ShownMap *shown = session_.map();
    return sphere::SphereInputs::of(shown ? shown->figure.inputs : MapInputs{}, sphere::ShownBackground());
}

void SphereWindow::draw()
{
    const ShownMap *shown = session_.map();
    if (!shown)
        return;
    // Set when the job starts, not when it ends, so opening the window meanwhile does not start a
    // second job for the same map.
    drawn_ = true;
    // save dereferences the session's map without a test, so its entries are enabled only after a
    // map has been found.
    for (QAction *action : {copy_, save_, save2_, save4_})
        action->setEnabled(true);
    // On a copy of the picture on show, which stays until this one is ready.
    const sphere::SphereInputs in = shownInputs();
    // The job gets its own copies of the figure and inputs, because the session may move to
    // another map while it runs. The shared pointer likewise keeps the renderer alive for the job.
    const figures::MapFigure figure = shown->figure;
    pipeline_->start<Drawn>(
        [in, figure, image = sphere_->image(), renderer = renderer_](const rt::CancelToken &) mutable {
            Drawn drawn;
            try {
                renderer->render(in, PixelTarget::of(image));
                // The status is kept as a function over plain values, not as text, so that the
                // wording is made where it is shown and can follow the language.
                drawn.status = [model = figure.inputs.model, p = figure.slopeP, q = figure.slopeQ] {
                    return sphere::StatusCaption(model, p, q);
                };
            } catch (const rt::RuntimeError &error) {
                // The map has reported its own failures; this one is the sphere's alone.
                drawn.status = [error] { return sphere::FailureCaption(error); };
            }
            // Reached after a failure too: the picture goes on show as far as it was drawn, with
            // the error as its status.
            drawn.image = image;
            return drawn;
        },
        [this](Drawn &drawn) { present(drawn); });
}

void SphereWindow::present(Drawn &drawn)
{
    // The image is replaced in place, so the box has to be told by imageChanged afterwards.
    sphere_->image() = drawn.image;
    showPhrase(status_, std::move(drawn.status));
    sphere_->imageChanged();
}

void SphereWindow::pointerOverSphere(float x, float y)
{
    // Stored before any test, so that retranslate knows the latest position.
    pointed_ = QPointF(x, y);
    const probe::ProbeInputs probing = session_.probing();
    if (!session_.map() || probing.light.model < ModelMatte)
        return;
    // A position whose orientation cannot be worked out is treated like one beside the sphere.
    sphere::SpherePoint at;
    try {
        at = sphere::SpherePointAt(shownInputs(), x, y);
    } catch (const rt::RuntimeError &) {
        at.onSphere = false;
    }
    // The result is empty beside the sphere and also where the probe has no read-out for the
    // orientation. Both clear the label and withdraw the mark on the map.
    const auto shown = at.onSphere ? probe::ReadOutOfOrientation(probing, at.p, at.q) : std::nullopt;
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
    if (!session_.map())
        return;
    // Places the cross without emitting anything, so an orientation sent from the map is not
    // echoed back to it.
    place(cross_, sphere::SpherePositionOf(shownInputs(), p, q));
}

void SphereWindow::clearPointed() { hideCross(cross_); }

// A tool window shares the main window's shortcuts; its own Ctrl+C and
// Ctrl+S are taken here first.
bool SphereWindow::event(QEvent *event)
{
    // Accepting the override makes Qt deliver the keys as an ordinary key press instead of a
    // shortcut; keyPressEvent below then triggers the matching action itself.
    if (event->type() == QEvent::ShortcutOverride) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::Save)) {
            event->accept();
            return true;
        }
    }
    return LabWindow::event(event);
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
    // While the action is disabled the key is still used up and not passed on.
    if (action->isEnabled())
        action->trigger();
}

void SphereWindow::hideEvent(QHideEvent *event)
{
    // No cross on the map stays behind a closed window.
    emit orientationLeft();
    LabWindow::hideEvent(event);
}

void SphereWindow::save(int zoom)
{
    // The dialog comes over both pictures.
    emit orientationLeft();
    hideCross(cross_);
    const ShownMap &shown = *session_.map();
    const QString suffix = figures::ZoomSuffix(zoom);
    QString stem = shown.stem;
    // Puts the sphere into the map's file name: velinora-a becomes velinora-sphere-a, before the
    // zoom suffix and extension are added.
    stem.replace(QStringLiteral("velinora-"), QStringLiteral("velinora-sphere-"));
    saveThroughDialog(saveFolder_, *this, tr("Сохранить сферу"), stem + suffix + QStringLiteral(".png"),
                      QStringLiteral("PNG (*.png)"), [&](const QString &) {
                          // At zoom 1 the stored image is written as it is; other zooms enlarge
                          // the stored pixels, so the window's block size has no effect on the
                          // file.
                          const QImage &image = sphere_->image();
                          return figures::PngBytes(zoom == 1 ? image : figures::Enlarged(image, zoom), zoom,
                                                   figures::SphereDescription(shown.figure, zoom));
                      });
}
