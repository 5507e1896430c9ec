// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/recoverywindow.h"

#include "app/pipeline.h"
#include "app/workstatus.h"
#include "probe/probe.h"
#include "reflectance/fieldvalues.h"
#include "reflectance/inputranges.h"
#include "runtime/runtime.h"
#include "figures/description.h"
#include "figures/mapfigure.h"
#include "ui/controls.h"
#include "ui/picturemenu.h"
#include "ui/zoomedpicture.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QPainter>
#include <QScreen>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>
#include <tuple>
#include <utility>

using namespace reflectance;

namespace {

// Images the surface on show under several light sources, recovers its normals from those
// brightnesses and shows both beside the true normals and the angular error. An edit in the fields
// becomes a choice handed to the session, and the session's change signals refill the fields and
// start a run. recover() captures what the run needs on the GUI thread and leaves the arithmetic
// and the scaling of the pictures to the pipeline's thread; present() then puts the outcome into
// the widgets and hands it to the session. Pointer moves read that kept outcome to draw isophotes
// over the map.
constexpr int Margin = 12;
constexpr int ViewSide = 200;
constexpr int PanelWidth = 190;

// A brightness as grey, none where the source does not light the pixel.
constexpr Colour NoBrightness = Colour::rgb(0, 0, 96);

QString degreesText(double degrees) { return rt::formatNumber(degrees, 'f', 4) + u'°'; }

QString shareText(double value) { return rt::formatNumber(value, 'f', 4); }

// Paints source k's brightnesses, where k must be below the number of sources imaged. A new QImage
// has undefined pixels, so each branch has to write one. The outside test comes before the lit
// test, so a pixel off the surface gets the outside colour whatever its lit flag says.
QImage brightnessImage(const recovery::StereoImages &images, int k)
{
    QImage image(images.columns, images.rows, QImage::Format_RGB32);
    for (int r = 0; r < images.rows; ++r) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(r));
        for (int c = 0; c < images.columns; ++c) {
            const std::size_t i = images.at(c, r);
            if (!images.inside[i])
                line[c] = recovery::OutsideColour.argb();
            else if (!images.lit[std::size_t(k)][i])
                line[c] = NoBrightness.argb();
            else {
                // Clamping comes before scaling so that a value beyond the range, as noise can
                // give, does not overflow its byte: 0.5 gives lround(127.5) = 128, and 1.2 gives
                // 255.
                const int grey = int(std::lround(std::clamp(images.phi[std::size_t(k)][i], 0.0, 1.0) * 255));
                line[c] = qRgb(grey, grey, grey);
            }
        }
    }
    return image;
}

// The error scale from 0° on the left to its top on the right.
QPixmap errorLegend(int width, int height)
{
    QImage bar(width, height, QImage::Format_RGB32);
    for (int x = 0; x < width; ++x) {
        // Dividing by width − 1 puts the top of the scale in the last column: in a bar 200 wide, x
        // = 0 gives 0 and x = 199 gives ErrorScaleTop. The width must be at least 2, or the
        // divisor is zero.
        const QRgb colour = recovery::ErrorColourOf(recovery::ErrorScaleTop * x / (width - 1)).argb();
        for (int y = 0; y < height; ++y)
            bar.setPixel(x, y, colour);
    }
    return QPixmap::fromImage(bar);
}

// The pictures of K sources in rows of up to six: one row up to four, then two.
int brightnessColumns(int count) { return count <= 4 ? count : (count + 1) / 2; }

// Where the sources a window adds are taken from, in this order: spread
// about the line of sight, each side in turn, none of them a source at start.
constexpr std::array<recovery::SourceAngles, recovery::MostSources> MoreSources{{{0, 40},
                                                                                 {40, -15},
                                                                                 {-40, -15},
                                                                                 {50, 25},
                                                                                 {-50, 25},
                                                                                 {20, -50},
                                                                                 {-20, -50},
                                                                                 {0, 60},
                                                                                 {60, 0},
                                                                                 {-60, 0},
                                                                                 {25, 45},
                                                                                 {-25, 45}}};

} // namespace

// Takes the first entry of MoreSources that equals no source in the list, so an entry freed by a
// removal is offered again before later ones. With (0, 40) and (40, -15) in use the answer is
// (-40, -15); once (0, 40) is removed, it is (0, 40) again. Angles typed by the user count as
// taken too when they equal an entry.
recovery::SourceAngles NextSource(const recovery::SourceList &sources)
{
    // A window adds to at most MostSources − 1 sources: one place is always free.
    for (const recovery::SourceAngles &candidate : MoreSources) {
        if (std::find(sources.begin(), sources.end(), candidate) == sources.end())
            return candidate;
    }
    return MoreSources.back();
}

// Builds the text in sections: the pixel counts come first, the errors follow when at least one
// pixel was recovered, and the mean albedo is added for ModelMatte alone. The words are looked up
// at the time of the call, so a caller that must follow a change of language calls it again and
// does not keep the string.
QString RecoveryFigures(const recovery::Recovery &recovery, Model model)
{
    const recovery::Summary &s = recovery.summary;
    QString text = QCoreApplication::translate("RecoveryWindow", "Восстановлено %1 из %2 пикселей; не восстановлено: не освещено %3, неоднозначно %4, нет подгонки %5.")
                       .arg(s.recovered)
                       .arg(s.domain)
                       .arg(s.unlit)
                       .arg(s.ambiguous)
                       .arg(s.noFit);
    if (s.recovered == 0)
        return text;
    text += QCoreApplication::translate("RecoveryWindow", "\nУгловая ошибка: средняя %1, медиана %2, 95-й процентиль %3, наибольшая %4.")
                .arg(degreesText(s.mean), degreesText(s.median), degreesText(s.p95), degreesText(s.max));
    if (model == ModelMatte) {
        double sum = 0;
        std::size_t count = 0;
        for (std::size_t i = 0; i < recovery.status.size(); ++i) {
            // Unrecovered pixels and those with an albedo of zero or less stay out of both the sum
            // and the count: recovered albedos 0.6, 0.8 and 0 give 0.7. With nothing counted the
            // line is left out, which also avoids dividing by zero.
            if (recovery.status[i] == recovery::PixelStatus::Recovered && recovery.albedo[i] > 0) {
                sum += recovery.albedo[i];
                ++count;
            }
        }
        if (count)
            text += QCoreApplication::translate("RecoveryWindow", "\nАльбедо: среднее %1.").arg(shareText(sum / double(count)));
    }
    return text;
}

// Carries one run from the worker to present(). The pictures are QImage, which may be made off the
// GUI thread, as QPixmap in general may not. After a runtime error the status holds the message
// and shape.result stays null, which is how present() tells a failed run from a whole one.
struct RecoveryWindow::Drawn {
    RecoveredShape shape;
    figures::MapFigure map;
    // Each picture in the order of views(), and as its box shows it.
    std::vector<QImage> pictures, renditions;
    Phrase figures, status;
};

// The pipeline is made in the initialiser list because buildControls() hands it to the work status
// line. As the window's child it is destroyed with it.
RecoveryWindow::RecoveryWindow(QWidget *parent, Session &session, QString &saveFolder)
    : LabWindow(parent, QStringLiteral("recovery")), session_(session), saveFolder_(saveFolder),
      pipeline_(new Pipeline(this))
{
    setFont(fonts::regular());
    buildControls();
    keepTranslated([this] { setWindowTitle(tr("Восстановление формы — Велинора")); });
    for (auto signal : {&Session::mapChanged, &Session::surfaceChanged, &Session::recoveryChoiceChanged}) {
        connect(&session_, signal, this, [this] {
            // A hidden window ignores changes and starts no work for them; open() reads the choice
            // and recovers again, so nothing missed here is lost.
            if (!isVisible())
                return;
            // The rows are brought up to date before the run starts, because recover() takes the
            // sizes of the picture boxes from views(), which counts the sources last shown.
            showChoice();
            recover();
        });
    }
}

// Returns a reference, so an empty static field stands in while there is no recovery. Otherwise
// the reference leads into shown_, which present() replaces: use it at once and do not keep it.
const surface::HeightField &RecoveryWindow::field() const
{
    static const surface::HeightField none;
    return shown_ && shown_->field ? *shown_->field : none;
}

// Makes the widgets once; later changes in the number of sources show, hide and move them. The
// brightness grid and its pictures must exist before buildSources() is called, since that ends by
// placing them through placeBrightness().
void RecoveryWindow::buildControls()
{
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(Margin, Margin, Margin, Margin);
    grid->setHorizontalSpacing(Margin);
    grid->setVerticalSpacing(2);
    // A picture and its caption, placed by the caller.
    const auto picture = [&](const QString &name, Phrase text) {
        auto *label = new Label(this, QRect(0, 0, ViewSide, 17), QString());
        showPhrase(label, std::move(text));
        label->setMinimumHeight(17);
        auto *view = new ZoomedPicture(this, QRect(0, 0, ViewSide, ViewSide));
        view->setObjectName(name);
        view->setPreferredSide(ViewSide);
        keepTranslated([view] {
            view->setToolTip(tr("Указатель или стрелки рисуют на карте изофоты яркостей пикселя и его истинную ориентацию."));
        });
        view->setMinimumSize(128, 128);
        return std::pair{label, view};
    };
    // The normals and the error in rows 1 and 2, a column each.
    const auto placed = [&](std::pair<Label *, ZoomedPicture *> made, int column) {
        grid->addWidget(made.first, 1, column);
        grid->addWidget(made.second, 2, column);
        grid->setColumnStretch(column, 1);
        return made.second;
    };
    // The brightnesses in a grid of their own above the other pictures, laid
    // out anew for each count of sources (placeBrightness).
    brightnessGrid_ = new QGridLayout;
    brightnessGrid_->setHorizontalSpacing(Margin);
    brightnessGrid_->setVerticalSpacing(2);
    grid->addLayout(brightnessGrid_, 0, 0, 1, 3);
    // Pictures are made for the greatest number of sources at once, so index k names the same
    // widget for the life of the window, and its connections and menu are set up a single time.
    for (int k = 0; k < recovery::MostSources; ++k)
        std::tie(brightnessCaptions_[std::size_t(k)], brightness_[std::size_t(k)]) =
            picture(QStringLiteral("Brightness%1").arg(k + 1), [k] { return tr("Яркость ф, источник %1").arg(k + 1); });
    recovered_ = placed(picture(QStringLiteral("Recovered"), [] { return tr("Восстановленные нормали"); }), 0);
    truth_ = placed(picture(QStringLiteral("True"), [] { return tr("Истинные нормали"); }), 1);
    error_ = placed(picture(QStringLiteral("Error"), [] { return tr("Угловая ошибка"); }), 2);
    grid->setRowStretch(0, 1);
    grid->setRowStretch(2, 1);
    auto *legendBox = new QWidget(this);
    auto *legendGrid = new QGridLayout(legendBox);
    legendGrid->setContentsMargins(0, 0, 0, 0);
    legendGrid->setSpacing(0);
    auto *legend = new QLabel(legendBox);
    legend->setPixmap(errorLegend(ViewSide, 8));
    legend->setScaledContents(true);
    // A bar as wide as the error picture above it, of its own thickness.
    legend->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    legend->setMinimumWidth(100);
    legendGrid->addWidget(legend, 0, 0, 1, 2);
    legendGrid->addWidget(new Label(legendBox, QRect(0, 0, 40, 17), QStringLiteral("0°")), 1, 0);
    auto *legendTop = new Label(legendBox, QRect(0, 0, 100, 17), QString(), Qt::AlignRight);
    showPhrase(legendTop, [] { return tr("5° и более"); });
    legendGrid->addWidget(legendTop, 1, 1);
    grid->addWidget(legendBox, 3, 2);
    std::vector<std::pair<ZoomedPicture *, QString>> stems;
    for (int k = 0; k < recovery::MostSources; ++k)
        stems.emplace_back(brightness_[std::size_t(k)], QStringLiteral("brightness%1").arg(k + 1));
    stems.emplace_back(recovered_, QStringLiteral("recovered"));
    stems.emplace_back(truth_, QStringLiteral("true"));
    stems.emplace_back(error_, QStringLiteral("error"));
    for (const auto &[view, stem] : stems) {
        view->setFocusPolicy(Qt::StrongFocus);
        connect(view, &ZoomedPicture::pointerMoved, this, &RecoveryWindow::pointerOver);
        connect(view, &ZoomedPicture::pointerLeft, this, &RecoveryWindow::pointerGone);
        PictureSource source;
        // The image is read from the view when the menu asks for it, not when the menu is
        // attached, so what goes out is the picture shown at that moment. At zoom 1 it goes out as
        // it is, and a null image is passed on without enlarging.
        source.image = [view](int zoom) {
            const QImage &image = view->image();
            return zoom == 1 || image.isNull() ? image : figures::Enlarged(image, zoom);
        };
        if (view == recovered_)
            source.description = [this](int) {
                return figures::RecoveryDescription(session_.surface().options, inputs_);
            };
        source.stem = [this, stem = stem] {
            return session_.surfaceStem() + u'-' + stem;
        };
        // Whichever picture the menu belongs to, the values are the same table of the whole
        // recovery. Without one the array is empty.
        source.values = [this] {
            return images() && result() ? recovery::RecoveryValuesCsv(*images(), *result()) : QByteArray();
        };
        attachPictureMenu(view, saveFolder_, std::move(source));
    }

    figures_ = new Label(this, QRect(0, 0, 3 * ViewSide, 3 * 17), QString());
    figures_->setObjectName(QStringLiteral("Figures"));
    figures_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    figures_->setMinimumHeight(3 * 17);
    grid->addWidget(figures_, 4, 0, 1, 4);
    readOut_ = new Label(this, QRect(0, 0, 3 * ViewSide, 17), QString());
    readOut_->setObjectName(QStringLiteral("readOut"));
    readOut_->setMinimumHeight(17);
    grid->addWidget(readOut_, 5, 0, 1, 4);
    status_ = new Label(this, QRect(0, 0, 3 * ViewSide, 17), QString());
    status_->setObjectName(QStringLiteral("status"));
    status_->setMinimumHeight(17);
    grid->addWidget(status_, 6, 0, 1, 4);
    work_ = new WorkStatus(this);
    work_->watch(pipeline_);
    grid->addWidget(work_, 7, 0, 1, 4);

    auto *panel = new QGridLayout;
    panel->setVerticalSpacing(2);
    // The panel takes column 3 beside the pictures and the legend, rows 0 to 3. The text rows 4 to
    // 7 below span four columns and so run under the panel as well.
    grid->addLayout(panel, 0, 3, 4, 1);
    int row = 0;
    auto *sources = new QGridLayout;
    sources->setVerticalSpacing(4);
    sources->setHorizontalSpacing(4);
    panel->addLayout(sources, row++, 0, 1, 3);
    buildSources(sources);
    panel->setRowMinimumHeight(row++, 12);
    auto *noiseCaption = new Label(this, QRect(0, 0, PanelWidth, 17), QString());
    showPhrase(noiseCaption, [] { return tr("Шум, σ:"); });
    panel->addWidget(noiseCaption, row, 0);
    noise_ = new TextField(this, QRect(0, 0, 70, 21), QStringLiteral("0"), Qt::AlignLeft);
    noise_->setObjectName(QStringLiteral("Noise"));
    noise_->setMinimumSize(70, 21);
    noise_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    keepTranslated([this] { noise_->setToolTip(tr("σ гауссова шума, добавляемого к каждой яркости, от 0 до 1.")); });
    panel->addWidget(noise_, row++, 2);
    connect(noise_, &QLineEdit::editingFinished, this, &RecoveryWindow::choiceEntered);
    auto *seedCaption = new Label(this, QRect(0, 0, PanelWidth, 17), QString());
    showPhrase(seedCaption, [] { return tr("Зерно шума:"); });
    panel->addWidget(seedCaption, row, 0);
    seed_ = new QSpinBox(this);
    seed_->setObjectName(QStringLiteral("Seed"));
    seed_->setRange(int(inputranges::MinSeed), int(inputranges::MaxSeed));
    // Set before valueChanged is connected, so the starting value does not count as an entry by
    // the user.
    seed_->setValue(1);
    // Without keyboard tracking valueChanged waits until the typing is finished; with it, entering
    // 123 would start a run for 1, for 12 and for 123.
    seed_->setKeyboardTracking(false);
    keepTranslated([this] { seed_->setToolTip(tr("Зерно генератора шума: то же зерно даёт тот же шум.")); });
    panel->addWidget(seed_, row++, 2);
    connect(seed_, &QSpinBox::valueChanged, this, &RecoveryWindow::choiceEntered);
    quantize_ = new QCheckBox(this);
    quantize_->setObjectName(QStringLiteral("Quantize"));
    keepTranslated([this] {
        quantize_->setText(tr("8 бит"));
        quantize_->setToolTip(tr("Округлять яркости до 256 уровней, как 8-битная камера."));
    });
    panel->addWidget(quantize_, row++, 0, 1, 3);
    connect(quantize_, &QCheckBox::toggled, this, &RecoveryWindow::choiceEntered);
    panel->setRowMinimumHeight(row++, 12);
    heights_ = new CommandButton(this, QRect(0, 0, 120, 25), QString());
    heights_->setObjectName(QStringLiteral("Heights"));
    heights_->setMinimumSize(120, 25);
    keepTranslated([this] {
        heights_->setText(tr("Высоты…"));
        heights_->setToolTip(tr("Проинтегрировать восстановленные наклоны в высоты."));
    });
    // There are no normals to integrate yet; present() enables the button after a whole run and
    // disables it after a failed one.
    heights_->setEnabled(false);
    panel->addWidget(heights_, row++, 0, 1, 3, Qt::AlignLeft);
    panel->setRowStretch(row, 1);
    connect(heights_, &QPushButton::clicked, this, &RecoveryWindow::heightsWanted);
}

// A row per source, its number, its two angles and a button that takes it
// away; every row is made once and shown while its source is.
void RecoveryWindow::buildSources(QGridLayout *sources)
{
    auto *caption = new Label(this, QRect(0, 0, PanelWidth, 17), QString());
    showPhrase(caption, [] { return tr("Источники (a° ; b°):"); });
    sources->addWidget(caption, 0, 0, 1, 5);
    for (int k = 0; k < recovery::MostSources; ++k) {
        const int row = k + 1;
        // The first FewestSources rows start from StartSources and the later ones from the head of
        // MoreSources, so the row with k = FewestSources starts at (0, 40). These texts are
        // placeholders until showChoice() writes the session's angles.
        const recovery::SourceAngles start = k < recovery::FewestSources ? recovery::StartSources[std::size_t(k)]
                                                                          : MoreSources[std::size_t(k - recovery::FewestSources)];
        SourceFields &fields = sources_[std::size_t(k)];
        fields.number = new Label(this, QRect(0, 0, 20, 17), QString::number(k + 1), Qt::AlignRight);
        fields.a = new TextField(this, QRect(0, 0, 60, 21), rt::floatToText(start.a), Qt::AlignLeft);
        fields.separator = new Label(this, QRect(0, 0, 10, 17), QStringLiteral(";"));
        fields.b = new TextField(this, QRect(0, 0, 60, 21), rt::floatToText(start.b), Qt::AlignLeft);
        fields.a->setObjectName(QStringLiteral("Source%1A").arg(k + 1));
        fields.b->setObjectName(QStringLiteral("Source%1B").arg(k + 1));
        for (TextField *field : {fields.a, fields.b}) {
            field->setMinimumWidth(60);
            field->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        }
        fields.remove = new CommandButton(this, QRect(0, 0, 24, 21), QStringLiteral("−"));
        fields.remove->setObjectName(QStringLiteral("RemoveSource%1").arg(k + 1));
        // As wide as its sign needs, which grows with the font, not a push button's usual width.
        fields.remove->setMinimumSize(24, 21);
        fields.remove->setMaximumWidth(std::max(24, fields.remove->fontMetrics().horizontalAdvance(QStringLiteral("−")) + 16));
        fields.remove->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
        // The capture copies the row's pointers and its index, because the function is called
        // again at each change of language, long after this loop has ended.
        keepTranslated([fields, k] {
            fields.a->setToolTip(tr("Угол a источника в градусах, строго между -90 и 90."));
            fields.b->setToolTip(tr("Угол b источника в градусах, строго между -90 и 90."));
            fields.remove->setToolTip(tr("Убрать источник %1 (источников нужно не меньше %2).")
                                          .arg(k + 1)
                                          .arg(recovery::FewestSources));
        });
        sources->addWidget(fields.number, row, 0, Qt::AlignVCenter);
        sources->addWidget(fields.a, row, 1);
        sources->addWidget(fields.separator, row, 2, Qt::AlignVCenter);
        sources->addWidget(fields.b, row, 3);
        sources->addWidget(fields.remove, row, 4);
        for (TextField *field : {fields.a, fields.b})
            connect(field, &QLineEdit::editingFinished, this, &RecoveryWindow::choiceEntered);
        connect(fields.remove, &QPushButton::clicked, this, [this, k] { removeSource(k); });
    }
    addSource_ = new CommandButton(this, QRect(0, 0, 150, 25), QString());
    addSource_->setObjectName(QStringLiteral("AddSource"));
    addSource_->setMinimumSize(150, 25);
    keepTranslated([this] {
        addSource_->setText(tr("Добавить источник"));
        addSource_->setToolTip(tr("Добавить ещё один источник (всего не больше %1).").arg(recovery::MostSources));
    });
    sources->addWidget(addSource_, recovery::MostSources + 1, 0, 1, 5, Qt::AlignLeft);
    connect(addSource_, &QPushButton::clicked, this, &RecoveryWindow::addSource);
    // The session may already hold more sources than the fewest, so the visible rows and the
    // pictures follow its count from the start.
    const int count = session_.recoveryChoice().sources.size();
    for (int k = 0; k < recovery::MostSources; ++k) {
        const SourceFields &fields = sources_[std::size_t(k)];
        for (QWidget *part : std::initializer_list<QWidget *>{fields.number, fields.a, fields.separator, fields.b, fields.remove})
            part->setVisible(k < count);
    }
    placeBrightness(count);
}

// The fields show the session's numbers; a field is given its source's
// angles only when they are new to it, so that a refused entry stays to be corrected.
void RecoveryWindow::showChoice()
{
    const recovery::SourceList &sources = session_.recoveryChoice().sources;
    const int count = std::min(sources.size(), recovery::MostSources);
    for (int k = 0; k < recovery::MostSources; ++k) {
        const SourceFields &fields = sources_[std::size_t(k)];
        const bool shown = k < count;
        for (QWidget *part : std::initializer_list<QWidget *>{fields.number, fields.a, fields.separator, fields.b, fields.remove})
            part->setVisible(shown);
        // At the fewest sources the buttons are disabled in each row; removeSource() checks the
        // same limit again for itself.
        fields.remove->setEnabled(count > recovery::FewestSources);
        // Compares with the list shown last, row by row. When the second of four different sources
        // is removed, row 0 keeps its text, even one being corrected, while rows 1 and 2 receive
        // the angles that moved up. Rewritten fields also lose the red of a refused entry.
        if (!shown || (k < shownSources_.size() && shownSources_[std::size_t(k)] == sources[std::size_t(k)]))
            continue;
        fields.a->setText(probe::AngleText(sources[std::size_t(k)].a));
        fields.b->setText(probe::AngleText(sources[std::size_t(k)].b));
        fields.a->setForeColor(colours::WindowText);
        fields.b->setForeColor(colours::WindowText);
    }
    // Stored after the loop, which needs the former list for its comparison, and before any run,
    // since views() and readInputs() take their number of sources from here.
    shownSources_ = sources;
    addSource_->setEnabled(count < recovery::MostSources);
    placeBrightness(count);
    keepOnScreen();
}

// More pictures can make the window grow past its screen's edge: it moves back in.
void RecoveryWindow::keepOnScreen()
{
    if (!isVisible() || !screen())
        return;
    // The layout is worked out now instead of at the next event, so that the frame measured below
    // already includes the rows just shown.
    layout()->activate();
    const QRect available = screen()->availableGeometry(), frame = frameGeometry();
    QPoint shift;
    // Moves left by the overhang, but no further than brings the left edges together. On a screen
    // from 0 to 1919, a frame from 300 to 2019 shifts by max(-100, -300) = -100; one from 200 to
    // 2219 is too wide and shifts by max(-300, -200) = -200, keeping its left side visible.
    if (frame.right() > available.right())
        shift.rx() = std::max(available.right() - frame.right(), available.left() - frame.left());
    if (frame.bottom() > available.bottom())
        shift.ry() = std::max(available.bottom() - frame.bottom(), available.top() - frame.top());
    if (!shift.isNull())
        move(pos() + shift);
}

// Lays the brightnesses out anew for this many sources, a caption row above each picture row. With
// 5 sources there are 3 columns, so k = 4 has its caption in row 2 and its picture in row 3, both
// in column 1. With a count of 0 there are no columns either, and the loop skips each picture
// before it would divide by them.
void RecoveryWindow::placeBrightness(int count)
{
    const int columns = brightnessColumns(count);
    for (int k = 0; k < recovery::MostSources; ++k) {
        Label *caption = brightnessCaptions_[std::size_t(k)];
        ZoomedPicture *view = brightness_[std::size_t(k)];
        // Both are taken out of the grid before being placed, or a moved picture would keep its
        // old cell as well. removeWidget() does not destroy or hide them, so visibility is set
        // apart.
        brightnessGrid_->removeWidget(caption);
        brightnessGrid_->removeWidget(view);
        const bool shown = k < count;
        caption->setVisible(shown);
        view->setVisible(shown);
        if (!shown)
            continue;
        brightnessGrid_->addWidget(caption, 2 * (k / columns), k % columns);
        brightnessGrid_->addWidget(view, 2 * (k / columns) + 1, k % columns);
    }
    // Rounds up to whole rows of pictures: 5 sources in 3 columns give (5 + 2) / 3 = 2.
    const int rows = count > 0 ? (count + columns - 1) / columns : 0;
    // A QGridLayout does not shrink its column and row counts, so columns and rows left from a
    // larger number of sources must have their stretch set back to 0, or they would go on claiming
    // empty space.
    for (int column = 0; column < brightnessGrid_->columnCount(); ++column)
        brightnessGrid_->setColumnStretch(column, column < columns ? 1 : 0);
    // Odd rows hold pictures and even rows captions, so the height goes to the odd ones in use:
    // rows 1 and 3 for two rows of pictures.
    for (int row = 0; row < brightnessGrid_->rowCount(); ++row)
        brightnessGrid_->setRowStretch(row, row % 2 == 1 && row < 2 * rows ? 1 : 0);
    // The brightnesses' rows, each as tall as the normals' one below.
    if (auto *grid = qobject_cast<QGridLayout *>(layout()))
        grid->setRowStretch(0, std::max(rows, 1));
}

// Changes a copy of the choice and hands it back to the session; the new row, its picture and the
// run follow from the session's signal. At the greatest number of sources it does nothing, which
// also keeps NextSource() within its precondition.
void RecoveryWindow::addSource()
{
    RecoveryChoice choice = session_.recoveryChoice();
    if (choice.sources.size() >= recovery::MostSources)
        return;
    choice.sources.push_back(NextSource(choice.sources));
    session_.setRecoveryChoice(choice);
}

// Here k is a place in the list, not a lasting identity: the sources after it move up one row. A
// request that would leave too few sources, or that names a row past the end, is dropped.
void RecoveryWindow::removeSource(int k)
{
    RecoveryChoice choice = session_.recoveryChoice();
    if (choice.sources.size() <= recovery::FewestSources || k >= choice.sources.size())
        return;
    choice.sources.erase(std::size_t(k));
    session_.setRecoveryChoice(choice);
}

// The rows are filled first because recover() sizes its pictures by them.
void RecoveryWindow::open(const QWidget *opener)
{
    showChoice();
    recover();
    openBeside(opener, brightness_[0]);
}

// Serves the angles, the noise, the seed and the rounding alike, so an edit of one reads them
// together. If a field is refused, the session keeps its former choice and no run starts.
void RecoveryWindow::choiceEntered()
{
    if (const auto choice = readInputs())
        session_.setRecoveryChoice(*choice);
}

// Reads the fields of the visible rows, then the noise, and stops at the first that fails. That
// field turns red, the status says what it expects, and the caller gets no choice instead of a
// partly read one.
std::optional<RecoveryChoice> RecoveryWindow::readInputs()
{
    // Starts from the session's choice, so whatever it holds that has no field here is carried
    // over unchanged.
    RecoveryChoice in = session_.recoveryChoice();
    const int count = shownSources_.size();
    // Only the field that fails now is red.
    for (const SourceFields &fields : sources_) {
        fields.a->setForeColor(colours::WindowText);
        fields.b->setForeColor(colours::WindowText);
    }
    noise_->setForeColor(colours::WindowText);
    // Follows the field being read, so that the handler below knows which one to mark. It is set
    // before the first conversion that can raise, and so is not null there.
    TextField *reading = nullptr;
    try {
        const auto angle = [&](TextField *field) {
            reading = field;
            const float value = rt::toFloat(field->text());
            // A number that converts but lies out of range is raised as an error too, so
            // unreadable text and forbidden values end in the same handler.
            if (!inputranges::SourceAngleAllowed(value))
                throw rt::RuntimeError(rt::ErrorNumber::Overflow);
            return value;
        };
        recovery::SourceList sources;
        for (int k = 0; k < count; ++k) {
            // The first angle is read in a statement of its own, so when both fields of a row are
            // wrong the left one is marked.
            const float a = angle(sources_[std::size_t(k)].a);
            sources.push_back({a, angle(sources_[std::size_t(k)].b)});
        }
        in.sources = std::move(sources);
        reading = noise_;
        in.noise = rt::toDouble(noise_->text());
        if (!inputranges::NoiseAllowed(in.noise))
            throw rt::RuntimeError(rt::ErrorNumber::Overflow);
    } catch (const rt::RuntimeError &) {
        reading->setForeColor(colours::Red);
        // Whether the noise failed is worked out now and captured as a value: the phrase can be
        // called again after a change of language, when the local pointer is gone.
        showPhrase(status_, [noise = reading == noise_] {
            return noise ? tr("Исправьте σ шума: число от 0 до 1.")
                         : tr("Исправьте угол источника: число строго между -90 и 90.");
        });
        return std::nullopt;
    }
    in.seed = uint32_t(seed_->value());
    in.quantize = quantize_->isChecked();
    return in;
}

// Gathers the inputs on the GUI thread and starts a run, which supersedes the one under way.
// Without stereo inputs or with an empty surface it returns at once and leaves the window as it
// was.
void RecoveryWindow::recover()
{
    const auto in = session_.stereoInputs();
    const std::shared_ptr<const surface::HeightField> field = session_.surface().field;
    if (!in || !field || field->size() == 0)
        return;
    if (const auto refusal = recovery::SourcesRefusal(in->sources)) {
        // The phrase asks for the refusal again from its own copy of the sources, so the message
        // can be reworded in another language. The pictures on show stay.
        showPhrase(status_, [sources = in->sources] { return recovery::SourcesRefusal(sources).value_or(QString()); });
        return;
    }
    const figures::MapFigure map = session_.map()->figure;
    // Box sizes and the pixel ratio are read here because widgets may not be touched from the
    // worker. The boxes follow the order of views(), the order in which the run makes its
    // pictures.
    std::vector<QSize> boxes;
    for (ZoomedPicture *view : views())
        boxes.push_back(view->deviceBox());
    const qreal ratio = devicePixelRatioF();
    // The run owns what it works on: the shared pointer keeps the surface alive if the session
    // moves on to another, and the rest is copied. The second function runs on the GUI thread and
    // may use the window.
    pipeline_->start<Drawn>(
        [field, in = *in, map, boxes, ratio](const rt::CancelToken &cancel) {
            Drawn drawn;
            drawn.map = map;
            drawn.shape.field = field;
            drawn.shape.inputs = in;
            try {
                auto images = std::make_shared<recovery::StereoImages>(recovery::ImageUnder(*field, in));
                // Gives a superseded run a place to stop between imaging and recovery; Recover()
                // is handed the same token.
                cancel.check();
                auto result = std::make_shared<recovery::Recovery>();
                recovery::Recover(*images, in, *result, &cancel);
                // The brightnesses go in first and the recovered normals, the true normals and the
                // error last, matching views(); present() finds the last three by counting from
                // the end.
                for (int k = 0; k < images->sources(); ++k)
                    drawn.pictures.push_back(brightnessImage(*images, k));
                drawn.pictures.push_back(recovery::RecoveredNormalImage(*result));
                drawn.pictures.push_back(recovery::TrueNormalImage(*images));
                drawn.pictures.push_back(recovery::ErrorImage(*result));
                for (std::size_t k = 0; k < drawn.pictures.size() && k < boxes.size(); ++k)
                    drawn.renditions.push_back(ZoomedPicture::rendition(drawn.pictures[k], boxes[k], ratio));
                // The phrase holds its own share of the result, so the figures can be worded again
                // in another language after this run's data is gone.
                drawn.figures = [result, model = in.model] { return RecoveryFigures(*result, model); };
                drawn.status = [field, model = in.model] {
                    return QCoreApplication::translate("RecoveryWindow", "%1, поверхность %2, размер %3 × %4.")
                        .arg(surface::ShownCaption(*field), rt::translated("Models", EntryOf(model).caption))
                        .arg(field->columns)
                        .arg(field->rows);
                };
                // The shape receives its images and result as the last step, when nothing after
                // them can raise a runtime error. A non-null result therefore means that the
                // pictures and texts were finished as well.
                drawn.shape.images = std::move(images);
                drawn.shape.result = std::move(result);
            } catch (const rt::RuntimeError &error) {
                drawn.status = [error] { return rt::ErrorText(rt::ErrorForm::Message, error); };
            }
            return drawn;
        },
        [this](Drawn &drawn) { present(drawn); });
}

// Runs on the GUI thread, for the newest request. The inputs and the map figure are taken over
// together with the shape, so that later pointer moves are worked out for the run on show and not
// for a choice edited since.
void RecoveryWindow::present(Drawn &drawn)
{
    showPhrase(status_, std::move(drawn.status));
    // The isophote levels belong to the previous lights and map; once cleared, they are prepared
    // again at the next pointer move over the surface.
    isophotes_.clear();
    map_ = drawn.map;
    inputs_ = drawn.shape.inputs;
    const bool whole = drawn.shape.result != nullptr;
    if (whole)
        shown_ = drawn.shape;
    else
        shown_.reset();
    heights_->setEnabled(whole);
    // The pictures in the order of views() when the run began; a brightness
    // whose source has come or gone since is left to the run its change started.
    const std::vector<ZoomedPicture *> shown = views();
    // The last three pictures are the normals and the error, and the rest are brightnesses. If a
    // run with 4 sources returns 7 pictures while 5 sources are shown, the loop below places 4
    // brightnesses, and drawn pictures 4 to 6 go to views 5 to 7.
    const std::size_t drawnSources = drawn.pictures.size() >= 3 ? drawn.pictures.size() - 3 : 0;
    const std::size_t shownSources = shown.size() - 3;
    const auto place = [&](ZoomedPicture *view, std::size_t k) {
        // A picture beyond the boxes known when the run began has no rendition, and the view gets
        // a null one in its place.
        view->setImage(drawn.pictures[k], k < drawn.renditions.size() ? drawn.renditions[k] : QImage());
    };
    for (std::size_t k = 0; k < std::min(drawnSources, shownSources); ++k)
        place(shown[k], k);
    if (drawn.pictures.empty()) {
        // A failed run shows nothing of itself.
        for (ZoomedPicture *view : shown)
            view->setImage(QImage());
    } else {
        for (std::size_t k = 0; k < 3; ++k)
            place(shown[shownSources + k], drawnSources + k);
    }
    showPhrase(figures_, std::move(drawn.figures));
    // Comes after the window's own state is settled. Following a failed run this hands over a null
    // pointer, so the session does not keep a recovery that is no longer on show.
    session_.setRecovered(shown_);
}

// Lists the pictures in use: the brightnesses of the sources shown, then the recovered normals,
// the true normals and the error. recover() and present() match pictures to widgets by this order,
// so a change here must be made in both.
std::vector<ZoomedPicture *> RecoveryWindow::views() const
{
    const int count = std::min(shownSources_.size(), recovery::MostSources);
    std::vector<ZoomedPicture *> views(brightness_.begin(), brightness_.begin() + count);
    views.insert(views.end(), {recovered_, truth_, error_});
    return views;
}

void RecoveryWindow::pointerOver(int column, int row)
{
    // Remembered before the checks, so that retranslate() can repeat the read-out for the same
    // pixel. pointerGone() forgets it again.
    pointed_ = QPoint(column, row);
    const recovery::StereoImages *images = this->images();
    const recovery::Recovery *result = this->result();
    // Without a recovery, or for a position beyond the images' grid, nothing is worked out and the
    // arrays below are not indexed.
    if (!images || !result || column >= images->columns || row >= images->rows)
        return;
    const std::size_t i = images->at(column, row);
    if (!images->inside[i]) {
        pointerGone();
        return;
    }
    // Uses the inputs kept by present(), which belong to the images on show; the session's choice
    // may already be a newer one.
    const recovery::PixelIsophotes pixel = recovery::IsophotesAt(*images, inputs_, column, row);
    recovery::IsophoteLevels levels;
    levels.phi = pixel.phi;
    levels.lit = pixel.lit;
    levels.crossings = pixel.crossings;
    // The map's brightness under the lights, once a pixel asks for them.
    if (!isophotes_.prepared()) {
        std::vector<Lighting> lights;
        for (int k = 0; k < inputs_.sources.size(); ++k)
            lights.push_back(recovery::LightingOf(inputs_, k));
        isophotes_.prepare(lights, int(map_.inputs.width), int(map_.inputs.height), map_.inputs.mapScale);
    }
    emit overlayWanted(isophotes_.overlay(levels));
    emit orientationPointed(pixel.trueP, pixel.trueQ);

    QStringList parts;
    // A source that does not light the pixel gets a word in place of its number, so a shadowed
    // pixel is not taken for one of brightness 0. The numbering from 1 matches the captions of the
    // pictures.
    for (int k = 0; k < int(pixel.phi.size()); ++k)
        parts << tr("ф%1 %2").arg(k + 1).arg(pixel.lit[std::size_t(k)] ? shareText(pixel.phi[std::size_t(k)])
                                                                                  : tr("нет"));
    switch (result->status[i]) {
    case recovery::PixelStatus::Recovered:
        parts << tr("ошибка %1").arg(degreesText(result->errorDegrees[i]));
        break;
    case recovery::PixelStatus::Unlit:
        parts << tr("не восстановлено: не освещено всеми источниками");
        break;
    case recovery::PixelStatus::Ambiguous:
        parts << tr("не восстановлено: неоднозначно");
        break;
    case recovery::PixelStatus::NoFit:
        parts << tr("не восстановлено: нет подгонки");
        break;
    case recovery::PixelStatus::Outside:
        break;
    }
    readOut_->setCaption(parts.join(QStringLiteral("    ")));
}

// Undoes what pointerOver() shows, here and on the map: the null image takes the isophotes away,
// and the signal withdraws the orientation. It also serves pixels outside the surface and the
// hiding of the window, so it must work when nothing was pointed at.
void RecoveryWindow::pointerGone()
{
    pointed_.reset();
    readOut_->setCaption(QString());
    emit overlayWanted(QImage());
    emit orientationLeft();
}

void RecoveryWindow::retranslate()
{
    LabWindow::retranslate();
    // The read-out of the pixel under the pointer or the probe, in words of the new language.
    if (pointed_)
        pointerOver(pointed_->x(), pointed_->y());
}

void RecoveryWindow::hideEvent(QHideEvent *event)
{
    // The isophotes and the orientation lie on the map, outside this window, and would stay there
    // after it is hidden.
    pointerGone();
    LabWindow::hideEvent(event);
}
