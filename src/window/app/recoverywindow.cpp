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
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

using namespace reflectance;

namespace {

constexpr int Margin = 12;
constexpr int ViewSide = 200;
constexpr int PanelWidth = 190;

// A brightness as grey, none where the source does not light the pixel.
constexpr Colour NoBrightness = Colour::rgb(0, 0, 96);

QString degreesText(double degrees) { return rt::formatNumber(degrees, 'f', 4) + u'°'; }

QString shareText(double value) { return rt::formatNumber(value, 'f', 4); }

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
        const QRgb colour = recovery::ErrorColourOf(recovery::ErrorScaleTop * x / (width - 1)).argb();
        for (int y = 0; y < height; ++y)
            bar.setPixel(x, y, colour);
    }
    return QPixmap::fromImage(bar);
}

} // namespace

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

struct RecoveryWindow::Drawn {
    RecoveredShape shape;
    figures::MapFigure map;
    // Each picture, and as its box shows it.
    std::array<QImage, 6> pictures, renditions;
    Phrase figures, status;
};

RecoveryWindow::RecoveryWindow(QWidget *parent, Session &session, QString &saveFolder)
    : LabWindow(parent, QStringLiteral("recovery")), session_(session), saveFolder_(saveFolder),
      pipeline_(new Pipeline(this))
{
    setFont(fonts::regular());
    buildControls();
    keepTranslated([this] { setWindowTitle(tr("Восстановление формы — Велинора")); });
    for (auto signal : {&Session::mapChanged, &Session::surfaceChanged, &Session::recoveryChoiceChanged}) {
        connect(&session_, signal, this, [this] {
            if (!isVisible())
                return;
            showChoice();
            recover();
        });
    }
}

const surface::HeightField &RecoveryWindow::field() const
{
    static const surface::HeightField none;
    return shown_ && shown_->field ? *shown_->field : none;
}

void RecoveryWindow::buildControls()
{
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(Margin, Margin, Margin, Margin);
    grid->setHorizontalSpacing(Margin);
    grid->setVerticalSpacing(2);
    const auto picture = [&](const QString &name, Phrase text, int row, int column) {
        auto *label = new Label(this, QRect(0, 0, ViewSide, 17), QString());
        showPhrase(label, std::move(text));
        label->setMinimumHeight(17);
        grid->addWidget(label, 2 * row, column);
        auto *view = new ZoomedPicture(this, QRect(0, 0, ViewSide, ViewSide));
        view->setObjectName(name);
        view->setPreferredSide(ViewSide);
        keepTranslated([view] {
            view->setToolTip(tr("Указатель или стрелки рисуют на карте изофоты яркостей пикселя и его истинную ориентацию."));
        });
        view->setMinimumSize(128, 128);
        grid->addWidget(view, 2 * row + 1, column);
        grid->setRowStretch(2 * row + 1, 1);
        grid->setColumnStretch(column, 1);
        return view;
    };
    for (int k = 0; k < recovery::FewestSources; ++k)
        brightness_[std::size_t(k)] = picture(QStringLiteral("Brightness%1").arg(k + 1),
                                              [k] { return tr("Яркость ф, источник %1").arg(k + 1); }, 0, k);
    recovered_ = picture(QStringLiteral("Recovered"), [] { return tr("Восстановленные нормали"); }, 1, 0);
    truth_ = picture(QStringLiteral("True"), [] { return tr("Истинные нормали"); }, 1, 1);
    error_ = picture(QStringLiteral("Error"), [] { return tr("Угловая ошибка"); }, 1, 2);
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
    grid->addWidget(legendBox, 4, 2);
    const std::array<const char *, 6> stems{"brightness1", "brightness2", "brightness3", "recovered", "true", "error"};
    for (std::size_t k = 0; k < views().size(); ++k) {
        ZoomedPicture *view = views()[k];
        view->setFocusPolicy(Qt::StrongFocus);
        connect(view, &ZoomedPicture::pointerMoved, this, &RecoveryWindow::pointerOver);
        connect(view, &ZoomedPicture::pointerLeft, this, &RecoveryWindow::pointerGone);
        PictureSource source;
        source.image = [view](int zoom) {
            const QImage &image = view->image();
            return zoom == 1 || image.isNull() ? image : figures::Enlarged(image, zoom);
        };
        if (view == recovered_)
            source.description = [this](int) {
                return figures::RecoveryDescription(session_.surface().options, inputs_);
            };
        source.stem = [this, stem = QString::fromLatin1(stems[k])] {
            return session_.surfaceStem() + u'-' + stem;
        };
        source.values = [this] {
            return images() && result() ? recovery::RecoveryValuesCsv(*images(), *result()) : QByteArray();
        };
        attachPictureMenu(view, saveFolder_, std::move(source));
    }

    figures_ = new Label(this, QRect(0, 0, 3 * ViewSide, 3 * 17), QString());
    figures_->setObjectName(QStringLiteral("Figures"));
    figures_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    figures_->setMinimumHeight(3 * 17);
    grid->addWidget(figures_, 5, 0, 1, 4);
    readOut_ = new Label(this, QRect(0, 0, 3 * ViewSide, 17), QString());
    readOut_->setObjectName(QStringLiteral("readOut"));
    readOut_->setMinimumHeight(17);
    grid->addWidget(readOut_, 6, 0, 1, 4);
    status_ = new Label(this, QRect(0, 0, 3 * ViewSide, 17), QString());
    status_->setObjectName(QStringLiteral("status"));
    status_->setMinimumHeight(17);
    grid->addWidget(status_, 7, 0, 1, 4);
    work_ = new WorkStatus(this);
    work_->watch(pipeline_);
    grid->addWidget(work_, 8, 0, 1, 4);

    auto *panel = new QGridLayout;
    panel->setVerticalSpacing(2);
    grid->addLayout(panel, 0, 3, 5, 1);
    int row = 0;
    for (int k = 0; k < recovery::FewestSources; ++k) {
        auto *sourceCaption = new Label(this, QRect(0, 0, PanelWidth, 17), QString());
        showPhrase(sourceCaption, [k] { return tr("Источник %1 (a° ; b°):").arg(k + 1); });
        panel->addWidget(sourceCaption, row++, 0, 1, 3);
        const auto start = recovery::StartSources[std::size_t(k)];
        SourceFields &fields = sources_[std::size_t(k)];
        fields.a = new TextField(this, QRect(0, 0, 70, 21), rt::floatToText(start.a), Qt::AlignLeft);
        fields.b = new TextField(this, QRect(0, 0, 70, 21), rt::floatToText(start.b), Qt::AlignLeft);
        fields.a->setObjectName(QStringLiteral("Source%1A").arg(k + 1));
        fields.b->setObjectName(QStringLiteral("Source%1B").arg(k + 1));
        for (TextField *field : {fields.a, fields.b}) {
            field->setMinimumWidth(70);
            field->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        }
        keepTranslated([fields] {
            fields.a->setToolTip(tr("Угол a источника в градусах, строго между -90 и 90."));
            fields.b->setToolTip(tr("Угол b источника в градусах, строго между -90 и 90."));
        });
        panel->addWidget(fields.a, row, 0);
        panel->addWidget(new Label(this, QRect(0, 0, 10, 17), QStringLiteral(";")), row, 1);
        panel->addWidget(fields.b, row++, 2);
        panel->setRowMinimumHeight(row++, 8);
        for (TextField *field : {fields.a, fields.b})
            connect(field, &QLineEdit::editingFinished, this, &RecoveryWindow::choiceEntered);
    }
    auto *noiseCaption = new Label(this, QRect(0, 0, PanelWidth, 17), QString());
    showPhrase(noiseCaption, [] { return tr("Шум, σ:"); });
    panel->addWidget(noiseCaption, row, 0);
    noise_ = new TextField(this, QRect(0, 0, 70, 21), QStringLiteral("0"), Qt::AlignLeft);
    noise_->setObjectName(QStringLiteral("Noise"));
    noise_->setFixedSize(70, 21);
    keepTranslated([this] { noise_->setToolTip(tr("σ гауссова шума, добавляемого к каждой яркости, от 0 до 1.")); });
    panel->addWidget(noise_, row++, 2);
    connect(noise_, &QLineEdit::editingFinished, this, &RecoveryWindow::choiceEntered);
    auto *seedCaption = new Label(this, QRect(0, 0, PanelWidth, 17), QString());
    showPhrase(seedCaption, [] { return tr("Зерно шума:"); });
    panel->addWidget(seedCaption, row, 0);
    seed_ = new QSpinBox(this);
    seed_->setObjectName(QStringLiteral("Seed"));
    seed_->setRange(int(inputranges::MinSeed), int(inputranges::MaxSeed));
    seed_->setValue(1);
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
    heights_->setFixedSize(120, 25);
    keepTranslated([this] {
        heights_->setText(tr("Высоты…"));
        heights_->setToolTip(tr("Проинтегрировать восстановленные наклоны в высоты."));
    });
    heights_->setEnabled(false);
    panel->addWidget(heights_, row++, 0, 1, 3, Qt::AlignLeft);
    panel->setRowStretch(row, 1);
    connect(heights_, &QPushButton::clicked, this, &RecoveryWindow::heightsWanted);
}

// The fields show the session's numbers; they are read only when typed into.
void RecoveryWindow::showChoice()
{
    const RecoveryChoice &choice = session_.recoveryChoice();
    sources_[0].a->setText(probe::AngleText(choice.sources[0].a));
    sources_[0].b->setText(probe::AngleText(choice.sources[0].b));
}

void RecoveryWindow::open(const QWidget *opener)
{
    showChoice();
    recover();
    openBeside(opener, brightness_[0]);
}

void RecoveryWindow::choiceEntered()
{
    if (const auto choice = readInputs())
        session_.setRecoveryChoice(*choice);
}

std::optional<RecoveryChoice> RecoveryWindow::readInputs()
{
    RecoveryChoice in = session_.recoveryChoice();
    // Only the field that fails now is red.
    for (const SourceFields &fields : sources_) {
        fields.a->setForeColor(colours::WindowText);
        fields.b->setForeColor(colours::WindowText);
    }
    noise_->setForeColor(colours::WindowText);
    TextField *reading = nullptr;
    try {
        const auto angle = [&](TextField *field) {
            reading = field;
            const float value = rt::toFloat(field->text());
            if (!inputranges::SourceAngleAllowed(value))
                throw rt::RuntimeError(rt::ErrorNumber::Overflow);
            return value;
        };
        for (int k = 0; k < recovery::FewestSources; ++k) {
            const float a = angle(sources_[std::size_t(k)].a);
            in.sources[std::size_t(k)] = {a, angle(sources_[std::size_t(k)].b)};
        }
        reading = noise_;
        in.noise = rt::toDouble(noise_->text());
        if (!inputranges::NoiseAllowed(in.noise))
            throw rt::RuntimeError(rt::ErrorNumber::Overflow);
    } catch (const rt::RuntimeError &) {
        reading->setForeColor(colours::Red);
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

void RecoveryWindow::recover()
{
    const auto in = session_.stereoInputs();
    const std::shared_ptr<const surface::HeightField> field = session_.surface().field;
    if (!in || !field || field->size() == 0)
        return;
    if (const auto refusal = recovery::SourcesRefusal(in->sources)) {
        showPhrase(status_, [sources = in->sources] { return recovery::SourcesRefusal(sources).value_or(QString()); });
        return;
    }
    const figures::MapFigure map = session_.map()->figure;
    std::array<QSize, 6> boxes;
    for (std::size_t k = 0; k < boxes.size(); ++k)
        boxes[k] = views()[k]->deviceBox();
    const qreal ratio = devicePixelRatioF();
    pipeline_->start<Drawn>(
        [field, in = *in, map, boxes, ratio](const rt::CancelToken &cancel) {
            Drawn drawn;
            drawn.map = map;
            drawn.shape.field = field;
            drawn.shape.inputs = in;
            try {
                auto images = std::make_shared<recovery::StereoImages>(recovery::ImageUnder(*field, in));
                cancel.check();
                auto result = std::make_shared<recovery::Recovery>();
                recovery::Recover(*images, in, *result, &cancel);
                for (int k = 0; k < recovery::FewestSources; ++k)
                    drawn.pictures[std::size_t(k)] = brightnessImage(*images, k);
                drawn.pictures[3] = recovery::RecoveredNormalImage(*result);
                drawn.pictures[4] = recovery::TrueNormalImage(*images);
                drawn.pictures[5] = recovery::ErrorImage(*result);
                for (std::size_t k = 0; k < boxes.size(); ++k)
                    drawn.renditions[k] = ZoomedPicture::rendition(drawn.pictures[k], boxes[k], ratio);
                drawn.figures = [result, model = in.model] { return RecoveryFigures(*result, model); };
                drawn.status = [field, model = in.model] {
                    return QCoreApplication::translate("RecoveryWindow", "%1, поверхность %2, размер %3 × %4.")
                        .arg(surface::ShownCaption(*field), rt::translated("Models", EntryOf(model).caption))
                        .arg(field->columns)
                        .arg(field->rows);
                };
                drawn.shape.images = std::move(images);
                drawn.shape.result = std::move(result);
            } catch (const rt::RuntimeError &error) {
                drawn.status = [error] { return rt::ErrorText(rt::ErrorForm::Message, error); };
            }
            return drawn;
        },
        [this](Drawn &drawn) { present(drawn); });
}

void RecoveryWindow::present(Drawn &drawn)
{
    showPhrase(status_, std::move(drawn.status));
    isophotes_.clear();
    map_ = drawn.map;
    inputs_ = drawn.shape.inputs;
    const bool whole = drawn.shape.result != nullptr;
    if (whole)
        shown_ = drawn.shape;
    else
        shown_.reset();
    heights_->setEnabled(whole);
    for (std::size_t k = 0; k < drawn.pictures.size(); ++k)
        views()[k]->setImage(drawn.pictures[k], drawn.renditions[k]);
    showPhrase(figures_, std::move(drawn.figures));
    session_.setRecovered(shown_);
}

std::array<ZoomedPicture *, 6> RecoveryWindow::views() const
{
    return {brightness_[0], brightness_[1], brightness_[2], recovered_, truth_, error_};
}

void RecoveryWindow::pointerOver(int column, int row)
{
    pointed_ = QPoint(column, row);
    const recovery::StereoImages *images = this->images();
    const recovery::Recovery *result = this->result();
    if (!images || !result || column >= images->columns || row >= images->rows)
        return;
    const std::size_t i = images->at(column, row);
    if (!images->inside[i]) {
        pointerGone();
        return;
    }
    const recovery::PixelIsophotes pixel = recovery::IsophotesAt(*images, inputs_, column, row);
    recovery::IsophoteLevels levels;
    levels.phi = pixel.phi;
    levels.lit = pixel.lit;
    levels.crossings = pixel.crossings;
    // The map's brightness under the three lights, once a pixel asks for them.
    if (!isophotes_.prepared()) {
        std::array<Lighting, recovery::FewestSources> lights;
        for (int k = 0; k < recovery::FewestSources; ++k)
            lights[std::size_t(k)] = recovery::LightingOf(inputs_, k);
        isophotes_.prepare(lights, int(map_.inputs.width), int(map_.inputs.height), map_.inputs.mapScale);
    }
    emit overlayWanted(isophotes_.overlay(levels));
    emit orientationPointed(pixel.trueP, pixel.trueQ);

    QStringList parts;
    for (int k = 0; k < recovery::FewestSources; ++k)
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
    pointerGone();
    LabWindow::hideEvent(event);
}
