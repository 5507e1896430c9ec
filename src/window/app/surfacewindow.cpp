// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/surfacewindow.h"

#include "app/pipeline.h"
#include "app/session.h"
#include "app/workstatus.h"
#include "figures/description.h"
#include "figures/figurefile.h"
#include "probe/probe.h"
#include "runtime/runtime.h"
#include "sphere/sphere.h"
#include "ui/controls.h"
#include "ui/figuredialogs.h"
#include "ui/zoomedpicture.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QMenu>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>
#include <stdexcept>

using namespace reflectance;

namespace {

// Builds a height field from a listed shape or a PNG file, renders its image under the map's
// source and links image pixels to map orientations. Controls clear fieldBuilt_ when the heights
// change, and draw has rebuildField make the field again and hand it to the session before a
// pipeline job renders it. present then shows the image and keeps its cast shadows. Two caches,
// one of map pixels and one of brightnesses, are filled on demand for marking the image and have
// to be emptied whenever their sources change. Nothing is built or drawn before the session has a
// map.
constexpr int Margin = 12;
constexpr int ViewSide = 512;
// 12 + 512 + 12 = 536, the left edge first given to the panel's widgets; the grid layout places
// them afterwards.
constexpr int PanelLeft = Margin + ViewSide + Margin;
constexpr int PanelWidth = 170;

const char *const MapFirst = QT_TRANSLATE_NOOP("SurfaceWindow", "Сначала постройте карту.");
// Marked for translation here and looked up by tr at run time, so the context must be the class
// name. It names the list's last entry.
const char *const FromFile = QT_TRANSLATE_NOOP("SurfaceWindow", "Из файла…");
// The height scale a file opens with: its grey levels span a tenth of its width.
constexpr double FileHeightScale = 0.1;

QString heightScaleText(double k) { return rt::formatPattern(k, 6); }

// Puts a pixel into one number, row times 65536 plus column: (300, 20) becomes 1311020.
// Coordinates are taken to be non-negative and the column below 65536; negative numbers are then
// free to mean no pixel. pointAtOrientation takes the number apart again.
int32_t packed(QPoint pixel) { return pixel.y() * 65536 + pixel.x(); }

} // namespace

SurfaceWindow::SurfaceWindow(QWidget *mainWindow, Session &session, QString &saveFolder)
    : LabWindow(mainWindow, QStringLiteral("surface")), session_(session), saveFolder_(saveFolder),
      renderer_(std::make_shared<surface::SurfaceRenderer>()), pipeline_(new Pipeline(this))
{
    setFont(fonts::regular());
    // The controls come first, because the menu is attached to view_ and adds its copy action
    // there.
    buildControls();
    buildMenu();
    keepTranslated([this] { setWindowTitle(tr("Поверхность — Велинора")); });
    connect(&session_, &Session::mapChanged, this, &SurfaceWindow::mapCompleted);
}

void SurfaceWindow::buildControls()
{
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(Margin, Margin, Margin, Margin);
    grid->setHorizontalSpacing(Margin);
    grid->setVerticalSpacing(4);
    view_ = new ZoomedPicture(this, QRect(Margin, Margin, ViewSide, ViewSide));
    view_->setObjectName(QStringLiteral("Image"));
    view_->setFocusPolicy(Qt::StrongFocus);
    view_->setPreferredSide(ViewSide);
    keepTranslated([this] {
        view_->setToolTip(tr("Изображение поверхности под источником карты; указатель или стрелки показывают ориентацию пикселя на карте."));
    });
    grid->addWidget(view_, 0, 0);
    grid->setColumnStretch(0, 1);
    grid->setRowStretch(0, 1);
    connect(view_, &ZoomedPicture::pointerMoved, this, &SurfaceWindow::pointerOverImage);
    connect(view_, &ZoomedPicture::pointerLeft, this, [this] {
        // Forgetting the pixel keeps a later change of language from bringing its read-out back.
        pointed_.reset();
        readOut_->setCaption(QString());
        emit orientationLeft();
    });

    auto *panel = new QVBoxLayout;
    panel->setSpacing(2);
    grid->addLayout(panel, 0, 1);
    // Takes the untranslated literal, not a translated string, so the label can be worded again
    // for each language. The literal outlives the window, so keeping its pointer in the lambda is
    // sound.
    const auto caption = [&](const char *text) {
        auto *label = new Label(this, QRect(PanelLeft, 0, PanelWidth, 17), QString());
        label->setMinimumHeight(17);
        panel->addWidget(label);
        keepTranslated([label, text] { label->setCaption(tr(text)); });
        return label;
    };
    const auto gap = [&] { panel->addSpacing(12); };
    caption(QT_TR_NOOP("Поверхность:"));
    surfaceList_ = new QComboBox(this);
    surfaceList_->setObjectName(QStringLiteral("SurfaceList"));
    surfaceList_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    surfaceList_->setMinimumWidth(PanelWidth);
    panel->addWidget(surfaceList_);
    // One entry more than there are shapes: an index below Shapes.size() is a built-in shape, and
    // the index equal to it stands for a file. The other methods tell the two apart by this test.
    for (std::size_t k = 0; k <= surface::Shapes.size(); ++k)
        surfaceList_->addItem(QString());
    keepTranslated([this] {
        surfaceList_->setToolTip(tr("Поверхность, которую снимает камера, или файл высот PNG."));
        for (std::size_t k = 0; k < surface::Shapes.size(); ++k)
            surfaceList_->setItemText(int(k), rt::translated("Shapes", surface::Shapes[k].caption));
        surfaceList_->setItemText(int(surface::Shapes.size()), tr(FromFile));
    });
    // Uses the enumerator as a list index, so the order of the enumeration has to agree with that
    // of Shapes.
    surfaceList_->setCurrentIndex(int(surface::Shape::Vase));
    // The surface in use, kept apart from the list's own index, which moves as soon as the user
    // picks an entry, even if the file dialog is then cancelled.
    shownSurface_ = surfaceList_->currentIndex();
    // activated comes only from the user's choice, so the setCurrentIndex calls in chooseSurface
    // do not call it again.
    connect(surfaceList_, &QComboBox::activated, this, &SurfaceWindow::chooseSurface);

    gap();
    caption(QT_TR_NOOP("Сторона изображения N:"));
    side_ = new QSpinBox(this);
    side_->setObjectName(QStringLiteral("Side"));
    side_->setMinimumWidth(90);
    keepTranslated([this] { side_->setToolTip(tr("Число пикселей по стороне изображения.")); });
    side_->setRange(surface::MinSide, surface::MaxSide);
    side_->setValue(surface::DefaultSide);
    // Without this each typed digit would send valueChanged, and each would build and draw a field
    // for an unfinished number.
    side_->setKeyboardTracking(false);
    panel->addWidget(side_);
    // Connected after the range and value are set, so that setting them does not start a drawing.
    connect(side_, &QSpinBox::valueChanged, this, &SurfaceWindow::sideChosen);

    gap();
    caption(QT_TR_NOOP("Масштаб высот k:"));
    heightScale_ = new TextField(this, QRect(PanelLeft, 0, 90, 21), heightScaleText(k_), Qt::AlignLeft);
    heightScale_->setObjectName(QStringLiteral("HeightScale"));
    heightScale_->setMinimumSize(90, 21);
    keepTranslated([this] { heightScale_->setToolTip(tr("Множитель высот поверхности: больше — круче склоны.")); });
    panel->addWidget(heightScale_);
    connect(heightScale_, &QLineEdit::editingFinished, this, &SurfaceWindow::heightScaleEntered);

    gap();
    castShadows_ = new QCheckBox(this);
    castShadows_->setObjectName(QStringLiteral("CastShadows"));
    keepTranslated([this] {
        castShadows_->setText(tr("Падающие тени"));
        castShadows_->setToolTip(tr("Затенять точки, которые заслоняет от источника сама поверхность."));
    });
    panel->addWidget(castShadows_);
    connect(castShadows_, &QCheckBox::toggled, this, [this] {
        // Cast shadows leave the heights as they are, so the built field is kept and only the
        // options in the session's copy are renewed. If the field is still to be built,
        // rebuildField will pass the options on with it.
        if (fieldBuilt_) {
            SurfaceChoice choice = session_.surface();
            choice.options = shownOptions();
            session_.setSurface(std::move(choice));
        }
        drawn_ = false;
        draw();
    });

    gap();
    recover_ = new CommandButton(this, QRect(PanelLeft, 0, PanelWidth, 25), QString());
    recover_->setObjectName(QStringLiteral("Recover"));
    recover_->setMinimumSize(PanelWidth, 25);
    keepTranslated([this] {
        recover_->setText(tr("Восстановить форму…"));
        recover_->setToolTip(tr("Восстановить ориентации по трём изображениям этой поверхности."));
    });
    // Enabled by present, once there is an image of a built surface.
    recover_->setEnabled(false);
    panel->addWidget(recover_);
    panel->addStretch();
    connect(recover_, &QPushButton::clicked, this, &SurfaceWindow::recoveryWanted);

    readOut_ = new Label(this, QRect(Margin, 0, PanelLeft + PanelWidth - Margin, 17), QString());
    readOut_->setObjectName(QStringLiteral("readOut"));
    readOut_->setMinimumHeight(17);
    grid->addWidget(readOut_, 1, 0, 1, 2);
    status_ = new Label(this, QRect(Margin, 0, PanelLeft + PanelWidth - Margin, 30), QString());
    status_->setObjectName(QStringLiteral("status"));
    status_->setWordWrap(true);
    status_->setMinimumHeight(30);
    grid->addWidget(status_, 2, 0, 1, 2);
    showPhrase(status_, [] { return tr(MapFirst); });
    work_ = new WorkStatus(this);
    work_->watch(pipeline_);
    grid->addWidget(work_, 3, 0, 1, 2);
}

void SurfaceWindow::buildMenu()
{
    menu_ = new QMenu(this);
    menu_->setObjectName(QStringLiteral("menu"));
    QAction *copy = addEntry(menu_, QString(),
                             [this] { QGuiApplication::clipboard()->setImage(view_->image()); });
    copy->setObjectName(QStringLiteral("copyImage"));
    copy->setShortcut(QKeySequence::Copy);
    copy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // The action belongs to the image, not the window, so Ctrl+C copies the picture only while the
    // focus is in the image; in the height field it still copies text.
    view_->addAction(copy);
    QAction *save1 = addEntry(menu_, QString(), [this] { save(1); });
    save1->setObjectName(QStringLiteral("saveImage"));
    QAction *save2 = addEntry(menu_, QString(), [this] { save(2); });
    save2->setObjectName(QStringLiteral("saveImage2"));
    QAction *save4 = addEntry(menu_, QString(), [this] { save(4); });
    save4->setObjectName(QStringLiteral("saveImage4"));
    menu_->addSeparator();
    QAction *values = addEntry(menu_, QString(), [this] { saveValues(); });
    values->setObjectName(QStringLiteral("saveValues"));
    menu_->addSeparator();
    QAction *recover = addEntry(menu_, QString(), [this] { emit recoveryWanted(); });
    recover->setObjectName(QStringLiteral("recover"));
    QAction *single = addEntry(menu_, QString(), [this] { emit singleImageWanted(); });
    single->setObjectName(QStringLiteral("singleImage"));
    // Kept together because they share one condition: all are disabled below and enabled by
    // present. The button recover_ is handled beside them, as it is no menu action.
    figureActions_ = {copy, save1, save2, save4, values, recover, single};
    // Captures by value, since the local action pointers are gone by the time the language
    // changes.
    keepTranslated([=] {
        copy->setText(tr("Копировать изображение"));
        save1->setText(tr("Сохранить изображение…"));
        save2->setText(tr("Сохранить изображение ×2…"));
        save4->setText(tr("Сохранить изображение ×4…"));
        values->setText(tr("Сохранить значения…"));
        recover->setText(tr("Восстановить форму…"));
        single->setText(tr("Форма по одному изображению…"));
    });
    for (QAction *action : figureActions_)
        action->setEnabled(false);
    attachMenu(view_, menu_);
}

void SurfaceWindow::open()
{
    if (!drawn_)
        draw();
    openBeside(nullptr, view_);
}

void SurfaceWindow::mapCompleted()
{
    drawn_ = false;
    // Which map pixel an orientation falls on depends on the map, so the cached pixels go with the
    // old one. The field itself does not depend on the map and stays.
    mapPixels_.clear();
    if (isVisible())
        draw();
}

surface::SurfaceInputs SurfaceWindow::shownInputs() const
{
    // With no map the map part keeps its defaults; draw tests for a map before it asks for these
    // inputs.
    surface::SurfaceInputs in;
    if (const ShownMap *shown = session_.map())
        in.map = shown->figure.inputs;
    in.castShadows = castShadows_->isChecked();
    return in;
}

figures::SurfaceOptions SurfaceWindow::shownOptions() const
{
    figures::SurfaceOptions options;
    // A shape is described by its name and the chosen side; a file by its path, with the size left
    // unset because the side control does not apply to it.
    if (shownSurface_ < int(surface::Shapes.size())) {
        options.surface = QString::fromLatin1(surface::Shapes[std::size_t(shownSurface_)].name);
        options.size = side_->value();
    } else {
        options.surface = filePath_;
    }
    options.heightScale = k_;
    options.castShadows = castShadows_->isChecked();
    return options;
}

void SurfaceWindow::chooseSurface(int index)
{
    if (index < int(surface::Shapes.size())) {
        shownSurface_ = index;
        // Only marks the field as out of date. draw builds it if there is a map; otherwise the
        // mark stays until a map comes and the window draws.
        fieldBuilt_ = false;
        draw();
        return;
    }
    // A file: nothing on show changes unless it is read whole.
    surfaceList_->setCurrentIndex(shownSurface_);
    const QString path = fileDialogs::askOpenName(this, tr("Открыть файл высот"), saveFolder_,
                                                  QStringLiteral("PNG (*.png)"));
    // A cancelled dialog leaves the former surface in use, and the list has already been set back
    // to it.
    if (path.isEmpty())
        return;
    try {
        // If reading throws, the assignment does not take place, so file_ still holds the file
        // read before and a surface using it stays intact.
        file_ = surface::ReadHeightFile(path);
    } catch (const surface::HeightFileError &error) {
        messages::show(this, error.message(), MessageStyle::Critical);
        return;
    }
    // From here the choice is settled: path, index and list change together after the file has
    // been read.
    filePath_ = path;
    shownSurface_ = index;
    surfaceList_->setCurrentIndex(index);
    k_ = FileHeightScale;
    heightScale_->setText(heightScaleText(k_));
    // The field may still be red from a refused entry, and setting a new text does not by itself
    // make the number count as accepted.
    heightScale_->setForeColor(colours::WindowText);
    fieldBuilt_ = false;
    draw();
}

void SurfaceWindow::sideChosen()
{
    if (shownSurface_ >= int(surface::Shapes.size()))
        return; // a file has its own size
    fieldBuilt_ = false;
    draw();
}

void SurfaceWindow::heightScaleEntered()
{
    double k = 0;
    try {
        k = rt::toDouble(heightScale_->text());
    } catch (const rt::RuntimeError &) {
        // Text that is no number becomes 0, which the range test below refuses, so both kinds of
        // bad entry share one message.
        k = 0;
    }
    if (!surface::HeightScaleAccepted(k)) {
        // Returns with k_ untouched: the refused text stays in the field for correction, and the
        // surface keeps the last accepted scale.
        heightScale_->setForeColor(colours::Red);
        showPhrase(status_, [] {
            return tr("Масштаб высот k: число больше 0 и не больше %1.").arg(heightScaleText(surface::MaxHeightScale));
        });
        return;
    }
    heightScale_->setForeColor(colours::WindowText);
    // editingFinished also comes when the field merely loses the focus, so an unchanged scale is
    // not drawn again. If the field is not built yet, the same scale still has to go on to draw.
    if (k == k_ && fieldBuilt_)
        return;
    k_ = k;
    fieldBuilt_ = false;
    draw();
}

const surface::HeightField &SurfaceWindow::field() const
{
    // Gives callers a valid reference even before the first field is built: an empty field that
    // lives as long as the program.
    static const surface::HeightField none;
    return field_ ? *field_ : none;
}

bool SurfaceWindow::rebuildField()
{
    // Lets draw call this every time; a new map or a shadow change then reuses the field.
    if (fieldBuilt_)
        return true;
    SurfaceChoice choice;
    try {
        if (shownSurface_ < int(surface::Shapes.size())) {
            const surface::ShapeEntry &entry = surface::Shapes[std::size_t(shownSurface_)];
            // The field is shared and constant, so a job still rendering the former one keeps it
            // alive and unchanged while a new one takes its place.
            choice.field = std::make_shared<const surface::HeightField>(
                surface::BuiltInField(entry.shape, side_->value(), k_));
            choice.name = QString::fromLatin1(entry.name);
        } else {
            choice.field = std::make_shared<const surface::HeightField>(surface::FileField(*file_, k_));
            choice.name = QFileInfo(filePath_).completeBaseName();
        }
    } catch (const std::invalid_argument &) {
        // field_, fieldBuilt_ and the session's surface are still as they were, and draw stops on
        // false; the next draw will try again.
        return false;
    }
    field_ = choice.field;
    fieldBuilt_ = true;
    // mapPixels judges its cache by size alone. Another shape at the same N has just as many
    // pixels but other slopes, so without this the old shape's pixels would be taken for the new
    // one's.
    mapPixels_.clear();
    choice.options = shownOptions();
    session_.setSurface(std::move(choice));
    return true;
}

void SurfaceWindow::draw()
{
    const ShownMap *shown = session_.map();
    // The map is tested first, so no field is built or given to the session while there is none.
    if (!shown || !rebuildField())
        return;
    drawn_ = true;
    const surface::SurfaceInputs inputs = shownInputs();
    const figures::MapFigure figure = shown->figure;
    pipeline_->start<Drawn>(
        [field = field_, inputs, figure, renderer = renderer_, box = view_->deviceBox(),
         ratio = view_->devicePixelRatioF()](const rt::CancelToken &) {
            Drawn drawn;
            drawn.image = QImage(field->columns, field->rows, QImage::Format_RGB32);
            // A new QImage has undefined contents; with the fill, pixels that a failed rendering
            // does not reach are black.
            drawn.image.fill(Qt::black);
            try {
                renderer->render(*field, inputs, PixelTarget::of(drawn.image));
                drawn.status = [field, model = inputs.map.model, p = figure.slopeP, q = figure.slopeQ] {
                    return QStringLiteral("%1. %2").arg(surface::ShownCaption(*field),
                                                        sphere::StatusCaption(model, p, q));
                };
            } catch (const rt::RuntimeError &error) {
                // The map has reported its own failures; this one is the image's alone.
                drawn.status = [error] {
                    return QCoreApplication::translate("SurfaceWindow", "Изображение не дорисовано: ошибка № %1, %2")
                        .arg(error.code())
                        .arg(error.description());
                };
            }
            // Taken inside the job, because the renderer is kept for later images and the next
            // rendering may replace its shadows.
            drawn.cast = renderer->castShadows();
            // Fits the image to the view's box already in the job, which spares the window's
            // thread that work in present.
            drawn.rendition = ZoomedPicture::rendition(drawn.image, box, ratio);
            return drawn;
        },
        [this](Drawn &drawn) { present(drawn); });
}

void SurfaceWindow::present(Drawn &drawn)
{
    // The brightnesses depend on map inputs and shadows, which may differ for the same field, so a
    // size test alone would keep old ones. They are cleared as the new shadows are taken over.
    phi_.clear();
    cast_ = std::move(drawn.cast);
    // The marks hold one entry per pixel of the old image, so they go before the new one, perhaps
    // of another size, comes.
    view_->clearMarks();
    showPhrase(status_, std::move(drawn.status));
    view_->setImage(drawn.image, drawn.rendition);
    for (QAction *action : figureActions_)
        action->setEnabled(true);
    recover_->setEnabled(true);
}

const std::vector<int32_t> &SurfaceWindow::mapPixels()
{
    // Filled once and used for every later move of the pointer on the map. mapCompleted and
    // rebuildField empty it when map or field changes.
    if (mapPixels_.size() == field_->size())
        return mapPixels_;
    const probe::ProbeInputs probing = session_.probing();
    // -1 stays for pixels off the surface and for orientations that have no pixel on the map.
    mapPixels_.assign(field_->size(), -1);
    for (std::size_t i = 0; i < field_->size(); ++i) {
        if (!field_->inside[i])
            continue;
        if (const auto pixel = probe::MapPixelOf(probing, field_->p[i], field_->q[i]))
            mapPixels_[i] = packed(*pixel);
    }
    return mapPixels_;
}

const std::vector<double> &SurfaceWindow::brightnesses()
{
    // Worked out only when a marking with Shift first needs it, then kept until present clears it.
    if (phi_.size() == field_->size())
        return phi_;
    const surface::SurfaceInputs inputs = shownInputs();
    const std::vector<uint8_t> &cast = cast_;
    phi_.resize(field_->size());
    for (int r = 0; r < field_->rows; ++r) {
        for (int c = 0; c < field_->columns; ++c)
            phi_[field_->at(c, r)] = surface::PixelValuesAt(*field_, inputs, c, r, cast).phi;
    }
    return phi_;
}

void SurfaceWindow::pointAtOrientation(float p, float q)
{
    // Marks go on the image on show, not on one still coming.
    if (!drawn_ || !isVisible() || view_->image().width() != field_->columns || view_->image().height() != field_->rows)
        return;
    // One entry per pixel in the field's order, 1 for marked.
    std::vector<uint8_t> marks(field_->size(), 0);
    if (QGuiApplication::keyboardModifiers() & Qt::ShiftModifier) {
        // The points that this one brightness leaves possible.
        const ShownMap *shown = session_.map();
        const double under = surface::BrightnessOf(shown->figure.inputs.lighting(), p, q).phi;
        // A point is marked if its brightness differs from the one under the pointer by no more
        // than this: with 0.50 under the pointer and a tolerance of 0.02, 0.515 is marked and 0.53
        // is not.
        const double tolerance = shown->figure.inputs.tolerances[0];
        const std::vector<double> &phi = brightnesses();
        // Pixels off the surface stay unmarked whatever their brightness.
        for (std::size_t i = 0; i < marks.size(); ++i)
            marks[i] = field_->inside[i] && std::fabs(phi[i] - under) <= tolerance;
    } else {
        const auto pointed = probe::MapPixelOf(session_.probing(), p, q);
        if (!pointed) {
            view_->clearMarks();
            return;
        }
        const std::vector<int32_t> &pixels = mapPixels();
        for (std::size_t i = 0; i < marks.size(); ++i) {
            // Has to come before the number is taken apart: -1 would give x = -1 and y = 0, which
            // the test below would count as a neighbour of map pixel (0, 0).
            if (pixels[i] < 0)
                continue;
            const int x = pixels[i] % 65536, y = pixels[i] / 65536;
            // Accepts the pointed map pixel and its eight neighbours, since image pixels rarely
            // fall on exactly one map pixel. For (300, 20), an orientation at (301, 19) is marked
            // and one at (302, 20) is not.
            marks[i] = std::abs(x - pointed->x()) <= 1 && std::abs(y - pointed->y()) <= 1;
        }
    }
    view_->setMarks(std::move(marks));
}

void SurfaceWindow::clearPointed() { view_->clearMarks(); }

void SurfaceWindow::pointerOverImage(int column, int row)
{
    pointed_ = QPoint(column, row);
    const probe::ProbeInputs probing = session_.probing();
    // The field may already be newer and smaller than the image under the pointer, as draw
    // replaces it before the job is done; the bounds test keeps the index inside it.
    if (!drawn_ || probing.light.model < ModelMatte || column >= field_->columns || row >= field_->rows)
        return;
    const std::size_t i = field_->at(column, row);
    // Pixels off the surface have no orientation to read. They end like an orientation without a
    // read-out: the label is emptied and the map's mark withdrawn.
    const auto shown = field_->inside[i] ? probe::ReadOutOfOrientation(probing, field_->p[i], field_->q[i]) : std::nullopt;
    if (!shown) {
        readOut_->setCaption(QString());
        emit orientationLeft();
        return;
    }
    readOut_->setCaption(QStringLiteral("σx %1    σy %2    %3    z %4")
                             .arg(shown->sigmaXCaption, shown->sigmaYCaption, shown->brightnessCaption,
                                  rt::formatPattern(field_->z[i], 4)));
    emit orientationPointed(field_->p[i], field_->q[i]);
}

void SurfaceWindow::retranslate()
{
    LabWindow::retranslate();
    // The read-out of the pixel under the pointer or the probe, in the new language.
    if (pointed_ && !readOut_->caption().isEmpty())
        pointerOverImage(pointed_->x(), pointed_->y());
}

void SurfaceWindow::hideEvent(QHideEvent *event)
{
    // No cross on the map stays behind a closed window.
    emit orientationLeft();
    LabWindow::hideEvent(event);
}

QString SurfaceWindow::fileStem() const
{
    const ShownMap *shown = session_.map();
    const QString surfaceName = shownSurface_ < int(surface::Shapes.size())
                                    ? QString::fromLatin1(surface::Shapes[std::size_t(shownSurface_)].name)
                                    : QFileInfo(filePath_).completeBaseName();
    // The surface's name goes in after the first word: with a file hill.png, velinora-a becomes
    // velinora-hill-a. The fallback has no hyphen after the word, so the replacement leaves it as
    // it is.
    QString stem = shown ? shown->stem : QStringLiteral("velinora");
    stem.replace(QStringLiteral("velinora-"), QStringLiteral("velinora-%1-").arg(surfaceName));
    return stem;
}

void SurfaceWindow::save(int zoom)
{
    emit orientationLeft();
    // Takes the marks off the view before the dialog opens, together with the cross on the map.
    view_->clearMarks();
    const ShownMap &shown = *session_.map();
    saveThroughDialog(saveFolder_, *this, tr("Сохранить изображение"),
                      fileStem() + figures::ZoomSuffix(zoom) + QStringLiteral(".png"), QStringLiteral("PNG (*.png)"),
                      [&](const QString &) {
                          const QImage &image = view_->image();
                          // Works from the stored image, so the file's size depends on the side
                          // and the zoom, not on how large the window shows it. The description
                          // records the surface's options with the map's figure.
                          return figures::PngBytes(zoom == 1 ? image : figures::Enlarged(image, zoom), zoom,
                                                   figures::SurfaceDescription(shown.figure, shownOptions(), zoom));
                      });
}

void SurfaceWindow::saveValues()
{
    emit orientationLeft();
    view_->clearMarks();
    // The table is worked out from the field and the current inputs, not read back from the
    // picture's grey levels. The field exists by then, because present enables the entry only
    // after a drawing.
    saveThroughDialog(saveFolder_, *this, tr("Сохранить значения"), fileStem() + QStringLiteral(".csv"),
                      QStringLiteral("CSV (*.csv)"),
                      [&](const QString &) { return surface::SurfaceValuesCsv(*field_, shownInputs()); });
}
