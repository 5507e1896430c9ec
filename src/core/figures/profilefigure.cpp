// SPDX-License-Identifier: GPL-3.0-or-later
#include "figures/profilefigure.h"

#include "figures/mapfigure.h"

#include "runtime/fonts.h"

#include <QBuffer>
#include <QFont>
#include <QFontInfo>
#include <QPainter>
#include <QPolygonF>
#include <QSvgGenerator>

#include <algorithm>
#include <array>
#include <vector>

namespace figures {

namespace {

// Draws the interior of the profile panel as pixels on a Canvas or as lines in an SVG document,
// and spells the names of axes, sections and files. Both drawings come from profile::DrawProfile,
// which is given a different target for each. For SVG the target is VectorPlot, which shifts and
// clips each segment and gathers joined ones into a run that is painted when it ends. ProfileSvg
// then adds the frame and, over the angle axis, the labels.
constexpr int Border = 1;

QSize interiorOf(const profile::ProfileInputs &in)
{
    // The panel's size counts the border on both sides, so a panel of 182 x 102 has an interior of
    // 180 x 100.
    return QSize(int(in.width) - 2 * Border, int(in.height) - 2 * Border);
}

// The part of segment a-b inside box; false when none is.
bool clipToBox(QPointF &a, QPointF &b, const QRectF &box)
{
    // Points of the segment are a + t * d, and t0 to t1 is the stretch not yet cut away. At each
    // edge a negative p means the segment comes in, which raises t0, and a positive p that it goes
    // out, which lowers t1. For x from -10 to 30 in a box from 0 to 20, the left edge gives t0 =
    // 10 / 40 = 0.25 and the right edge t1 = 30 / 40 = 0.75, so x runs from 0 to 20.
    double t0 = 0, t1 = 1;
    const QPointF d = b - a;
    const auto edge = [&](double p, double q) {
        // Parallel to this edge there is no crossing, so the side it lies on decides, and the
        // division by zero is avoided. A single point takes this branch at all four edges.
        if (p == 0)
            return q >= 0;
        const double t = q / p;
        if (p < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        return t0 <= t1;
    };
    if (!(edge(-d.x(), a.x() - box.left()) && edge(d.x(), box.right() - a.x()) && edge(-d.y(), a.y() - box.top())
          && edge(d.y(), box.bottom() - a.y())))
        return false;
    // Both new ends are measured from the old a, which the next line overwrites.
    const QPointF start = a;
    a = start + t0 * d;
    b = start + t1 * d;
    return true;
}

// The panel's drawing operations as vector lines through the pixels'
// centres, cut at the panel's edges as its pixels are; each run of joined
// segments in one colour becomes one polyline.
class VectorPlot final : public DrawingTarget {
public:
    VectorPlot(QPainter &painter, const QSize &size, Colour background, Colour foreground)
        : painter_(painter), box_(QPointF(0, 0), size), background_(background), foreground_(foreground)
    {
    }
    // No later segment pushes out the last run, so it is painted here; the painter must still be
    // active.
    ~VectorPlot() override { flush(); }

    void cls() override
    {
        // The pending run belongs to the picture being cleared, so it is dropped rather than
        // painted.
        run_.clear();
        painter_.fillRect(box_, background_.resolved());
        current_ = QPointF(0, 0);
    }
    void pset(float x, float y) override
    {
        // A segment of no length: it moves the current point and gives the following lineTo a run
        // to join.
        current_ = QPointF(x, y);
        segment(current_, current_, foreground_);
    }
    void lineTo(float x, float y) override { lineTo(x, y, foreground_); }
    void lineTo(float x, float y, Colour colour) override
    {
        // The current point keeps the unclipped end, so a line that leaves the box and comes back
        // keeps its true slope.
        const QPointF from = current_;
        current_ = QPointF(x, y);
        segment(from, current_, colour);
    }
    void line(float x1, float y1, float x2, float y2, Colour colour) override
    {
        current_ = QPointF(x2, y2);
        segment(QPointF(x1, y1), current_, colour);
    }

private:
    void segment(QPointF a, QPointF b, Colour colour)
    {
        // Moves from a pixel's corner to its centre: pixel (3, 4) is drawn through (3.5, 4.5).
        // This comes before the clipping, as box_ is measured in the same painter units.
        a += QPointF(0.5, 0.5);
        b += QPointF(0.5, 0.5);
        if (!clipToBox(a, b, box_)) {
            flush();
            return;
        }
        // A segment extends the run only in the same colour and from the point where the run
        // ended. Where clipping has moved its start, a new run begins, so no false line joins the
        // exit to the entry.
        if (run_.isEmpty() || !(colour == runColour_) || run_.last() != a) {
            flush();
            runColour_ = colour;
            run_ << a;
        }
        if (run_.last() != b)
            run_ << b;
    }
    void flush()
    {
        if (run_.size() > 1) {
            painter_.setPen(QPen(runColour_.resolved(), 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter_.drawPolyline(run_);
        }
        run_.clear();
    }

    QPainter &painter_;
    QRectF box_;
    Colour background_, foreground_;
    QPointF current_;
    QPolygonF run_;
    Colour runColour_;
};

struct AngleLabel {
    int degrees;
    const char16_t *text;
};
constexpr std::array<AngleLabel, 5> AngleLabels{{
    {-90, u"-90°"}, {-30, u"-30°"}, {0, u"0°"}, {30, u"30°"}, {90, u"90°"}}};

QFont labelFont()
{
    QFont font = fonts::regular();
    // Named by the face found here, which a viewer is likelier to have.
    font.setFamily(QFontInfo(font).family());
    return font;
}

} // namespace

QString AxisName(profile::Axis axis)
{
    return axis == profile::AxisAngle ? QStringLiteral("angle") : QStringLiteral("gradient");
}

QString SectionName(int16_t section) { return ModelName(profile::SectionModel(section)); }

QStringList SectionNames()
{
    // Pointers are sorted, not entries, so the table keeps its own order, which ModelNames gives
    // out.
    std::vector<const reflectance::ModelEntry *> sectioned;
    for (const reflectance::ModelEntry &entry : reflectance::Models) {
        if (entry.profileSection != reflectance::NoProfileSection)
            sectioned.push_back(&entry);
    }
    std::sort(sectioned.begin(), sectioned.end(),
              [](const auto *a, const auto *b) { return a->profileSection < b->profileSection; });
    QStringList names;
    for (const auto *entry : sectioned)
        names << QString::fromLatin1(entry->name);
    return names;
}

QString ProfileFileStem(const profile::ProfileInputs &inputs)
{
    return QStringLiteral("velinora-profile-%1-%2").arg(AxisName(inputs.axis), SectionName(inputs.section));
}

profile::ProfileInputs ProfileOf(profile::Axis axis, int16_t section, float mapScale, float s, float n)
{
    profile::ProfileInputs in;
    in.axis = axis;
    in.section = section;
    in.mapScale = mapScale;
    in.specularFraction = s;
    in.peakSharpness = n;
    in.width = ProfileWidth;
    in.height = ProfileHeight;
    return in;
}

QImage ProfileImage(const profile::ProfileInputs &inputs)
{
    Canvas canvas(interiorOf(inputs), colours::WindowBackground, colours::WindowText);
    profile::DrawProfile(inputs, canvas);
    return canvas.image();
}

QByteArray ProfileSvg(const profile::ProfileInputs &inputs)
{
    // Room beside the plot for the outer labels' halves, and beneath it for the labels.
    const QSize plot = interiorOf(inputs);
    const bool labelled = inputs.axis == profile::AxisAngle;
    const int margin = 16;
    // The labels take 4 to 20 below the plot, which fits in the 32 that the margin and the extra
    // 16 leave there.
    const QSize size(plot.width() + 2 * margin, plot.height() + 2 * margin + (labelled ? 16 : 0));

    QBuffer buffer;
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(size);
    svg.setViewBox(QRect(QPoint(0, 0), size));
    svg.setTitle(QStringLiteral("Velinora"));
    svg.setDescription(labelled ? QStringLiteral("brightness over the slope angle")
                                : QStringLiteral("brightness over the gradient p"));
    {
        // The painter's scope must end before the buffer is read, as QSvgGenerator writes the
        // document out when painting ends.
        QPainter painter(&svg);
        painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
        painter.translate(margin, margin);
        {
            // Ends with its own scope, so the last polyline is painted before the frame and not
            // over it.
            VectorPlot target(painter, plot, colours::WindowBackground, colours::WindowText);
            profile::DrawProfile(inputs, target);
        }
        painter.setPen(QPen(Colour::system(SystemColour::ButtonShadow).resolved(), 1.0));
        // Half a unit outside the plot, so the pen of width 1 covers the ring from -1 to 0 and
        // none of the plot.
        painter.drawRect(QRectF(-0.5, -0.5, plot.width() + 1, plot.height() + 1));
        if (labelled) {
            painter.setFont(labelFont());
            painter.setPen(colours::WindowText.resolved());
            for (const AngleLabel &label : AngleLabels) {
                // The column of the angle in the panel, less its border.
                const double x = inputs.width / 2.0 + label.degrees * inputs.width / 180.0 - Border;
                // The box reaches 20 to each side of x, which centres the text on its angle. In a
                // panel 362 wide, -90° stands at -1, 0° at 180 and 90° at 361, so half of each
                // outer label lies in the margin.
                const QRectF box(x - 20, plot.height() + 4, 40, 16);
                painter.drawText(box, Qt::AlignHCenter | Qt::AlignTop, QString::fromUtf16(label.text));
            }
        }
    }
    return buffer.data();
}

} // namespace figures
