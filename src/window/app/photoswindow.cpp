// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/photoswindow.h"

#include "app/pipeline.h"
#include "app/session.h"
#include "app/workstatus.h"
#include "figures/mapfigure.h"
#include "reflectance/fieldvalues.h"
#include "reflectance/mappoint.h"
#include "runtime/runtime.h"
#include "ui/controls.h"
#include "ui/picturemenu.h"
#include "ui/zoomedpicture.h"

#include <QCoreApplication>
#include <QDir>
#include <QDoubleSpinBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Recovers surface normals, albedo and residual from photographs of one object under different
// lamps, shows them, and links the pixel under the pointer to the session's map. Changes of input
// pass through setInputs, which stores them, mirrors them in the controls and calls recover. That
// checks them and starts a job on the pipeline; the job fills a Drawn, and present puts it on show
// or gives the refusal. Pointer handling then reads the shown result and the per-light brightness
// levels, which prepareLevels makes again when the map's geometry has changed, and emits signals
// for overlay, orientation and source.
constexpr int Margin = 10;
constexpr int ViewSide = 200;
constexpr int StripSide = 96;

// Written in lower case because isImage lowers the suffix before it looks here. The patterns in
// imageFilter name the same suffixes, so a new format belongs in both.
const QStringList ImageSuffixes{u"png"_qs, u"jpg"_qs, u"jpeg"_qs, u"tif"_qs, u"tiff"_qs};

QString imageFilter()
{
    return QCoreApplication::translate("PhotosWindow", "Изображения (*.png *.jpg *.jpeg *.tif *.tiff)");
}

// Judges by the name alone: "a.b.PNG" has the suffix "png" and passes, whatever the file holds.
bool isImage(const QString &path) { return ImageSuffixes.contains(QFileInfo(path).suffix().toLower()); }

// The order matters beyond display: photograph k is later paired with light k. The sort is stable,
// so names that compare equal keep the order they came in, and it works on a copy of the caller's
// list.
QStringList naturalOrder(QStringList paths)
{
    std::stable_sort(paths.begin(), paths.end(), photos::NaturallyBefore);
    return paths;
}

QString share(double value) { return rt::formatNumber(value, 'f', 4); }

// Turns row-major brightness into an 8-bit grey picture. Each row starts from scanLine because
// QImage pads its rows, so a running pointer over the whole image would drift at widths that are
// not a multiple of four.
QImage brightnessImage(const photos::Photo &photo)
{
    QImage image(photo.width, photo.height, QImage::Format_Grayscale8);
    for (int r = 0; r < photo.height; ++r) {
        uchar *line = image.scanLine(r);
        for (int c = 0; c < photo.width; ++c) {
            const float v = photo.brightness[std::size_t(r) * std::size_t(photo.width) + std::size_t(c)];
            // Clamping comes before the scaling, so a brightness of 1.2 gives 255 instead of
            // wrapping in the byte. Rounding is to nearest: 0.5 becomes 127.5 and then 128.
            line[c] = uchar(std::lround(std::clamp(double(v), 0.0, 1.0) * 255));
        }
    }
    return image;
}

// The map's geometry the isophotes are drawn for.
struct MapGeometry {
    // A width of 0 stands for no map; recover and prepareLevels make no levels for it.
    int width = 0, height = 0;
    float scale = 0;
    // Exact comparison, the float scale included, which works because the values compared are
    // copies of the session's own figures and not recomputed ones.
    bool operator==(const MapGeometry &) const = default;
};

} // namespace

// Per light, the map's matte brightness at each of its pixels; NaN where the
// arithmetic has none.
struct PhotosWindow::Levels {
    // Kept with the data so that a holder can tell whether the session's map has since changed
    // size or scale.
    MapGeometry geometry;
    // Indexed by light in the order of the lights given, then by y * width + x.
    std::vector<std::vector<double>> phi;

    // Evaluates lights × width × height brightnesses, which is why it is run as a pipeline job and
    // not in a pointer handler.
    Levels(const std::vector<photos::Light> &lights, MapGeometry at) : geometry(at)
    {
        for (const photos::Light &light : lights) {
            const reflectance::Lighting lighting = photos::LightingOf(light);
            // The map is filled with NaN first, so a pixel whose evaluation throws needs no
            // further handling. The reference is used only until the next emplace_back, which may
            // move the outer vector's elements.
            std::vector<double> &map = phi.emplace_back(std::size_t(at.width) * std::size_t(at.height),
                                                        std::numeric_limits<double>::quiet_NaN());
            for (int y = 0; y < at.height; ++y) {
                for (int x = 0; x < at.width; ++x) {
                    // The try sits inside the pixel loop so that one position without a value
                    // costs that pixel alone and not the rest of the map.
                    try {
                        const reflectance::MapPosition p =
                            reflectance::PositionAt(x, y, float(at.width), float(at.height), at.scale);
                        map[std::size_t(y) * std::size_t(at.width) + std::size_t(x)] =
                            surface::BrightnessOf(lighting, p.pointP, p.pointQ).phi;
                    } catch (const rt::RuntimeError &) {
                    }
                }
            }
        }
    }

    // Transparent but where light k's brightness crosses level k between a
    // pixel and its right or lower neighbour, for the lights asked for.
    QImage overlay(const std::vector<std::pair<int, double>> &levels) const
    {
        // QImage leaves new pixels uninitialised, so the transparent fill must come before the
        // lines are drawn.
        QImage image(geometry.width, geometry.height, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        const int w = geometry.width, h = geometry.height;
        // Where the lines of two lights fall on the same pixel, the later entry in levels
        // overwrites the earlier one.
        for (const auto &[k, level] : levels) {
            const std::vector<double> &map = phi[std::size_t(k)];
            const QRgb colour = PhotosWindow::IsophoteColour(k);
            // Strictly above, so a value equal to the level counts as below. With level 0.5,
            // neighbours 0.5 and 0.6 form a crossing, while 0.4 and 0.5 do not.
            const auto above = [&](std::size_t i) { return map[i] > level; };
            for (int y = 0; y < h; ++y) {
                auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
                for (int x = 0; x < w; ++x) {
                    const std::size_t i = std::size_t(y) * std::size_t(w) + std::size_t(x);
                    // NaN compares false with everything and would pass for "below"; without this
                    // skip, and the matching tests on the neighbours, the border of the undefined
                    // region would be drawn as an isophote.
                    if (std::isnan(map[i]))
                        continue;
                    const bool here = above(i);
                    // The bounds are tested before the neighbours are read: at the last column i +
                    // 1 is already the first pixel of the next row. Looking only right and down
                    // marks one side of a crossing, which keeps the line thin.
                    const bool crosses = (x + 1 < w && !std::isnan(map[i + 1]) && above(i + 1) != here) ||
                                         (y + 1 < h && !std::isnan(map[i + std::size_t(w)]) &&
                                          above(i + std::size_t(w)) != here);
                    if (crosses)
                        line[x] = colour;
                }
            }
        }
        return image;
    }
};

// What one recovery job hands to present. A null result means a refusal, and then status holds the
// reason and the pictures are empty.
struct PhotosWindow::Drawn {
    std::shared_ptr<PhotoResult> result;
    // Null when the session had no map at the time the job was started.
    std::shared_ptr<const Levels> levels;
    std::vector<QImage> strip;
    std::array<QImage, 3> pictures; // normals, albedo, residual
    QString summary, status;
};

namespace {

MapGeometry geometryOf(const Session &session)
{
    // Without a map the geometry is all zeros, so callers test the width rather than a pointer.
    const ShownMap *map = session.map();
    if (!map)
        return {};
    return {int(map->figure.inputs.width), int(map->figure.inputs.height), map->figure.inputs.mapScale};
}

} // namespace

// Takes a light's index from 0 upwards; a negative one would index outside the array.
QRgb PhotosWindow::IsophoteColour(int k)
{
    // The recovery window's three first, then hues spread between them.
    static const std::array<QRgb, 3> first{qRgb(230, 40, 40), qRgb(20, 160, 40), qRgb(40, 90, 240)};
    if (k < 3)
        return first[std::size_t(k)];
    // Light 3 gets hue 30, light 4 gets 97 and light 8 gets 365 % 360 = 5. As 67 shares no factor
    // with 360, a hue returns only after 360 lights.
    return QColor::fromHsv((30 + 67 * (k - 3)) % 360, 255, 220).rgb();
}

PhotosWindow::PhotosWindow(QWidget *parent, Session &session, QString &saveFolder)
    : LabWindow(parent, QStringLiteral("photos")), session_(session), saveFolder_(saveFolder),
      pipeline_(new Pipeline(this))
{
    setObjectName(QStringLiteral("PhotosWindow"));
    setFont(fonts::regular());
    setAcceptDrops(true);
    // The controls must exist before retranslate, which dereferences them to set their texts.
    buildControls();
    retranslate();
    // A new map of the same size and scale keeps the levels, since they depend on the geometry and
    // the lights alone. Before a first result there are no lights to compute for.
    connect(&session_, &Session::mapChanged, this, [this] {
        if (shown_ && (!levels_ || levels_->geometry != geometryOf(session_)))
            prepareLevels();
    });
}

PhotosWindow::~PhotosWindow() = default;

void PhotosWindow::buildControls()
{
    auto *top = new QHBoxLayout(this);
    top->setContentsMargins(Margin, Margin, Margin, Margin);
    top->setSpacing(Margin);

    auto *panel = new QVBoxLayout;
    panel->setSpacing(4);
    top->addLayout(panel);
    // The buttons go into the panel in the order of the calls, so the place of a call in this
    // method is the place of the button. The slot may be a method or a lambda; both are tied to
    // the window's lifetime.
    const auto button = [&](const char *name, auto slot) {
        auto *b = new QPushButton(this);
        b->setObjectName(QString::fromLatin1(name));
        panel->addWidget(b);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    photosButton_ = button("Photographs", &PhotosWindow::choosePhotographs);
    folderButton_ = button("Folder", &PhotosWindow::chooseFolder);
    lightsButton_ = button("Lights", &PhotosWindow::chooseLights);
    chromeButton_ = button("Chrome", &PhotosWindow::chooseChrome);
    chromeMaskButton_ = button("ChromeMask", [this] {
        const QString path = fileDialogs::askOpenName(this, tr("Маска зеркального шара"), folder(), imageFilter());
        if (path.isEmpty())
            return;
        PhotoInputs in = inputs_;
        in.chromeMask = path;
        // A lights file takes precedence in recover, so it is dropped here; otherwise the newly
        // chosen sphere mask would have no effect.
        in.lights.clear();
        setInputs(in);
    });
    maskButton_ = button("Mask", &PhotosWindow::chooseMask);

    auto *options = new QGridLayout;
    panel->addLayout(options);
    // Makes a captioned number box in the given row of the options grid and returns it; the
    // caption is passed back by reference so that retranslate can set its text.
    const auto spin = [&](const char *name, QLabel *&caption, int row, double low, double high, double value) {
        caption = new QLabel(this);
        auto *box = new QDoubleSpinBox(this);
        box->setObjectName(QString::fromLatin1(name));
        // The decimals come first because the box rounds its range and value to the decimals in
        // force. At the default of two, a value of 0.004 would become 0.00.
        box->setDecimals(3);
        box->setRange(low, high);
        box->setSingleStep(0.01);
        box->setValue(value);
        // The value is reported once typing is finished, so a half-typed number does not start a
        // recovery.
        box->setKeyboardTracking(false);
        caption->setBuddy(box);
        options->addWidget(caption, row, 0);
        options->addWidget(box, row, 1);
        // Connected after setValue on purpose: a change reported during construction would run
        // optionsEntered, which reads all three boxes while some are not yet made.
        connect(box, &QDoubleSpinBox::valueChanged, this, &PhotosWindow::optionsEntered);
        return box;
    };
    shadow_ = spin("Shadow", shadowCaption_, 0, 0, 1, photos::DefaultShadow);
    saturation_ = spin("Saturation", saturationCaption_, 1, 0, 1, photos::DefaultSaturation);
    gamma_ = spin("Gamma", gammaCaption_, 2, 0.1, 10, 1);
    heightsButton_ = button("Heights", &PhotosWindow::heightsWanted);
    // Enabled by present once a result has at least one recovered pixel.
    heightsButton_->setEnabled(false);
    chosen_ = new Label(this, QRect(0, 0, 180, 17), QString());
    chosen_->setObjectName(QStringLiteral("Chosen"));
    chosen_->setWordWrap(true);
    chosen_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    chosen_->setMaximumWidth(200);
    panel->addWidget(chosen_);
    panel->addStretch(1);

    auto *right = new QVBoxLayout;
    right->setSpacing(2);
    top->addLayout(right, 1);
    stripCaption_ = new QLabel(this);
    right->addWidget(stripCaption_);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("StripArea"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The strip grows with the window, its photographs with it.
    scroll->setMinimumHeight(StripSide + 24);
    stripBox_ = new QWidget(scroll);
    stripLayout_ = new QHBoxLayout(stripBox_);
    stripLayout_->setContentsMargins(0, 0, 0, 0);
    // The stretch stays last, as rebuildStrip inserts the photographs at indices in front of it.
    stripLayout_->addStretch(1);
    scroll->setWidget(stripBox_);
    right->addWidget(scroll, 1);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(Margin);
    right->addLayout(grid, 1);
    // The caption takes row 0 and the picture row 1 of the same column; equal column stretch
    // shares the width among the three pictures.
    const auto picture = [&](const char *name, QLabel *&caption, int column) {
        caption = new QLabel(this);
        grid->addWidget(caption, 0, column);
        auto *view = new ZoomedPicture(this, QRect(0, 0, ViewSide, ViewSide));
        view->setObjectName(QString::fromLatin1(name));
        view->setPreferredSide(ViewSide);
        view->setMinimumSize(128, 128);
        grid->addWidget(view, 1, column);
        grid->setColumnStretch(column, 1);
        return view;
    };
    normals_ = picture("Normals", normalsCaption_, 0);
    albedo_ = picture("Albedo", albedoCaption_, 1);
    residual_ = picture("Residual", residualCaption_, 2);
    grid->setRowStretch(1, 1);
    attachMenu(normals_, QStringLiteral("normals"), true);
    attachMenu(albedo_, QStringLiteral("albedo"), true);
    attachMenu(residual_, QStringLiteral("residual"), true);
    // Strong focus lets the pictures take the keyboard by click or tab, which the arrow keys need.
    // The view is captured by value because the loop variable is gone when the signal comes.
    for (ZoomedPicture *view : {normals_, albedo_, residual_}) {
        view->setFocusPolicy(Qt::StrongFocus);
        connect(view, &ZoomedPicture::pointerMoved, this, [this, view](int c, int r) { pointerOver(view, c, r); });
        connect(view, &ZoomedPicture::pointerLeft, this, &PhotosWindow::pointerGone);
    }

    const auto line = [&](const char *name) {
        auto *label = new Label(this, QRect(0, 0, 3 * ViewSide, 17), QString());
        label->setObjectName(QString::fromLatin1(name));
        label->setMinimumHeight(17);
        label->setWordWrap(true);
        right->addWidget(label);
        return label;
    };
    summary_ = line("Summary");
    readOut_ = line("readOut");
    status_ = line("status");
    work_ = new WorkStatus(this);
    // Follows the recovery pipeline; the one that prepareLevels makes for itself is not handed
    // over.
    work_->watch(pipeline_);
    right->addWidget(work_);
    resize(900, 560);
}

// Can be run again at any time after buildControls, and rebuildStrip does so to name its new
// pictures.
void PhotosWindow::retranslate()
{
    setWindowTitle(tr("Фотографии — Велинора"));
    // Sets a visible text on push buttons; for other widgets, such as the number boxes, the text
    // serves as the accessible name alone.
    const auto name = [](QWidget *widget, const QString &text, const QString &tip) {
        if (auto *b = qobject_cast<QPushButton *>(widget))
            b->setText(text);
        // remove changes the string in place, hence the copy: the button keeps "Папка…" while its
        // accessible name becomes "Папка".
        widget->setAccessibleName(QString(text).remove(u'…'));
        widget->setToolTip(tip);
    };
    name(photosButton_, tr("Фотографии…"), tr("Выбрать фотографии предмета, по одной на каждое положение лампы."));
    name(folderButton_, tr("Папка…"), tr("Взять все изображения папки в естественном порядке имён."));
    name(lightsButton_, tr("Файл освещения…"), tr("Выбрать файл направлений ламп: по строке «x y z» на фотографию."));
    name(chromeButton_, tr("Зеркальный шар…"),
         tr("Выбрать фотографии зеркального шара, по одной на каждую лампу, чтобы найти направления ламп."));
    name(chromeMaskButton_, tr("Маска шара…"), tr("Выбрать маску зеркального шара: белое на шаре."));
    name(maskButton_, tr("Маска предмета…"), tr("Выбрать маску предмета: белое на предмете."));
    name(heightsButton_, tr("Высоты…"), tr("Проинтегрировать восстановленные нормали в высоты над маской."));
    shadowCaption_->setText(tr("Тень:"));
    saturationCaption_->setText(tr("Насыщение:"));
    gammaCaption_->setText(tr("Гамма:"));
    name(shadow_, tr("Тень"), tr("Отсчёт учитывается только при яркости выше этого порога."));
    name(saturation_, tr("Насыщение"), tr("Отсчёт учитывается только при яркости ниже этого порога."));
    name(gamma_, tr("Гамма"), tr("Яркость равна (значение / максимум) в степени гамма."));
    stripCaption_->setText(tr("Фотографии"));
    normalsCaption_->setText(tr("Карта нормалей"));
    albedoCaption_->setText(tr("Альбедо"));
    residualCaption_->setText(tr("Невязка"));
    const QString pictureTip =
        tr("Указатель или стрелки рисуют на карте изофоты яркостей пикселя и его восстановленную ориентацию.");
    // The photographs of the strip carry a zero-based index in the "photo" property, so the one
    // with index 0 is named as number 1.
    for (ZoomedPicture *view : views()) {
        view->setToolTip(pictureTip);
        view->setAccessibleName(view == normals_    ? tr("Карта нормалей")
                                : view == albedo_   ? tr("Альбедо")
                                : view == residual_ ? tr("Невязка")
                                                    : tr("Фотография %1").arg(view->property("photo").toInt() + 1));
    }
    for (Label *label : {chosen_, summary_, readOut_, status_})
        label->setAccessibleName(label->objectName());
    summary_->setToolTip(tr("Сколько пикселей восстановлено и невязка подгонки."));
    readOut_->setToolTip(tr("Яркости пикселя под указателем, его невязка и использованные лампы."));
    status_->setToolTip(tr("Что взято и почему отказано."));
    chosen_->setToolTip(tr("Выбранные файлы."));
    // The caption holds finished text, so it has to be composed again from the result on show to
    // change language.
    if (shown_)
        status_->setCaption(tr("%1 фотографий %2 × %3.").arg(shown_->set.count()).arg(shown_->set.width).arg(shown_->set.height));
}

// Where the file dialogs start: beside the first photograph if some are chosen, otherwise in the
// folder used for saving.
QString PhotosWindow::folder() const
{
    if (!inputs_.photographs.isEmpty())
        return QFileInfo(inputs_.photographs.first()).absolutePath();
    return saveFolder_;
}

void PhotosWindow::choosePhotographs()
{
    const QStringList paths = fileDialogs::askOpenNames(this, tr("Фотографии предмета"), folder(), imageFilter());
    if (paths.isEmpty())
        return;
    // The choosers share one pattern: copy the inputs, change the copy and pass it to setInputs,
    // so that the controls, the list of files and the recovery follow together.
    PhotoInputs in = inputs_;
    in.photographs = naturalOrder(paths);
    setInputs(in);
}

// Takes the files directly in the folder and does not descend into subfolders. A folder without
// images leaves an empty list of photographs, and recover then asks for some.
void PhotosWindow::chooseFolder()
{
    const QString path = fileDialogs::askFolder(this, tr("Папка с фотографиями"), folder());
    if (path.isEmpty())
        return;
    QStringList paths;
    const QDir dir(path);
    for (const QFileInfo &info : dir.entryInfoList(QDir::Files, QDir::Name)) {
        if (isImage(info.filePath()))
            paths << info.filePath();
    }
    PhotoInputs in = inputs_;
    // This order replaces the plain name order of the listing.
    in.photographs = naturalOrder(paths);
    setInputs(in);
}

void PhotosWindow::chooseLights()
{
    const QString path = fileDialogs::askOpenName(this, tr("Файл освещения"), folder(), tr("Файлы освещения (*.txt)"));
    if (path.isEmpty())
        return;
    PhotoInputs in = inputs_;
    // The chrome photographs and their mask stay in the inputs but are passed over while a lights
    // file is set.
    in.lights = path;
    setInputs(in);
}

void PhotosWindow::chooseChrome()
{
    const QStringList paths = fileDialogs::askOpenNames(this, tr("Фотографии зеркального шара"), folder(), imageFilter());
    if (paths.isEmpty())
        return;
    PhotoInputs in = inputs_;
    in.chrome = naturalOrder(paths);
    // Dropped for the same reason as with the sphere's mask: with a lights file set, the chrome
    // photographs would not be read.
    in.lights.clear();
    setInputs(in);
}

void PhotosWindow::chooseMask()
{
    const QString path = fileDialogs::askOpenName(this, tr("Маска предмета"), folder(), imageFilter());
    if (path.isEmpty())
        return;
    PhotoInputs in = inputs_;
    in.mask = path;
    setInputs(in);
}

// Runs on a change of any of the three boxes and reads them all, which is right only while the
// boxes and inputs_ agree; setInputs keeps them so.
void PhotosWindow::optionsEntered()
{
    PhotoInputs in = inputs_;
    in.shadow = shadow_->value();
    in.saturation = saturation_->value();
    in.gamma = gamma_->value();
    setInputs(in);
}

void PhotosWindow::setInputs(const PhotoInputs &inputs)
{
    inputs_ = inputs;
    {
        // Without the blockers the first setValue would re-enter through optionsEntered and store
        // the old values of the boxes not yet updated. They are released at the end of the inner
        // block.
        const QSignalBlocker a(shadow_), b(saturation_), c(gamma_);
        shadow_->setValue(inputs.shadow);
        saturation_->setValue(inputs.saturation);
        gamma_->setValue(inputs.gamma);
    }
    QStringList lines;
    if (!inputs.photographs.isEmpty())
        lines << tr("Фотографий: %1").arg(inputs.photographs.size());
    // The list shows what recover will use: a lights file hides the chrome photographs, and below
    // it their mask as well.
    if (!inputs.lights.isEmpty())
        lines << tr("Освещение: %1").arg(QFileInfo(inputs.lights).fileName());
    else if (!inputs.chrome.isEmpty())
        lines << tr("Шар: %1 фотографий").arg(inputs.chrome.size());
    if (!inputs.chromeMask.isEmpty() && inputs.lights.isEmpty())
        lines << tr("Маска шара: %1").arg(QFileInfo(inputs.chromeMask).fileName());
    if (!inputs.mask.isEmpty())
        lines << tr("Маска: %1").arg(QFileInfo(inputs.mask).fileName());
    chosen_->setCaption(lines.join(u'\n'));
    // Comes last, so that a refusal or a new job concerns the inputs already stored and listed.
    recover();
}

void PhotosWindow::open(const QWidget *opener)
{
    openBeside(opener, photosButton_);
}

// Checks the inputs in order and names the first thing lacking; such a refusal changes the status
// line and leaves the pictures on show as they are.
void PhotosWindow::recover()
{
    // The job captures this copy, so later edits of inputs_ do not reach a recovery already under
    // way.
    const PhotoInputs in = inputs_;
    if (in.photographs.isEmpty()) {
        status_->setCaption(tr("Выберите фотографии."));
        return;
    }
    // Either a lights file or both the chrome photographs and the sphere's mask are needed; one of
    // the latter two alone is not enough.
    if (in.lights.isEmpty() && (in.chrome.isEmpty() || in.chromeMask.isEmpty())) {
        status_->setCaption(tr("Выберите файл освещения или фотографии зеркального шара и его маску."));
        return;
    }
    // A reading counts only strictly between the thresholds, so equal ones, say 0.5 and 0.5, would
    // admit no reading at all.
    if (!(in.shadow < in.saturation)) {
        status_->setCaption(tr("Порог тени должен быть ниже порога насыщения."));
        return;
    }
    // Read here and captured by value, so the job does not touch the session. The map may change
    // meanwhile, and present compares again for that reason.
    const MapGeometry geometry = geometryOf(session_);
    pipeline_->start<Drawn>(
        [in, geometry](const rt::CancelToken &cancel) {
            Drawn drawn;
            auto result = std::make_shared<PhotoResult>();
            result->inputs = in;
            try {
                std::vector<photos::Photo> photographs;
                for (const QString &path : in.photographs) {
                    photographs.push_back(photos::ReadPhoto(path, in.gamma));
                    // Checking after each photograph lets a cancelled job stop between files
                    // instead of reading the whole series.
                    cancel.check();
                }
                result->set = photos::PhotoSetOf(std::move(photographs));
                // With a lights file the directions are read; otherwise they are found from the
                // chrome photographs, which go through the same gamma as the object's.
                if (!in.lights.isEmpty()) {
                    result->lights = photos::ReadLights(in.lights, result->set.count(), false);
                } else {
                    // The number of chrome photographs is checked before the first of them is
                    // read.
                    photos::CheckChromeCount(int(in.chrome.size()), result->set.count());
                    std::vector<photos::Photo> chrome;
                    for (const QString &path : in.chrome) {
                        chrome.push_back(photos::ReadPhoto(path, in.gamma));
                        cancel.check();
                    }
                    const photos::Mask sphere = photos::MaskOfImage(photos::ReadImageFile(in.chromeMask),
                                                                    QFileInfo(in.chromeMask).fileName());
                    result->lights = photos::Calibrate(chrome, sphere, result->set.count(), in.shadow).lights;
                }
                // With no mask file the mask is made from the photographs themselves and the
                // shadow threshold; a mask file is read against the size of the photographs.
                result->mask = in.mask.isEmpty()
                                   ? photos::BrightMask(result->set, in.shadow)
                                   : photos::ReadMask(in.mask, result->set.width, result->set.height);
                cancel.check();
                photos::StereoOptions options;
                options.shadow = in.shadow;
                options.saturation = in.saturation;
                photos::Recover(result->set, result->lights, result->mask, options, result->recovery);
                cancel.check();
            } catch (const photos::PhotoError &error) {
                // An input error becomes a result in its own right: drawn.result is still null
                // here, which present takes as a refusal. Other exceptions pass on to the
                // pipeline.
                drawn.status = error.message();
                return drawn;
            }
            // The pictures are built inside the job, so present has only finished images to hand
            // to the views.
            for (const photos::Photo &photo : result->set.photos)
                drawn.strip.push_back(brightnessImage(photo));
            drawn.pictures[0] = photos::NormalMapImage(result->recovery, 8);
            drawn.pictures[1] = photos::AlbedoImage(result->recovery, 8);
            drawn.pictures[2] = photos::ResidualImage(result->recovery, 8).image;
            drawn.summary = photos::SummaryLine(result->recovery.summary);
            if (geometry.width > 0)
                drawn.levels = std::make_shared<const Levels>(result->lights, geometry);
            // Moved last, because the lines above still read the recovery and the lights through
            // result.
            drawn.result = std::move(result);
            return drawn;
        },
        [this](Drawn &drawn) { present(drawn); });
}

// Puts a finished job on show. The steps are ordered: the old pointer output is cleared first, and
// shown_ is set before the strip is rebuilt, since that runs retranslate, which reads it.
void PhotosWindow::present(Drawn &drawn)
{
    if (!drawn.result) {
        // A refusal says why; what was on show stays.
        status_->setCaption(drawn.status);
        return;
    }
    pointerGone();
    shown_ = std::move(drawn.result);
    levels_ = std::move(drawn.levels);
    // Forgets the photograph last followed, so that pointing at the same place in the strip under
    // the new result sends its light again.
    followed_ = -1;
    // Leaves exactly this many views, which the indexing of strip_ below relies on.
    rebuildStrip(int(drawn.strip.size()));
    for (std::size_t k = 0; k < drawn.strip.size(); ++k)
        strip_[k]->setImage(drawn.strip[k]);
    normals_->setImage(drawn.pictures[0]);
    albedo_->setImage(drawn.pictures[1]);
    residual_->setImage(drawn.pictures[2]);
    summary_->setCaption(drawn.summary);
    heightsButton_->setEnabled(shown_->recovery.summary.recovered > 0);
    status_->setCaption(tr("%1 фотографий %2 × %3.").arg(shown_->set.count()).arg(shown_->set.width).arg(shown_->set.height));
    // The job may have started without a map or with one of another size or scale. If there is
    // still no map, prepareLevels returns at once.
    if (levels_ == nullptr || levels_->geometry != geometryOf(session_))
        prepareLevels();
}

// The map's brightness under each light is made once per map geometry, on a
// thread of its own so that the GUI thread never waits for it.
void PhotosWindow::prepareLevels()
{
    const MapGeometry geometry = geometryOf(session_);
    if (!shown_ || geometry.width <= 0)
        return;
    // A pipeline apart from the recovery's, made on first use and found again by its object name.
    auto *levelsPipeline = findChild<Pipeline *>(QStringLiteral("levels"));
    if (!levelsPipeline) {
        levelsPipeline = new Pipeline(this);
        levelsPipeline->setObjectName(QStringLiteral("levels"));
    }
    const std::vector<photos::Light> lights = shown_->lights;
    // Captured to identify the result the levels belong to. Holding the pointer also keeps that
    // object alive, so a newer result cannot reuse its address and pass the comparison by chance.
    const std::shared_ptr<const PhotoResult> forResult = shown_;
    levelsPipeline->start<std::shared_ptr<const Levels>>(
        [lights, geometry](const rt::CancelToken &) { return std::make_shared<const Levels>(lights, geometry); },
        [this, forResult](std::shared_ptr<const Levels> &levels) {
            // If another result came on show meanwhile, these levels belong to other lights and
            // are dropped.
            if (forResult == shown_)
                levels_ = levels;
        });
}

// With an unchanged count the views are kept, as their names and indices still hold, and present
// simply replaces their images.
void PhotosWindow::rebuildStrip(int count)
{
    if (int(strip_.size()) == count)
        return;
    // Deletion waits for the event loop, in case a view is still handling an event; strip_ is
    // cleared at once so that nothing here reaches the old views.
    for (ZoomedPicture *view : strip_)
        view->deleteLater();
    strip_.clear();
    for (int k = 0; k < count; ++k) {
        auto *view = new ZoomedPicture(stripBox_, QRect(0, 0, StripSide, StripSide));
        view->setObjectName(QStringLiteral("Photo%1").arg(k + 1));
        // The mark by which pointerOver tells a photograph from the normals, albedo and residual
        // pictures, which lack the property.
        view->setProperty("photo", k);
        view->setPreferredSide(StripSide);
        view->setMinimumSize(StripSide, StripSide);
        view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        view->setFocusPolicy(Qt::StrongFocus);
        // Inserted at index k, and so ahead of the trailing stretch and of any old views still
        // awaiting deletion.
        stripLayout_->insertWidget(k, view);
        connect(view, &ZoomedPicture::pointerMoved, this, [this, view](int c, int r) { pointerOver(view, c, r); });
        connect(view, &ZoomedPicture::pointerLeft, this, &PhotosWindow::pointerGone);
        attachMenu(view, QStringLiteral("photo%1").arg(k + 1), false);
        strip_.push_back(view);
    }
    retranslate();
}

// The photographs come first, in order, then the three result pictures.
std::vector<ZoomedPicture *> PhotosWindow::views() const
{
    std::vector<ZoomedPicture *> all = strip_;
    all.insert(all.end(), {normals_, albedo_, residual_});
    return all;
}

// The closures look up the image and the result when they are called, so one attachment serves all
// later recoveries. The values flag adds the recovery's table of values, which the single
// photographs do not offer.
void PhotosWindow::attachMenu(ZoomedPicture *view, const QString &stem, bool values)
{
    PictureSource source;
    source.image = [view](int zoom) {
        const QImage &image = view->image();
        // In whole blocks, transparent where the picture is.
        return zoom == 1 || image.isNull() ? image : image.scaled(image.size() * zoom, Qt::IgnoreAspectRatio,
                                                                  Qt::FastTransformation);
    };
    source.stem = [this, stem] {
        // The first photograph names the object: with "cup01.png" shown and the stem "normals",
        // the name ends in "cup01-normals". Before a result a fixed word takes its place.
        const QString object = shown_ && !shown_->set.photos.empty()
                                   ? QFileInfo(shown_->set.photos.front().name).completeBaseName()
                                   : QStringLiteral("photos");
        return QStringLiteral("velinora-photos-") + object + u'-' + stem;
    };
    if (values)
        source.values = [this] { return shown_ ? photos::ValuesCsv(shown_->recovery) : QByteArray(); };
    attachPictureMenu(view, saveFolder_, std::move(source));
}

// Serves the strip and the three result pictures alike, since they share one pixel grid. It emits
// the light of a newly entered photograph, then the pixel's figures, its orientation and its
// isophotes.
void PhotosWindow::pointerOver(ZoomedPicture *view, int column, int row)
{
    if (!shown_)
        return;
    const PhotoResult &shown = *shown_;
    const photos::PhotoRecovery &rec = shown.recovery;
    // The arrays below are indexed without checks, so positions outside the recovered grid stop
    // here.
    if (column < 0 || row < 0 || column >= rec.columns || row >= rec.rows)
        return;
    const int photo = view->property("photo").isValid() ? view->property("photo").toInt() : -1;
    // The light is sent once on entering a photograph and not for each pixel crossed. Coming back
    // to the same one sends nothing until another has been visited or a new result shown.
    if (photo >= 0 && photo != followed_ && photo < int(shown.lights.size())) {
        followed_ = photo;
        // Dividing by the third component turns the direction into slopes: (0.3, 0, 0.6) gives 0.5
        // and 0, which are then sent as degrees.
        const auto &d = shown.lights[std::size_t(photo)].direction;
        emit sourceWanted(float(reflectance::DegreesOfSlope(d[0] / d[2])),
                          float(reflectance::DegreesOfSlope(d[1] / d[2])));
    }
    const std::size_t i = rec.at(column, row);
    const photos::PixelStatus status = rec.status[i];
    QStringList parts;
    QStringList brightness;
    std::vector<int> used;
    for (int k = 0; k < shown.set.count(); ++k) {
        const double v = shown.set.photos[std::size_t(k)].brightness[i];
        brightness << share(v);
        // Both sides are narrowed to float so that a reading equal to the threshold stays out. The
        // float nearest 0.1 is slightly above the double 0.1, and compared as doubles it would
        // wrongly count as brighter.
        if (float(v) > float(shown.inputs.shadow) && float(v) < float(shown.inputs.saturation))
            used.push_back(k);
    }
    parts << tr("(%1, %2)").arg(column).arg(row) << tr("яркости %1").arg(brightness.join(u' '));
    // Outside the mask there is no orientation or isophote, so those of the previous pixel are
    // withdrawn before returning.
    if (status == photos::PixelStatus::Outside) {
        parts << tr("вне маски");
        readOut_->setCaption(parts.join(QStringLiteral("; ")));
        emit overlayWanted(QImage());
        emit orientationLeft();
        return;
    }
    QStringList names;
    // Lamps are numbered from 1 for the reader, while used keeps the zero-based indices needed
    // further down.
    for (int k : used)
        names << QString::number(k + 1);
    if (status == photos::PixelStatus::Recovered) {
        parts << tr("невязка %1").arg(share(rec.residual[i]))
              << tr("лампы %1 из %2: %3").arg(used.size()).arg(shown.set.count()).arg(names.join(u' '));
        const auto &n = rec.normal[i];
        // A normal that is edge-on or turned away has no usable slope. Otherwise (0, 0.6, 0.8)
        // gives the pair (0, -0.75); heights uses the same signs, and the two must stay alike.
        if (n[2] > 0)
            emit orientationPointed(n[0] / n[2], -n[1] / n[2]);
        else
            emit orientationLeft();
    } else {
        parts << tr("мало ламп: %1 из %2").arg(used.size()).arg(shown.set.count());
        emit orientationLeft();
    }
    readOut_->setCaption(parts.join(QStringLiteral("; ")));
    // Under the matte model a pixel of albedo ρ lit by light k shows ρ·i_k·cos i:
    // its isophote on the map is cos i = brightness / (ρ·i_k).
    if (!levels_)
        return;
    std::vector<std::pair<int, double>> levels;
    // Without a positive recovered albedo 1.0 stands in, which also keeps the division below away
    // from zero.
    const double albedo = status == photos::PixelStatus::Recovered && rec.albedo[i] > 0 ? rec.albedo[i] : 1.0;
    for (int k : used) {
        const double intensity = shown.lights[std::size_t(k)].intensity;
        // A brightness of 0.3 at albedo 0.6 and intensity 1 gives the level 0.5.
        levels.emplace_back(k, shown.set.photos[std::size_t(k)].brightness[i] / (albedo * intensity));
    }
    // If no lamp was usable, the list is empty and the overlay is wholly transparent, which clears
    // the lines of the previous pixel.
    emit overlayWanted(levels_->overlay(levels));
}

// Withdraws the read-out, the overlay and the orientation together. It leaves followed_ alone, so
// merely returning to the same photograph does not send its light again.
void PhotosWindow::pointerGone()
{
    readOut_->setCaption(QString());
    emit overlayWanted(QImage());
    emit orientationLeft();
}

// Packs the recovered slopes as a height field for integration. With nothing recovered it returns
// no value, and past that test the photographs and lights are taken to be non-empty, as front()
// requires.
std::optional<PhotoHeights> PhotosWindow::heights() const
{
    if (!shown_ || shown_->recovery.summary.recovered == 0)
        return std::nullopt;
    const PhotoResult &shown = *shown_;
    PhotoHeights h;
    h.slopes = photos::GradientsOf(shown.recovery, shown.mask);
    surface::HeightField &f = h.field;
    f.columns = shown.set.width;
    f.rows = shown.set.height;
    f.pitch = h.slopes.pitch;
    // The heights stay at zero here; the slopes are what this method supplies.
    f.z.assign(shown.set.size(), 0.0);
    f.p.assign(shown.set.size(), 0.0f);
    f.q.assign(shown.set.size(), 0.0f);
    f.inside = shown.mask.inside;
    for (std::size_t i = 0; i < shown.set.size(); ++i) {
        // Pixels that were not recovered, or whose normal does not face forward, keep slope zero
        // even where the mask counts them as inside.
        if (shown.recovery.status[i] == photos::PixelStatus::Recovered && shown.recovery.normal[i][2] > 0) {
            const auto &n = shown.recovery.normal[i];
            f.p[i] = n[0] / n[2];
            f.q[i] = -n[1] / n[2];
        }
    }
    f.caption = shown.set.photos.front().name;
    f.stamp = surface::NewStamp();
    // One lighting is passed on, that of the first light.
    h.light = photos::LightingOf(shown.lights.front());
    h.stem = QStringLiteral("velinora-photos-") + QFileInfo(shown.set.photos.front().name).completeBaseName() +
             QStringLiteral("-heights");
    return h;
}

// The overlay and orientation belong to the map outside this window, so they are withdrawn when
// the window is hidden and not left standing there.
void PhotosWindow::hideEvent(QHideEvent *event)
{
    pointerGone();
    LabWindow::hideEvent(event);
}

void PhotosWindow::dragEnterEvent(QDragEnterEvent *event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    // One usable file is enough to accept the drag, since dropEvent skips the others. Without
    // acceptance here Qt would not deliver the drop.
    const bool any = std::any_of(urls.begin(), urls.end(), [](const QUrl &url) {
        return url.isLocalFile() && (isImage(url.toLocalFile()) || url.toLocalFile().endsWith(u".txt"_qs, Qt::CaseInsensitive));
    });
    if (any)
        event->acceptProposedAction();
}

// Dropped images are the photographs, a dropped .txt the lights file.
void PhotosWindow::dropEvent(QDropEvent *event)
{
    QStringList images;
    QString lights;
    for (const QUrl &url : event->mimeData()->urls()) {
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        if (isImage(path))
            images << path;
        else if (path.endsWith(u".txt"_qs, Qt::CaseInsensitive))
            lights = path;
    }
    // Nothing usable was dropped, so the inputs stay as they are and no recovery starts.
    if (images.isEmpty() && lights.isEmpty())
        return;
    PhotoInputs in = inputs_;
    // The dropped images replace the earlier photographs and are not added to them. If several
    // .txt files are dropped, the last one counts.
    if (!images.isEmpty())
        in.photographs = naturalOrder(images);
    if (!lights.isEmpty())
        in.lights = lights;
    // Images and lights dropped together go in as one change, so a single recovery starts with
    // both instead of one pairing new photographs with old lights.
    setInputs(in);
    event->acceptProposedAction();
}
