/*
 * Implements the window's controls on top of Qt widgets, chiefly a picture box that keeps its
 * drawing in a stored image. Points and plotted lines are written into that image, while line
 * controls are mixed over a copy of it at paint time, so moving one never damages the drawing
 * beneath. Both kinds of line take their pixels from forEachLinePixel, which keeps plotting,
 * overlay and repaint bounds in agreement. The rest sets up text fields, labels, shapes, buttons,
 * a timer, fonts and message boxes shown through a replaceable function.
 */
#include "controls.h"

#include <QApplication>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Beyond this many pixels from the origin a line is clipped before it is
// walked, so that a wild end point cannot make the walk long.
constexpr double WalkLimit = 1 << 20;

// Cuts the segment to the box; false when nothing of it is inside. A cut end
// lands on the side it crossed, its other coordinate taken from the line in
// intercept form based at the end nearer the box, so that a far end cannot
// wash out the near end's position in rounding (and lines along an axis or at
// 45 degrees stay exact however far both ends are).
bool clipToBox(double &x1, double &y1, double &x2, double &y2, double left, double top, double right,
               double bottom)
{
    const double dx = x2 - x1, dy = y2 - y1;
    // Nearness is measured from the origin, which stands in for the box because the box starts at
    // -1, -1.
    const bool firstNearer = std::fabs(x1) + std::fabs(y1) <= std::fabs(x2) + std::fabs(y2);
    const double xNear = firstNearer ? x1 : x2, yNear = firstNearer ? y1 : y2;
    // A zero slope for a vertical line is never used to cut: both its ends lie beyond the same
    // left or right side, or neither does, and the shared-side test below rejects the first case.
    const double yPerX = dx != 0.0 ? dy / dx : 0.0;
    const double xPerY = dy != 0.0 ? dx / dy : 0.0;
    const double yAtZero = std::fma(-xNear, yPerX, yNear);
    const double xAtZero = std::fma(-yNear, xPerY, xNear);
    const auto outside = [&](double x, double y) {
        // One bit per side: 1 left, 2 right, 4 top, 8 bottom. An end past the top left corner gets
        // 5, and 0 means inside.
        return (x < left ? 1 : x > right ? 2 : 0) | (y < top ? 4 : y > bottom ? 8 : 0);
    };
    int code1 = outside(x1, y1), code2 = outside(x2, y2);
    // Each cut puts one end on a side; rounding at a corner may need a few.
    for (int cut = 0; cut < 8; ++cut) {
        if ((code1 | code2) == 0)
            return true;
        // A bit set in both codes puts both ends beyond the same side, so no part of the segment
        // can reach the box.
        if (code1 & code2)
            return false;
        const bool first = code1 != 0;
        int &code = first ? code1 : code2;
        double &x = first ? x1 : x2;
        double &y = first ? y1 : y2;
        // For a box from -1 to 100 and a segment from (0, 0) to (4000000, 2000000), the far end
        // has code 10. The right side is cut first: x becomes 100 and y becomes 100 * 0.5 = 50,
        // which is inside, so one cut is enough.
        if (code & 3) {
            x = (code & 1) ? left : right;
            y = std::fma(x, yPerX, yAtZero);
        } else {
            y = (code & 4) ? top : bottom;
            x = std::fma(y, xPerY, xAtZero);
        }
        code = outside(x, y);
    }
    // A segment still unsettled after the last cut counts as outside and is not drawn.
    return false;
}

// Halves go up, also below zero: 2.5 gives 3 and -1.5 gives -1. The cast needs a finite value
// within the integer range, which the caller's checks ensure.
int64_t nearestPixel(double v) { return static_cast<int64_t>(std::floor(v + 0.5)); }

QColor resolve(Colour colour) { return colour.toQColor(QApplication::palette()); }

} // namespace

// Walks the line by integer error steps (Bresenham), both end pixels included, and calls f only
// for pixels on the picture. A line whose ends round to the same pixel calls f at most once.
void forEachLinePixel(double x1, double y1, double x2, double y2, int width, int height,
                      const std::function<void(int, int)> &f)
{
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2))
        return;
    const auto far = [](double v) { return std::fabs(v) > WalkLimit; };
    // Lines within the limit are walked unclipped, since moving an end to the box and rounding it
    // could shift the pixels in between. The box reaches one pixel past the picture, so a cut end
    // falls just out of sight.
    if (far(x1) || far(y1) || far(x2) || far(y2)) {
        if (!clipToBox(x1, y1, x2, y2, -1.0, -1.0, double(width), double(height)))
            return;
    }
    int64_t x = nearestPixel(x1), y = nearestPixel(y1);
    const int64_t xEnd = nearestPixel(x2), yEnd = nearestPixel(y2);
    const int64_t dx = std::llabs(xEnd - x), dy = -std::llabs(yEnd - y);
    const int64_t sx = x < xEnd ? 1 : -1, sy = y < yEnd ? 1 : -1;
    // dy is kept negative, so error balances the two directions. From (0, 0) to (3, 1): dx = 3, dy
    // = -1, error = 2, and the walk visits (0, 0), (1, 0), (2, 1), (3, 1).
    int64_t error = dx + dy;
    for (;;) {
        if (x >= 0 && x < width && y >= 0 && y < height)
            f(int(x), int(y));
        if (x == xEnd && y == yEnd)
            break;
        // Taken once for both tests, so that the x step does not influence the y test and one pass
        // can make a diagonal step.
        const int64_t twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x += sx;
        }
        if (twice <= dx) {
            error += dx;
            y += sy;
        }
    }
}

// ---------------------------------------------------------------- LineControl

LineControl::LineControl(PictureBox *owner, Colour colour, int rasterOp)
    : owner_(owner), colour_(colour), rasterOp_(rasterOp)
{
}

// The old bounds must be taken before the change runs, because the pixels the line leaves need
// repainting as much as those it reaches. A line hidden both before and after asks for no repaint.
void LineControl::changed(const std::function<void()> &change)
{
    const bool wasShown = visible_;
    const QRect before = bounds();
    change();
    if (wasShown || visible_)
        owner_->repaintArea(before.united(bounds()));
}

// Each setter repaints on its own; Qt merges the requests of several calls in a row into fewer
// paint events.
void LineControl::setX1(float v) { changed([&] { x1_ = v; }); }
void LineControl::setY1(float v) { changed([&] { y1_ = v; }); }
void LineControl::setX2(float v) { changed([&] { x2_ = v; }); }
void LineControl::setY2(float v) { changed([&] { y2_ = v; }); }
void LineControl::setVisible(bool visible) { changed([&] { visible_ = visible; }); }
void LineControl::setRasterOp(int op) { changed([&] { rasterOp_ = op; }); }

// Found by walking the line, so it covers only pixels on the picture and is empty for a line
// wholly outside. Uniting with an empty rectangle leaves the other one unchanged.
QRect LineControl::bounds() const
{
    QRect area;
    const QImage &image = owner_->image();
    forEachLinePixel(x1_, y1_, x2_, y2_, image.width(), image.height(),
                     [&](int x, int y) { area |= QRect(x, y, 1, 1); });
    return area;
}

// ---------------------------------------------------------------- PictureBox

class PictureBox::Client : public QWidget {
public:
    explicit Client(PictureBox *owner) : QWidget(owner), owner_(owner)
    {
        // Without tracking, Qt sends move events only while a button is held.
        setMouseTracking(true);
        // Qt does not erase the background first, so painting has to cover the whole client; the
        // stored image has the client's size for that.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        owner_->paintClient(painter, event->rect());
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        // Relative to the client, so the border is already excluded and (0, 0) is the image's
        // first pixel.
        const QPointF at = event->position();
        emit owner_->pointerMoved(float(at.x()), float(at.y()));
    }

private:
    PictureBox *owner_;
};

PictureBox::PictureBox(QWidget *parent, const QRect &geometry, bool bordered, Colour background,
                       Colour foreground)
    : QWidget(parent), bordered_(bordered), background_(background), foreground_(foreground)
{
    setGeometry(geometry);
    const int border = bordered ? 1 : 0;
    client_ = new Client(this);
    client_->setGeometry(border, border, geometry.width() - 2 * border, geometry.height() - 2 * border);
    // The drawing code casts scan lines to uint32_t, which relies on this 32-bit format. A
    // bordered box of 102 by 52 gets an image of 100 by 50.
    image_ = QImage(client_->size(), QImage::Format_RGB32);
    image_.fill(resolve(background_));
}

void PictureBox::cls()
{
    image_.fill(resolve(background_));
    // The next lineTo starts from the origin again. Line controls are not part of the image and
    // survive the clearing.
    current_ = QPointF(0, 0);
    imageChanged();
}

void PictureBox::pset(float x, float y, Colour colour)
{
    // The nearest pixel, floor(v + 0.5), tested in double before any conversion:
    // a far or NaN coordinate must not reach the integer cast.
    const double cx = double(x) + 0.5, cy = double(y) + 0.5;
    if (cx >= 0.0 && cx < image_.width() && cy >= 0.0 && cy < image_.height()) {
        reinterpret_cast<uint32_t *>(image_.scanLine(int(cy)))[int(cx)] = resolve(colour).rgb();
        imageChanged();
    }
    // Moves even when the point is off the picture, so a plot that starts outside enters along the
    // right line.
    current_ = QPointF(x, y);
}

void PictureBox::drawLinePixels(double x1, double y1, double x2, double y2, uint32_t argb)
{
    bool drawn = false;
    forEachLinePixel(x1, y1, x2, y2, image_.width(), image_.height(), [&](int x, int y) {
        reinterpret_cast<uint32_t *>(image_.scanLine(y))[x] = argb;
        drawn = true;
    });
    // Drawing marks the whole interior for repainting: one flag however many
    // segments a plot is made of.
    if (drawn)
        imageChanged();
}

// Continues from the end of the last pset, line or lineTo. A NaN point leaves a gap on both sides:
// the segment to it and the one from it are skipped, and drawing resumes with the segment after.
void PictureBox::lineTo(float x, float y, Colour colour)
{
    drawLinePixels(current_.x(), current_.y(), x, y, resolve(colour).rgb());
    current_ = QPointF(x, y);
}

void PictureBox::line(float x1, float y1, float x2, float y2, Colour colour)
{
    drawLinePixels(x1, y1, x2, y2, resolve(colour).rgb());
    current_ = QPointF(x2, y2);
}

LineControl *PictureBox::addLine(Colour colour, int rasterOp)
{
    // The picture owns the control, so callers must not delete the returned pointer. Growing the
    // list moves only the unique_ptr, not the control.
    lines_.push_back(std::make_unique<LineControl>(this, colour, rasterOp));
    return lines_.back().get();
}

void PictureBox::repaintArea(const QRect &area)
{
    if (!area.isEmpty())
        client_->update(area);
}

// Expects a 32-bit target whose top left pixel is the picture's pixel at area.topLeft(). Each line
// is walked in full and filtered by area, so a partial repaint gives the same pixels as a full
// one.
void PictureBox::overlay(QImage &target, const QRect &area) const
{
    // Where visible lines cross, the later one in the list decides the pixel, since it mixes with
    // the stored image and not with the target.
    for (const auto &line : lines_) {
        if (!line->isVisible())
            continue;
        const uint32_t pen = line->colour().argb();
        const int op = line->rasterOp();
        forEachLinePixel(line->x1(), line->y1(), line->x2(), line->y2(), image_.width(), image_.height(),
                         [&](int x, int y) {
                             if (!area.contains(x, y))
                                 return;
                             auto *pixel = reinterpret_cast<uint32_t *>(target.scanLine(y - area.top())) + (x - area.left());
                             // Each covered pixel is mixed once from the stored image,
                             // however many strokes cross it.
                             const uint32_t stored = reinterpret_cast<const uint32_t *>(image_.constScanLine(y))[x];
                             *pixel = applyRasterOp(op, stored, pen);
                         });
    }
}

QImage PictureBox::shownImage() const
{
    QImage shown = image_.copy();
    overlay(shown, shown.rect());
    return shown;
}

void PictureBox::paintClient(QPainter &painter, const QRect &area) const
{
    // Copying beyond the image's edge would pad the copy with blank pixels, so the area is cut to
    // the image first.
    const QRect clipped = area & image_.rect();
    if (clipped.isEmpty())
        return;
    QImage part = image_.copy(clipped);
    overlay(part, clipped);
    painter.drawImage(clipped.topLeft(), part);
}

void PictureBox::paintEvent(QPaintEvent *)
{
    if (!bordered_)
        return;
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

// ---------------------------------------------------------------- TextField

TextField::TextField(QWidget *parent, const QRect &geometry, const QString &text, Qt::Alignment alignment)
    : QLineEdit(parent)
{
    setGeometry(geometry);
    setAlignment(alignment | Qt::AlignVCenter);
    setTextMargins(0, 0, 0, 0);
    setText(text);
    applyColours();
    // Connected after setText, so the initial text does not raise change.
    connect(this, &QLineEdit::textChanged, this, &TextField::change);
}

void TextField::setBackColor(Colour colour)
{
    back_ = colour;
    applyColours();
}

void TextField::setForeColor(Colour colour)
{
    fore_ = colour;
    applyColours();
}

void TextField::applyColours()
{
    // Starts from the field's current palette, so the roles not set here are kept.
    QPalette p = palette();
    p.setColor(QPalette::Base, resolve(back_));
    p.setColor(QPalette::Text, resolve(fore_));
    setPalette(p);
}

// ---------------------------------------------------------------- MultiLineText

MultiLineText::MultiLineText(QWidget *parent, const QRect &geometry, const QString &text) : QTextEdit(parent)
{
    setGeometry(geometry);
    setFrameShape(QFrame::NoFrame);
    setReadOnly(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    document()->setDocumentMargin(0);
    QPalette p = palette();
    p.setColor(QPalette::Base, resolve(colours::ButtonFace));
    setPalette(p);
    setPlainText(text);
    // setAlignment acts on the selected paragraphs, so the text has to be in place and wholly
    // selected first; moving the cursor to the start afterwards drops the selection.
    selectAll();
    setAlignment(Qt::AlignHCenter);
    QTextCursor cursor = textCursor();
    cursor.movePosition(QTextCursor::Start);
    setTextCursor(cursor);
}

// ---------------------------------------------------------------- Label

Label::Label(QWidget *parent, const QRect &geometry, const QString &caption, Qt::Alignment alignment, bool opaque)
    : QLabel(caption, parent)
{
    setGeometry(geometry);
    setAlignment(alignment | Qt::AlignTop);
    // A caption containing angle brackets is shown as written and not read as rich text.
    setTextFormat(Qt::PlainText);
    setAutoFillBackground(opaque);
}

// ---------------------------------------------------------------- Shape

Shape::Shape(QWidget *parent, const QRect &geometry, Colour border, Colour fill)
    : QWidget(parent), border_(border), fill_(fill)
{
    setGeometry(geometry);
}

void Shape::setFillColour(Colour colour)
{
    fill_ = colour;
    update();
}

void Shape::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), resolve(fill_));
    painter.setPen(resolve(border_));
    // A one-pixel pen draws a rectangle one pixel wider and higher than its size, so it is shrunk
    // to keep the right and bottom edges inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

// ---------------------------------------------------------------- buttons

CommandButton::CommandButton(QWidget *parent, const QRect &geometry, const QString &caption)
    : QPushButton(caption, parent)
{
    setGeometry(geometry);
}

void CommandButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // The style draws the button without its caption, which is then painted on top with word
    // wrapping, something QPushButton does not do itself.
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    painter.drawText(rect().adjusted(3, 1, -3, -1), Qt::AlignCenter | Qt::TextWordWrap, text());
}

OptionButton::OptionButton(QWidget *parent, const QRect &geometry, const QString &caption)
    : QRadioButton(caption, parent)
{
    setGeometry(geometry);
}

// ---------------------------------------------------------------- Timer

Timer::Timer(QObject *parent) : QObject(parent)
{
    connect(&timer_, &QTimer::timeout, this, &Timer::tick);
}

void Timer::setInterval(int milliseconds)
{
    // Setting an interval on a running timer restarts its count, even when the value is the same.
    interval_ = milliseconds;
    // A QTimer with interval 0 fires on every pass of the event loop; here 0
    // means no ticks.
    if (milliseconds > 0)
        timer_.start(milliseconds);
    else
        timer_.stop();
}

// ---------------------------------------------------------------- messages

namespace messages {
namespace {
void showModal(QWidget *parent, const QString &text, int style)
{
    const auto icon = style == StyleCritical ? QMessageBox::Critical : QMessageBox::NoIcon;
    QMessageBox box(icon, QStringLiteral("Велинора"), text, QMessageBox::Ok, parent);
    // Blocks the caller until the box is closed, while events go on being handled.
    box.exec();
}
// A function-local static is built on first use, so it is ready however early show or replace is
// called.
Shower &current()
{
    static Shower shower = showModal;
    return shower;
}
} // namespace

void show(QWidget *parent, const QString &text, int style) { current()(parent, text, style); }

// Returns the function that was in force, so that a caller can put it back later.
Shower replace(Shower shower)
{
    Shower previous = std::move(current());
    current() = std::move(shower);
    return previous;
}
} // namespace messages

// ---------------------------------------------------------------- fonts

namespace fonts {
namespace {
// The first installed family is used. Sizes are pixels, points * 96 / 72 rounded: 8 points give
// 10.67, so 11, and 11 points give 14.67, so 15.
QFont sans(int pixelSize, bool bold = false, bool italic = false)
{
    QFont font;
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}
} // namespace

// Point sizes at 96 dots per inch, so that captions fit their designed boxes
// whatever the screen's dpi.
QFont defaultFont() { return sans(11); }
QFont tahoma8() { return sans(11); }
QFont tahoma10Bold() { return sans(13, true); }
QFont tahoma11Italic() { return sans(15, false, true); }
// Uses the same families as the others; 14 points come to 18.67, so 19 pixels.
QFont symbol14() { return sans(19); }
} // namespace fonts
