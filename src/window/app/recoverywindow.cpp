// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/recoverywindow.h"

#include "probe/probe.h"
#include "reflectance/fieldvalues.h"
#include "reflectance/inputranges.h"
#include "runtime/runtime.h"
#include "ui/controls.h"
#include "ui/zoomedpicture.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QPainter>
#include <QSpinBox>

#include <cmath>

using namespace reflectance;

namespace {

constexpr int Margin = 12;
constexpr int ViewSide = 200;
constexpr int Column = ViewSide + Margin;
constexpr int PanelLeft = Margin + 3 * Column;
constexpr int PanelWidth = 190;
constexpr int FirstRow = Margin + 19;
constexpr int SecondRow = FirstRow + ViewSide + 31;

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

Label *caption(QWidget *parent, int x, int y, const QString &text)
{
    return new Label(parent, QRect(x, y, ViewSide, 17), text);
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

RecoveryWindow::RecoveryWindow(QWidget *parent) : QWidget(parent, Qt::Tool)
{
    setWindowTitle(tr("Восстановление формы — Велинора"));
    setFont(fonts::regular());
    buildControls();
    setFixedSize(PanelLeft + PanelWidth + Margin, SecondRow + ViewSide + 26 + 3 * 17 + 4 + 17 + 2 + 17 + Margin);
}

RecoveryWindow::~RecoveryWindow()
{
    // Taking the window down moves the focus out of its fields: nothing they
    // say then may reach a window half gone.
    for (QObject *child : findChildren<QObject *>())
        child->disconnect(this);
}

void RecoveryWindow::buildControls()
{
    for (int k = 0; k < recovery::FewestSources; ++k) {
        auto *view = new ZoomedPicture(this, QRect(Margin + k * Column, FirstRow, ViewSide, ViewSide));
        view->setObjectName(QStringLiteral("Brightness%1").arg(k + 1));
        caption(this, Margin + k * Column, Margin, tr("Яркость ф, источник %1").arg(k + 1));
        brightness_[std::size_t(k)] = view;
    }
    recovered_ = new ZoomedPicture(this, QRect(Margin, SecondRow, ViewSide, ViewSide));
    recovered_->setObjectName(QStringLiteral("Recovered"));
    caption(this, Margin, SecondRow - 19, tr("Восстановленные нормали"));
    truth_ = new ZoomedPicture(this, QRect(Margin + Column, SecondRow, ViewSide, ViewSide));
    truth_->setObjectName(QStringLiteral("True"));
    caption(this, Margin + Column, SecondRow - 19, tr("Истинные нормали"));
    error_ = new ZoomedPicture(this, QRect(Margin + 2 * Column, SecondRow, ViewSide, ViewSide));
    error_->setObjectName(QStringLiteral("Error"));
    caption(this, Margin + 2 * Column, SecondRow - 19, tr("Угловая ошибка"));
    auto *legend = new QLabel(this);
    legend->setGeometry(Margin + 2 * Column, SecondRow + ViewSide + 4, ViewSide, 8);
    legend->setPixmap(errorLegend(ViewSide, 8));
    new Label(this, QRect(Margin + 2 * Column, SecondRow + ViewSide + 12, 40, 17), QStringLiteral("0°"));
    new Label(this, QRect(Margin + 2 * Column + ViewSide - 100, SecondRow + ViewSide + 12, 100, 17),
              tr("5° и более"), Qt::AlignRight);
    for (ZoomedPicture *view : {brightness_[0], brightness_[1], brightness_[2], recovered_, truth_, error_}) {
        connect(view, &ZoomedPicture::pointerMoved, this, &RecoveryWindow::pointerOver);
        connect(view, &ZoomedPicture::pointerLeft, this, &RecoveryWindow::pointerGone);
    }

    const int below = SecondRow + ViewSide + 30;
    figures_ = new Label(this, QRect(Margin, below, PanelLeft + PanelWidth - Margin, 3 * 17), QString());
    figures_->setObjectName(QStringLiteral("Figures"));
    figures_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    readOut_ = new Label(this, QRect(Margin, below + 3 * 17 + 4, PanelLeft + PanelWidth - Margin, 17), QString());
    readOut_->setObjectName(QStringLiteral("readOut"));
    status_ = new Label(this, QRect(Margin, below + 4 * 17 + 6, PanelLeft + PanelWidth - Margin, 17), QString());
    status_->setObjectName(QStringLiteral("status"));

    int y = Margin;
    for (int k = 0; k < recovery::FewestSources; ++k) {
        new Label(this, QRect(PanelLeft, y, PanelWidth, 17), tr("Источник %1 (a° ; b°):").arg(k + 1));
        const auto start = recovery::StartSources[std::size_t(k)];
        SourceFields &fields = sources_[std::size_t(k)];
        fields.a = new TextField(this, QRect(PanelLeft, y + 19, 70, 21), rt::floatToText(start.a), Qt::AlignLeft);
        new Label(this, QRect(PanelLeft + 74, y + 21, 10, 17), QStringLiteral(";"));
        fields.b = new TextField(this, QRect(PanelLeft + 86, y + 19, 70, 21), rt::floatToText(start.b), Qt::AlignLeft);
        fields.a->setObjectName(QStringLiteral("Source%1A").arg(k + 1));
        fields.b->setObjectName(QStringLiteral("Source%1B").arg(k + 1));
        for (TextField *field : {fields.a, fields.b})
            connect(field, &QLineEdit::editingFinished, this, &RecoveryWindow::recover);
        y += 50;
    }
    new Label(this, QRect(PanelLeft, y, PanelWidth, 17), tr("Шум, σ:"));
    noise_ = new TextField(this, QRect(PanelLeft + 86, y - 2, 70, 21), QStringLiteral("0"), Qt::AlignLeft);
    noise_->setObjectName(QStringLiteral("Noise"));
    connect(noise_, &QLineEdit::editingFinished, this, &RecoveryWindow::recover);
    y += 28;
    new Label(this, QRect(PanelLeft, y, PanelWidth, 17), tr("Зерно шума:"));
    seed_ = new QSpinBox(this);
    seed_->setObjectName(QStringLiteral("Seed"));
    seed_->setGeometry(PanelLeft + 86, y - 3, 90, 24);
    seed_->setRange(int(inputranges::MinSeed), int(inputranges::MaxSeed));
    seed_->setValue(1);
    seed_->setKeyboardTracking(false);
    connect(seed_, &QSpinBox::valueChanged, this, &RecoveryWindow::recover);
    y += 30;
    quantize_ = new QCheckBox(tr("8 бит"), this);
    quantize_->setObjectName(QStringLiteral("Quantize"));
    quantize_->setGeometry(PanelLeft, y, PanelWidth, 21);
    connect(quantize_, &QCheckBox::toggled, this, &RecoveryWindow::recover);
    y += 34;
    heights_ = new CommandButton(this, QRect(PanelLeft, y, 120, 25), tr("Высоты…"));
    heights_->setObjectName(QStringLiteral("Heights"));
    heights_->setEnabled(false);
    connect(heights_, &QPushButton::clicked, this, &RecoveryWindow::heightsWanted);
}

void RecoveryWindow::take(const surface::HeightField &field, const figures::MapFigure &map)
{
    field_ = field;
    map_ = map;
    // The first source is the map's.
    sources_[0].a->setText(probe::AngleText(DegreesOfSlope(map.slopeP)));
    sources_[0].b->setText(probe::AngleText(DegreesOfSlope(map.slopeQ)));
}

void RecoveryWindow::openFor(const surface::HeightField &field, const figures::MapFigure &map)
{
    take(field, map);
    recover();
    if (!placed_) {
        // Beside the main window, clear of its map.
        if (QWidget *owner = parentWidget())
            move(owner->frameGeometry().topRight() + QPoint(8, 0));
        placed_ = true;
    }
    show();
    raise();
}

void RecoveryWindow::follow(const surface::HeightField &field, const figures::MapFigure &map)
{
    if (!isVisible())
        return;
    take(field, map);
    recover();
}

std::optional<recovery::StereoInputs> RecoveryWindow::readInputs()
{
    recovery::StereoInputs in;
    in.model = map_.inputs.model;
    in.s = map_.inputs.specularFraction;
    in.n = map_.inputs.peakSharpness;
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
        status_->setCaption(reading == noise_ ? tr("Исправьте σ шума: число от 0 до 1.")
                                              : tr("Исправьте угол источника: число строго между -90 и 90."));
        return std::nullopt;
    }
    in.seed = uint32_t(seed_->value());
    in.quantize = quantize_->isChecked();
    return in;
}

void RecoveryWindow::recover()
{
    if (field_.size() == 0)
        return;
    const auto in = readInputs();
    if (!in)
        return;
    if (const auto refusal = recovery::SourcesRefusal(in->sources)) {
        status_->setCaption(*refusal);
        return;
    }
    inputs_ = *in;
    try {
        images_ = recovery::ImageUnder(field_, inputs_);
        result_ = recovery::Recover(*images_, inputs_);
    } catch (const rt::RuntimeError &error) {
        images_.reset();
        result_.reset();
        status_->setCaption(rt::ErrorText(rt::ErrorForm::Message, error));
        showPictures();
        return;
    }
    isophotes_.clear();
    status_->setCaption(tr("%1, поверхность %2, размер %3 × %4.")
                            .arg(surface::ShownCaption(field_), rt::translated("Models", EntryOf(inputs_.model).caption))
                            .arg(field_.columns)
                            .arg(field_.rows));
    showPictures();
    emit recovered();
}

void RecoveryWindow::showPictures()
{
    heights_->setEnabled(result_.has_value());
    if (!images_ || !result_) {
        for (ZoomedPicture *view : {brightness_[0], brightness_[1], brightness_[2], recovered_, truth_, error_})
            view->setImage(QImage());
        figures_->setCaption(QString());
        return;
    }
    for (int k = 0; k < recovery::FewestSources; ++k)
        brightness_[std::size_t(k)]->setImage(brightnessImage(*images_, k));
    recovered_->setImage(recovery::RecoveredNormalImage(*result_));
    truth_->setImage(recovery::TrueNormalImage(*images_));
    error_->setImage(recovery::ErrorImage(*result_));
    figures_->setCaption(RecoveryFigures(*result_, inputs_.model));
}

void RecoveryWindow::pointerOver(int column, int row)
{
    if (!images_ || !result_ || column >= images_->columns || row >= images_->rows)
        return;
    const std::size_t i = images_->at(column, row);
    if (!images_->inside[i]) {
        pointerGone();
        return;
    }
    const recovery::PixelIsophotes pixel = recovery::IsophotesAt(*images_, inputs_, column, row);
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
    switch (result_->status[i]) {
    case recovery::PixelStatus::Recovered:
        parts << tr("ошибка %1").arg(degreesText(result_->errorDegrees[i]));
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
    readOut_->setCaption(QString());
    emit overlayWanted(QImage());
    emit orientationLeft();
}

void RecoveryWindow::hideEvent(QHideEvent *event)
{
    pointerGone();
    QWidget::hideEvent(event);
}
