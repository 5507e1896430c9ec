// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/sectionplot.h"

#include "runtime/colour.h"
#include "runtime/runtime.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

// Draws the heights along one image row as up to two curves over one height axis, with axis
// labels, a caption and a legend. setSection stores the data and asks for a repaint; paintEvent
// works everything out again from section_, so no layout is kept between paints. The grey frame
// appears even when there is nothing to plot, while the rest needs a row, at least one column and
// some room inside the frame.
SectionPlot::SectionPlot(QWidget *parent) : QWidget(parent) {}

void SectionPlot::setSection(Section section)
{
    section_ = std::move(section);
    update();
}

QColor SectionPlot::truthColour() { return QColor(30, 80, 200); }
QColor SectionPlot::recoveredColour() { return QColor(220, 60, 20); }

namespace {

// Three significant digits of the axis' span: a height far below it is 0.
QString heightText(double value, double span)
{
    // With a span of 200 the limit is 0.2, so 0.15 is written as 0 while 0.25 keeps its digits.
    if (std::fabs(value) < 1e-3 * span)
        value = 0;
    return rt::formatNumber(value, 'g', 3);
}

} // namespace

void SectionPlot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    const QFontMetrics metrics(font());
    const Section &s = section_;
    // An axis without extent gets a span of 1, which keeps the division in curve finite; the upper
    // label then reads low + 1.
    const double span = s.high > s.low ? s.high - s.low : 1.0;
    const QString highText = heightText(s.low + span, span), lowText = heightText(s.low, span);
    const int axisWidth = std::max(metrics.horizontalAdvance(highText), metrics.horizontalAdvance(lowText)) + 8;
    const QRectF plot(axisWidth, metrics.height() + 10, width() - axisWidth - 10,
                      height() - 2 * metrics.height() - 18);
    painter.setPen(QColor(160, 160, 160));
    painter.drawRect(plot);
    const std::size_t columns = s.inside.size();
    if (s.row < 0 || columns == 0 || plot.width() <= 0 || plot.height() <= 0)
        return;

    painter.setPen(colours::WindowText.resolved());
    painter.drawText(QRectF(0, plot.top() - metrics.height() / 2.0, axisWidth - 4, metrics.height()),
                     Qt::AlignRight | Qt::AlignVCenter, highText);
    painter.drawText(QRectF(0, plot.bottom() - metrics.height() / 2.0, axisWidth - 4, metrics.height()),
                     Qt::AlignRight | Qt::AlignVCenter, lowText);
    painter.drawText(QRectF(plot.left(), plot.bottom() + 2, plot.width(), metrics.height()), Qt::AlignHCenter,
                     tr("Строка %1, столбцы 0–%2").arg(s.row).arg(columns - 1));

    // Five columns over 400 pixels stand 100 apart, the first on the left edge and the last on the
    // right. A single column has no interval to divide by and stays on the left edge.
    const double across = columns > 1 ? plot.width() / double(columns - 1) : 0.0;
    const auto curve = [&](const std::vector<double> &z) {
        // Columns off the domain break the curve.
        QPainterPath path;
        bool drawing = false;
        for (std::size_t c = 0; c < z.size(); ++c) {
            if (!s.inside[c]) {
                // The next column inside then begins with moveTo, so no line bridges the gap.
                drawing = false;
                continue;
            }
            const QPointF at(plot.left() + double(c) * across, plot.bottom() - (z[c] - s.low) / span * plot.height());
            if (drawing)
                path.lineTo(at);
            else
                path.moveTo(at);
            drawing = true;
        }
        return path;
    };
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Heights outside the axis are cut at the frame instead of running over the labels; the extra
    // pixel leaves room for lines along the edge. The clip has to go again before the legend,
    // which lies above the plot.
    painter.setClipRect(plot.adjusted(-1, -1, 1, 1));
    if (!s.truth.empty())
        painter.strokePath(curve(s.truth), QPen(truthColour(), 2));
    if (!s.recovered.empty())
        painter.strokePath(curve(s.recovered), QPen(recoveredColour(), 1.5, Qt::DashLine));
    painter.setClipping(false);
    painter.setRenderHint(QPainter::Antialiasing, false);

    // The legend, above the plot at its right.
    struct Entry {
        QColor colour;
        QString text;
    };
    std::vector<Entry> entries;
    if (!s.truth.empty())
        entries.push_back({truthColour(), tr("истинная")});
    if (!s.recovered.empty())
        entries.push_back({recoveredColour(), tr("восстановленная")});
    double x = plot.right();
    // Laid out from the right edge leftward, hence the reverse walk: the first entry ends up
    // leftmost. Each takes its text's width, then 26 pixels for a 20-pixel line and a gap of 6,
    // then 12 before the next entry.
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        x -= metrics.horizontalAdvance(entry->text);
        painter.setPen(colours::WindowText.resolved());
        painter.drawText(QPointF(x, metrics.ascent() + 3), entry->text);
        x -= 26;
        painter.setPen(QPen(entry->colour, 2));
        const double y = 3 + metrics.height() / 2.0;
        painter.drawLine(QPointF(x, y), QPointF(x + 20, y));
        x -= 12;
    }
}
