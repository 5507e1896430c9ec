// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/heightswindow.h"

#include "heights/heightfiles.h"
#include "heights/relief.h"
#include "runtime/runtime.h"
#include "ui/controls.h"
#include "ui/figuredialogs.h"
#include "ui/reliefview.h"
#include "ui/sectionplot.h"
#include "ui/shapeview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QMenu>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int Margin = 12;
constexpr int ReliefSide = 256;
constexpr QRgb Background = qRgb(255, 255, 255);

// Four significant digits, the locale's separator.
QString figure(double value)
{
    if (std::isinf(value))
        return QStringLiteral("∞");
    return rt::formatNumber(value, 'g', 4);
}

} // namespace

HeightsWindow::HeightsWindow(QWidget *parent, QString &saveFolder)
    : QWidget(parent, Qt::Tool), saveFolder_(saveFolder)
{
    setWindowTitle(tr("Высоты — Велинора"));
    setFont(fonts::regular());

    new Label(this, QRect(Margin, Margin + 3, 50, 17), tr("Метод:"));
    method_ = new QComboBox(this);
    method_->setObjectName(QStringLiteral("method"));
    method_->setGeometry(Margin + 52, Margin, 260, 22);
    for (const recovery::IntegrationEntry &entry : recovery::Integrations)
        method_->addItem(recovery::IntegrationCaption(entry.method));
    for (int i = 0; i < int(recovery::Integrations.size()); ++i) {
        if (recovery::Integrations[std::size_t(i)].method == recovery::DefaultIntegration)
            method_->setCurrentIndex(i);
    }
    fromTrue_ = new QCheckBox(tr("Из истинных наклонов"), this);
    fromTrue_->setObjectName(QStringLiteral("fromTrueGradients"));
    fromTrue_->setGeometry(Margin + 330, Margin, 190, 22);
    wireframe_ = new QCheckBox(tr("Каркас"), this);
    wireframe_->setObjectName(QStringLiteral("wireframe"));
    wireframe_->setGeometry(Margin + 536, Margin, 100, 22);

    const int top = Margin + 32;
    new Label(this, QRect(Margin, top, ReliefSide, 17), tr("Истинные высоты"), Qt::AlignHCenter);
    new Label(this, QRect(2 * Margin + ReliefSide, top, ReliefSide, 17), tr("Восстановленные высоты"),
              Qt::AlignHCenter);
    trueRelief_ = new ReliefView(this);
    trueRelief_->setObjectName(QStringLiteral("trueRelief"));
    trueRelief_->setGeometry(Margin, top + 18, ReliefSide, ReliefSide);
    recoveredRelief_ = new ReliefView(this);
    recoveredRelief_->setObjectName(QStringLiteral("recoveredRelief"));
    recoveredRelief_->setGeometry(2 * Margin + ReliefSide, top + 18, ReliefSide, ReliefSide);

    // The solids beside the reliefs; the section and the figures below all three.
    const int right = 3 * Margin + 2 * ReliefSide;
    constexpr int ShapesWidth = 560, SectionHeight = 190, FiguresWidth = 290;
    shapes_ = new ShapeView(this);
    shapes_->setObjectName(QStringLiteral("shapes"));
    shapes_->setGeometry(right, top, ShapesWidth, 18 + ReliefSide);
    const int width = right + ShapesWidth + Margin;
    const int below = top + 18 + ReliefSide + 8;
    section_ = new SectionPlot(this);
    section_->setObjectName(QStringLiteral("section"));
    section_->setGeometry(Margin, below, width - 3 * Margin - FiguresWidth, SectionHeight);
    figures_ = new Label(this, QRect(width - Margin - FiguresWidth, below, FiguresWidth, 4 * 17), QString());
    figures_->setObjectName(QStringLiteral("figures"));
    figures_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    status_ = new Label(this, QRect(Margin, below + SectionHeight + 6, width - 2 * Margin, 17),
                        tr("Нет восстановленных наклонов."));
    status_->setObjectName(QStringLiteral("status"));
    setFixedSize(width, status_->geometry().bottom() + 1 + Margin);

    menu_ = new QMenu(this);
    saveHeights_ = addEntry(menu_, tr("Сохранить высоты…"), [this] { save(); });
    saveHeights_->setObjectName(QStringLiteral("saveHeights"));
    saveHeights_->setEnabled(false);
    for (QWidget *picture : {static_cast<QWidget *>(trueRelief_), static_cast<QWidget *>(recoveredRelief_),
                             static_cast<QWidget *>(shapes_)})
        attachMenu(picture, menu_);

    connect(method_, &QComboBox::currentIndexChanged, this, &HeightsWindow::integrate);
    connect(fromTrue_, &QCheckBox::toggled, this, &HeightsWindow::integrate);
    connect(wireframe_, &QCheckBox::toggled, shapes_, &ShapeView::setWireframe);
    connect(trueRelief_, &ReliefView::pointerOverRow, this, &HeightsWindow::showSection);
    connect(recoveredRelief_, &ReliefView::pointerOverRow, this, &HeightsWindow::showSection);
}

void HeightsWindow::setSurface(const surface::HeightField &truth, const recovery::GradientField &recovered,
                               const reflectance::Lighting &light, const QString &stem)
{
    // A new surface starts with the method that suits its domain: the whole
    // rectangle by the cosine transform, a shape on a background over its domain only.
    const bool newSurface = !truth_ || truth_->stamp != truth.stamp;
    if (newSurface) {
        const bool whole = std::all_of(truth.inside.begin(), truth.inside.end(), [](uint8_t in) { return in != 0; });
        const recovery::Integration suited = whole ? recovery::DefaultIntegration : recovery::Integration::Mask;
        const QSignalBlocker quiet(method_);
        for (int i = 0; i < int(recovery::Integrations.size()); ++i) {
            if (recovery::Integrations[std::size_t(i)].method == suited)
                method_->setCurrentIndex(i);
        }
    }
    truth_ = truth;
    recovered_ = recovered;
    trueSlopes_ = recovery::TrueGradients(truth);
    trueHeights_ = recovery::TrueHeights(truth);
    light_ = light;
    stem_ = stem;
    row_ = truth.rows / 2;
    trueRelief_->setRelief(truth.size() ? recovery::ShadedRelief(trueHeights_, light_, Background) : QImage());
    integrate();
}

void HeightsWindow::open(const QWidget *under)
{
    // First by the window that opens it; afterwards where the user left it.
    if (!placed_ && under) {
        move(under->frameGeometry().bottomLeft() + QPoint(0, 8));
        placed_ = true;
    } else if (!placed_ && parentWidget()) {
        move(parentWidget()->window()->frameGeometry().topRight() + QPoint(8, 0));
        placed_ = true;
    }
    show();
    raise();
}

void HeightsWindow::integrate()
{
    if (!truth_)
        return;
    const recovery::Integration method = recovery::Integrations[std::size_t(method_->currentIndex())].method;
    heights_.reset();
    try {
        QElapsedTimer timer;
        timer.start();
        const recovery::Integrated out = recovery::Integrate(fromTrue_->isChecked() ? trueSlopes_ : recovered_, method);
        const double milliseconds = double(timer.nsecsElapsed()) / 1e6;
        const recovery::HeightError error = recovery::Compare(trueHeights_.z, out.heights.z, trueHeights_.inside);
        heights_ = out.heights;
        offset_ = recovery::MeanDifference(trueHeights_.z, heights_->z, trueHeights_.inside);
        figures_->setCaption(
            tr("Метод: %1").arg(method_->currentText()) + u'\n'
            + tr("СКО высот: %1 (%2 % размаха)").arg(figure(error.rms), figure(100 * error.rmsShare)) + u'\n'
            + tr("Наибольшая ошибка: %1 (%2 % размаха)").arg(figure(error.max), figure(100 * error.maxShare))
            + u'\n'
            + tr("Заполнено пикселей: %1    Время: %2 мс").arg(out.filled).arg(rt::formatPattern(milliseconds, 1)));
        status_->setCaption(tr("%1, %2 × %3 пикселей").arg(truth_->caption).arg(truth_->columns).arg(truth_->rows));
    } catch (const recovery::IntegrationError &error) {
        // The heights of a failed integration are not shown in part.
        heights_.reset();
        figures_->setCaption(QString());
        status_->setCaption(error.message());
    }
    saveHeights_->setEnabled(heights_.has_value());
    recoveredRelief_->setRelief(heights_ ? recovery::ShadedRelief(*heights_, light_, Background) : QImage());
    showShapes();
    showSection(row_);
}

void HeightsWindow::showShapes()
{
    if (!heights_) {
        shapes_->setShapes(trueHeights_, {}, light_);
        return;
    }
    recovery::HeightMap lined = *heights_;
    for (double &z : lined.z)
        z += offset_;
    shapes_->setShapes(trueHeights_, lined, light_);
}

void HeightsWindow::showSection(int row)
{
    row_ = row;
    trueRelief_->setMarkedRow(row);
    recoveredRelief_->setMarkedRow(heights_ ? row : -1);
    SectionPlot::Section s;
    if (!truth_ || row < 0 || row >= trueHeights_.rows) {
        section_->setSection(s);
        return;
    }
    s.row = row;
    double low = std::numeric_limits<double>::infinity(), high = -low;
    const auto extend = [&](double z) {
        low = std::min(low, z);
        high = std::max(high, z);
    };
    for (std::size_t i = 0; i < trueHeights_.size(); ++i) {
        if (trueHeights_.inside[i]) {
            extend(trueHeights_.z[i]);
            if (heights_)
                extend(heights_->z[i] + offset_);
        }
    }
    s.low = low <= high ? low : 0.0;
    s.high = low <= high ? high : 0.0;
    for (int c = 0; c < trueHeights_.columns; ++c) {
        const std::size_t i = trueHeights_.at(c, row);
        s.truth.push_back(trueHeights_.z[i]);
        s.inside.push_back(trueHeights_.inside[i]);
        if (heights_)
            s.recovered.push_back(heights_->z[i] + offset_);
    }
    section_->setSection(std::move(s));
}

void HeightsWindow::save()
{
    if (!heights_)
        return;
    saveThroughDialog(saveFolder_, *this, tr("Сохранить высоты"), stem_ + QStringLiteral(".png"),
                      tr("PNG, 16 бит (*.png);;CSV (*.csv);;OBJ (*.obj);;PLY (*.ply)"), [this](const QString &path) {
                          // The dialog has made sure the name ends in one of the filter's.
                          return recovery::HeightBytes(*heights_, *recovery::HeightFormatOf(path));
                      });
}
