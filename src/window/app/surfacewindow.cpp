// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/surfacewindow.h"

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
#include <QGuiApplication>
#include <QMenu>
#include <QSpinBox>

#include <cmath>
#include <stdexcept>

using namespace reflectance;

namespace {

// Shows a surface under the lighting of the map on show and links its points to the map by
// orientation. The chosen shape or file, the side and the height scale go into rebuildField(),
// which makes field_; draw() renders that field into an image. fieldBuilt_ says whether field_
// matches the controls, drawn_ whether the image was drawn for the current map and shadow setting.
// Handlers clear the flag they affect and then call draw(), which does nothing until there is a
// map. mapPixels_ and phi_ are caches over field_, filled when the pointer on the map first needs
// them.
constexpr int Margin = 12;
constexpr int ViewSide = 512;
// 12 + 512 + 12 = 536; with the panel's 170 and a margin of 12 the window is 718 wide.
constexpr int PanelLeft = Margin + ViewSide + Margin;
constexpr int PanelWidth = 170;

const char *const MapFirst = QT_TRANSLATE_NOOP("SurfaceWindow", "Сначала постройте карту.");
const char *const FromFile = QT_TRANSLATE_NOOP("SurfaceWindow", "Из файла…");
// The height scale a file opens with: its grey levels span a tenth of its width.
constexpr double FileHeightScale = 0.1;

QString heightScaleText(double k) { return rt::formatPattern(k, 6); }

// Row and column in one number: (3, 2) becomes 2 * 65536 + 3 = 131075. Columns must stay below
// 65536 and rows below 32768; the result is then never negative, which leaves -1 free to mean no
// pixel.
int32_t packed(QPoint pixel) { return pixel.y() * 65536 + pixel.x(); }

} // namespace

SurfaceWindow::SurfaceWindow(QWidget *mainWindow, Probing probing, MapOnShow mapOnShow, QString &saveFolder)
    : QWidget(mainWindow, Qt::Tool), mainWindow_(mainWindow), probing_(std::move(probing)),
      mapOnShow_(std::move(mapOnShow)), saveFolder_(saveFolder)
{
    setWindowTitle(tr("Поверхность — Велинора"));
    setFont(fonts::regular());
    buildControls();
    buildMenu();
    setFixedSize(PanelLeft + PanelWidth + Margin, Margin + ViewSide + 6 + 17 + 2 + 30 + Margin);
}

SurfaceWindow::~SurfaceWindow()
{
    // Taking the window down moves the focus out of its fields: nothing they
    // say then may reach a window half gone.
    for (QObject *child : findChildren<QObject *>())
        child->disconnect(this);
}

void SurfaceWindow::buildControls()
{
    view_ = new ZoomedPicture(this, QRect(Margin, Margin, ViewSide, ViewSide));
    view_->setObjectName(QStringLiteral("Image"));
    view_->setFocusPolicy(Qt::StrongFocus);
    connect(view_, &ZoomedPicture::pointerMoved, this, &SurfaceWindow::pointerOverImage);
    connect(view_, &ZoomedPicture::pointerLeft, this, [this] {
        readOut_->setCaption(QString());
        emit orientationLeft();
    });

    int y = Margin;
    new Label(this, QRect(PanelLeft, y, PanelWidth, 17), tr("Поверхность:"));
    surfaceList_ = new QComboBox(this);
    surfaceList_->setObjectName(QStringLiteral("SurfaceList"));
    surfaceList_->setGeometry(PanelLeft, y + 19, PanelWidth, 24);
    // The entries follow the order of surface::Shapes, so a list index below its size is also an
    // index into it, and the one entry after them is the file.
    for (const surface::ShapeEntry &entry : surface::Shapes)
        surfaceList_->addItem(rt::translated("Shapes", entry.caption));
    surfaceList_->addItem(tr(FromFile));
    // Uses the enumerator's value as a list position, so the enumeration and surface::Shapes must
    // keep the same order.
    surfaceList_->setCurrentIndex(int(surface::Shape::Vase));
    shownSurface_ = surfaceList_->currentIndex();
    // activated comes only from the user's choice: the setCurrentIndex() calls in chooseSurface()
    // do not call it again. It also comes when the entry already shown is chosen, so another file
    // can be opened from the file entry.
    connect(surfaceList_, &QComboBox::activated, this, &SurfaceWindow::chooseSurface);

    y += 56;
    new Label(this, QRect(PanelLeft, y, PanelWidth, 17), tr("Сторона изображения N:"));
    side_ = new QSpinBox(this);
    side_->setObjectName(QStringLiteral("Side"));
    side_->setGeometry(PanelLeft, y + 19, 90, 24);
    side_->setRange(surface::MinSide, surface::MaxSide);
    side_->setValue(surface::DefaultSide);
    // valueChanged then waits until the number is entered; otherwise acceptable values met while
    // typing would each build and render a field.
    side_->setKeyboardTracking(false);
    connect(side_, &QSpinBox::valueChanged, this, &SurfaceWindow::sideChosen);

    y += 56;
    new Label(this, QRect(PanelLeft, y, PanelWidth, 17), tr("Масштаб высот k:"));
    heightScale_ = new TextField(this, QRect(PanelLeft, y + 19, 90, 21), heightScaleText(k_), Qt::AlignLeft);
    heightScale_->setObjectName(QStringLiteral("HeightScale"));
    // editingFinished comes on Return and also when the focus leaves, even with the text
    // untouched; the handler sorts out the repeats.
    connect(heightScale_, &QLineEdit::editingFinished, this, &SurfaceWindow::heightScaleEntered);

    y += 56;
    castShadows_ = new QCheckBox(tr("Падающие тени"), this);
    castShadows_->setObjectName(QStringLiteral("CastShadows"));
    castShadows_->setGeometry(PanelLeft, y, PanelWidth, 21);
    connect(castShadows_, &QCheckBox::toggled, this, [this] {
        // Shadows change the rendering but not the heights, so the field is kept and only the
        // picture is made again.
        drawn_ = false;
        draw();
    });

    y += 40;
    recover_ = new CommandButton(this, QRect(PanelLeft, y, PanelWidth, 25), tr("Восстановить форму…"));
    recover_->setObjectName(QStringLiteral("Recover"));
    recover_->setEnabled(false);
    connect(recover_, &QPushButton::clicked, this, &SurfaceWindow::recoveryWanted);

    readOut_ = new Label(this, QRect(Margin, Margin + ViewSide + 6, PanelLeft + PanelWidth - Margin, 17), QString());
    readOut_->setObjectName(QStringLiteral("readOut"));
    status_ = new Label(this, QRect(Margin, Margin + ViewSide + 25, PanelLeft + PanelWidth - Margin, 30), tr(MapFirst));
    status_->setObjectName(QStringLiteral("status"));
    status_->setWordWrap(true);
}

void SurfaceWindow::buildMenu()
{
    menu_ = new QMenu(this);
    menu_->setObjectName(QStringLiteral("menu"));
    QAction *copy = addEntry(menu_, tr("Копировать изображение"),
                             [this] { QGuiApplication::clipboard()->setImage(view_->image()); });
    copy->setObjectName(QStringLiteral("copyImage"));
    copy->setShortcut(QKeySequence::Copy);
    copy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // The action belongs to the picture and not to the window, so Ctrl+C in the height scale field
    // still copies its text.
    view_->addAction(copy);
    QAction *save1 = addEntry(menu_, tr("Сохранить изображение…"), [this] { save(1); });
    save1->setObjectName(QStringLiteral("saveImage"));
    QAction *save2 = addEntry(menu_, tr("Сохранить изображение ×2…"), [this] { save(2); });
    save2->setObjectName(QStringLiteral("saveImage2"));
    QAction *save4 = addEntry(menu_, tr("Сохранить изображение ×4…"), [this] { save(4); });
    save4->setObjectName(QStringLiteral("saveImage4"));
    menu_->addSeparator();
    QAction *values = addEntry(menu_, tr("Сохранить значения…"), [this] { saveValues(); });
    values->setObjectName(QStringLiteral("saveValues"));
    menu_->addSeparator();
    QAction *recover = addEntry(menu_, tr("Восстановить форму…"), [this] { emit recoveryWanted(); });
    recover->setObjectName(QStringLiteral("recover"));
    // Kept together so that draw() can enable them all; save() dereferences the map on show and
    // relies on their being disabled before that.
    figureActions_ = {copy, save1, save2, save4, values, recover};
    for (QAction *action : figureActions_)
        action->setEnabled(false);
    attachMenu(view_, menu_);
}

void SurfaceWindow::open()
{
    if (!drawn_)
        draw();
    // Below the main window the first time only; later openings keep the place the user gave it.
    if (!placed_) {
        move(mainWindow_->frameGeometry().bottomLeft() + QPoint(0, 8));
        placed_ = true;
    }
    show();
    raise();
}

void SurfaceWindow::mapCompleted()
{
    drawn_ = false;
    // The pixels were found on the previous map. The field does not depend on the map and is kept;
    // phi_ is cleared by draw(), and until then the cleared drawn_ keeps pointAtOrientation() from
    // using it.
    mapPixels_.clear();
    if (isVisible())
        draw();
}

surface::SurfaceInputs SurfaceWindow::shownInputs() const
{
    surface::SurfaceInputs in;
    if (const ShownMap *shown = mapOnShow_())
        in.map = shown->figure.inputs;
    in.castShadows = castShadows_->isChecked();
    return in;
}

figures::SurfaceOptions SurfaceWindow::shownOptions() const
{
    figures::SurfaceOptions options;
    // A built-in shape is described by its name and side; a file is described by its path, and the
    // side box does not apply to it.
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
        fieldBuilt_ = false;
        draw();
        return;
    }
    // A file: nothing on show changes unless it is read whole.
    surfaceList_->setCurrentIndex(shownSurface_);
    // The list already stands on its old entry again, so cancelling or an unreadable file needs no
    // further undoing.
    const QString path = fileDialogs::askOpenName(this, tr("Открыть файл высот"), saveFolder_,
                                                  QStringLiteral("PNG (*.png)"));
    if (path.isEmpty())
        return;
    // An exception leaves file_ unassigned, so a file opened earlier stays usable.
    try {
        file_ = surface::ReadHeightFile(path);
    } catch (const surface::HeightFileError &error) {
        messages::show(this, error.message(), MessageStyle::Critical);
        return;
    }
    filePath_ = path;
    shownSurface_ = index;
    surfaceList_->setCurrentIndex(index);
    // The scale in force is replaced along with the surface, and the red of a refused entry goes
    // with it. setText() does not emit editingFinished, so the field is built once, by the draw()
    // below.
    k_ = FileHeightScale;
    heightScale_->setText(heightScaleText(k_));
    heightScale_->setForeColor(colours::WindowText);
    fieldBuilt_ = false;
    draw();
}

void SurfaceWindow::sideChosen()
{
    // The number entered stays in the box and is used when a built-in shape is chosen next.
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
        // Zero stands for unreadable text and is refused below together with numbers out of range.
        k = 0;
    }
    // A refused number leaves k_ and the picture as they were; only the field's colour and the
    // status line change.
    if (!surface::HeightScaleAccepted(k)) {
        heightScale_->setForeColor(colours::Red);
        status_->setCaption(tr("Масштаб высот k: число больше 0 и не больше %1.")
                                .arg(heightScaleText(surface::MaxHeightScale)));
        return;
    }
    heightScale_->setForeColor(colours::WindowText);
    // The focus leaving an unchanged field ends here. With the field not yet built, as before the
    // first map, the same number still goes on to draw().
    if (k == k_ && fieldBuilt_)
        return;
    k_ = k;
    fieldBuilt_ = false;
    draw();
}

// Brings field_ in line with the controls; false means the parameters were refused, and field_
// then keeps its earlier contents.
bool SurfaceWindow::rebuildField()
{
    if (fieldBuilt_)
        return true;
    try {
        // file_ holds a value in the other branch, because shownSurface_ takes the file's index
        // only after a successful read.
        if (shownSurface_ < int(surface::Shapes.size()))
            field_ = surface::BuiltInField(surface::Shapes[std::size_t(shownSurface_)].shape, side_->value(), k_);
        else
            field_ = surface::FileField(*file_, k_);
    } catch (const std::invalid_argument &) {
        return false;
    }
    fieldBuilt_ = true;
    // mapPixels() judges its cache by size alone, so a new surface with the same number of points
    // would otherwise get the old one's pixels.
    mapPixels_.clear();
    return true;
}

void SurfaceWindow::draw()
{
    const ShownMap *shown = mapOnShow_();
    // Nothing has been changed at this point, so without a map, or with refused parameters, the
    // earlier picture and flags stay.
    if (!shown || !rebuildField())
        return;
    // Set before rendering, so a failed render is not tried again merely because the window is
    // opened.
    drawn_ = true;
    // Brightness depends on the field, the lighting and the shadows, and any of them may have
    // changed, so this cache is dropped at each draw.
    phi_.clear();
    view_->clearMarks();
    QImage image(field_.columns, field_.rows, QImage::Format_RGB32);
    // A new QImage has undefined contents; the fill gives a definite colour to pixels the renderer
    // does not reach, also when it stops early.
    image.fill(Qt::black);
    const surface::SurfaceInputs inputs = shownInputs();
    try {
        renderer_.render(field_, inputs, PixelTarget::of(image));
        status_->setCaption(QStringLiteral("%1. %2").arg(
            surface::ShownCaption(field_), sphere::StatusCaption(inputs.map.model, shown->figure.slopeP, shown->figure.slopeQ)));
    } catch (const rt::RuntimeError &error) {
        // The map has reported its own failures; this one is the image's alone.
        status_->setCaption(tr("Изображение не дорисовано: ошибка № %1, %2")
                                .arg(error.code())
                                .arg(error.description()));
    }
    // Runs after a failure as well: the part rendered before the error is shown with the message.
    view_->setImage(image);
    for (QAction *action : figureActions_)
        action->setEnabled(true);
    recover_->setEnabled(true);
    emit surfaceDrawn();
}

const std::vector<int32_t> &SurfaceWindow::mapPixels()
{
    // An equal size means the cache is filled; mapCompleted() and rebuildField() empty it when its
    // contents go stale.
    if (mapPixels_.size() == field_.size())
        return mapPixels_;
    const probe::ProbeInputs probing = probing_();
    // -1 stays for points outside the surface and for orientations that have no pixel on the map.
    mapPixels_.assign(field_.size(), -1);
    for (std::size_t i = 0; i < field_.size(); ++i) {
        if (!field_.inside[i])
            continue;
        if (const auto pixel = probe::MapPixelOf(probing, field_.p[i], field_.q[i]))
            mapPixels_[i] = packed(*pixel);
    }
    return mapPixels_;
}

const std::vector<double> &SurfaceWindow::brightnesses()
{
    // Works like the cache in mapPixels(), but is emptied by each draw().
    if (phi_.size() == field_.size())
        return phi_;
    const surface::SurfaceInputs inputs = shownInputs();
    // The shadows of the last render are reused, so the values belong to the picture on show.
    const std::vector<uint8_t> &cast = renderer_.castShadows();
    phi_.resize(field_.size());
    for (int r = 0; r < field_.rows; ++r) {
        for (int c = 0; c < field_.columns; ++c)
            phi_[field_.at(c, r)] = surface::PixelValuesAt(field_, inputs, c, r, cast).phi;
    }
    return phi_;
}

void SurfaceWindow::pointAtOrientation(float p, float q)
{
    // drawn_ also guarantees a map and a field that has been built, which both branches below
    // depend on.
    if (!drawn_ || !isVisible())
        return;
    std::vector<uint8_t> marks(field_.size(), 0);
    // With Shift held, points are matched by brightness, wherever their orientations lie;
    // otherwise by closeness of orientation on the map.
    if (QGuiApplication::keyboardModifiers() & Qt::ShiftModifier) {
        // The points that this one brightness leaves possible.
        const ShownMap *shown = mapOnShow_();
        const double under = surface::BrightnessOf(shown->figure.inputs.lighting(), p, q).phi;
        // The first tolerance is taken for every brightness. With 0.02 and a brightness of 0.50
        // under the pointer, points from 0.48 to 0.52 are marked.
        const double tolerance = shown->figure.inputs.tolerances[0];
        const std::vector<double> &phi = brightnesses();
        for (std::size_t i = 0; i < marks.size(); ++i)
            marks[i] = field_.inside[i] && std::fabs(phi[i] - under) <= tolerance;
    } else {
        const auto pointed = probe::MapPixelOf(probing_(), p, q);
        // An orientation without a map pixel matches no point, so marks from the previous position
        // are removed.
        if (!pointed) {
            view_->clearMarks();
            return;
        }
        const std::vector<int32_t> &pixels = mapPixels();
        for (std::size_t i = 0; i < marks.size(); ++i) {
            // Without this test -1 would unpack to column -1, row 0, and count as a neighbour of a
            // pointer in the map's top left corner.
            if (pixels[i] < 0)
                continue;
            // Undoes packed(): 131075 gives 131075 % 65536 = 3 and 131075 / 65536 = 2.
            const int x = pixels[i] % 65536, y = pixels[i] / 65536;
            // A block of three by three map pixels counts as the same orientation: for a pointer
            // at (100, 50), columns 99 to 101 and rows 49 to 51. An exact match could miss points
            // whose orientation falls just beside the pixel.
            marks[i] = std::abs(x - pointed->x()) <= 1 && std::abs(y - pointed->y()) <= 1;
        }
    }
    view_->setMarks(std::move(marks));
}

void SurfaceWindow::clearPointed() { view_->clearMarks(); }

void SurfaceWindow::pointerOverImage(int column, int row)
{
    const probe::ProbeInputs probing = probing_();
    // The position is in image pixels and must lie within the field before it is used as an index.
    if (!drawn_ || probing.light.model < ModelMatte || column >= field_.columns || row >= field_.rows)
        return;
    const std::size_t i = field_.at(column, row);
    // Points outside the surface are not looked up; they clear the read-out and the mark on the
    // map.
    const auto shown = field_.inside[i] ? probe::ReadOutOfOrientation(probing, field_.p[i], field_.q[i]) : std::nullopt;
    if (!shown) {
        readOut_->setCaption(QString());
        emit orientationLeft();
        return;
    }
    readOut_->setCaption(QStringLiteral("σx %1    σy %2    %3    z %4")
                             .arg(shown->sigmaXCaption, shown->sigmaYCaption, shown->brightnessCaption,
                                  rt::formatPattern(field_.z[i], 4)));
    emit orientationPointed(field_.p[i], field_.q[i]);
}

void SurfaceWindow::hideEvent(QHideEvent *event)
{
    // No cross on the map stays behind a closed window.
    emit orientationLeft();
    QWidget::hideEvent(event);
}

QString SurfaceWindow::fileStem() const
{
    const ShownMap *shown = mapOnShow_();
    const QString surfaceName = shownSurface_ < int(surface::Shapes.size())
                                    ? QString::fromLatin1(surface::Shapes[std::size_t(shownSurface_)].name)
                                    : QFileInfo(filePath_).completeBaseName();
    // With a map stem velinora-glossy-30-20 and a file dunes.v2.png the result is
    // velinora-dunes.v2-glossy-30-20: completeBaseName() drops only the last suffix. Without a map
    // the stem has no hyphen, so the replacement finds nothing and it stays velinora.
    QString stem = shown ? shown->stem : QStringLiteral("velinora");
    stem.replace(QStringLiteral("velinora-"), QStringLiteral("velinora-%1-").arg(surfaceName));
    return stem;
}

void SurfaceWindow::save(int zoom)
{
    emit orientationLeft();
    // The signal reaches only its listeners; the marks on this picture are cleared here.
    view_->clearMarks();
    const ShownMap &shown = *mapOnShow_();
    saveThroughDialog(saveFolder_, *this, tr("Сохранить изображение"),
                      fileStem() + figures::ZoomSuffix(zoom) + QStringLiteral(".png"), QStringLiteral("PNG (*.png)"),
                      [&](const QString &) {
                          const QImage &image = view_->image();
                          // The description is built from the map's figure and the current
                          // controls, and the zoom goes into it as well as into the file name.
                          return figures::PngBytes(zoom == 1 ? image : figures::Enlarged(image, zoom), zoom,
                                                   figures::SurfaceDescription(shown.figure, shownOptions(), zoom));
                      });
}

void SurfaceWindow::saveValues()
{
    emit orientationLeft();
    view_->clearMarks();
    // The values are worked out from the field and the current inputs, not read back from the
    // image's pixels, so no zoom is involved.
    saveThroughDialog(saveFolder_, *this, tr("Сохранить значения"), fileStem() + QStringLiteral(".csv"),
                      QStringLiteral("CSV (*.csv)"),
                      [&](const QString &) { return surface::SurfaceValuesCsv(field_, shownInputs()); });
}
