// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/zoomedpicture.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

// Draws an image centred in a widget and reports which image pixel the mouse or the keyboard
// points at. setImage() and setMarks() store the data and set or drop shown_, the cached picture
// in device pixels; paintEvent() builds it again from shownImage() when its size or pixel ratio no
// longer fits the box. areaIn() does the geometry both for drawing and, through imageArea(), for
// finding the pixel under a point. Marks are checked against the current image, so the image has
// to be set before its marks. Mouse and arrow keys end in the same pointerMoved() and
// pointerLeft() signals.
ZoomedPicture::ZoomedPicture(QWidget *parent, const QRect &geometry) : QWidget(parent)
{
    setGeometry(geometry);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::CrossCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumSize(96, 96);
}

void ZoomedPicture::setImage(const QImage &image, const QImage &rendition)
{
    image_ = image;
    if (marks_.size() != std::size_t(image_.width()) * std::size_t(image_.height()))
        marks_.clear();
    // The caller's rendition carries no marks, so it is taken only when there are none; otherwise
    // a null shown_ makes the next paint compose one.
    shown_ = marks_.empty() ? rendition : QImage();
    update();
}

QImage ZoomedPicture::rendition(const QImage &image, QSize box, qreal pixelRatio)
{
    const QRect area = areaIn(image.size(), box);
    if (area.isEmpty())
        return {};
    // Whole blocks where enlarged, smoothed where reduced.
    QImage shown = area.size() == image.size()
                       ? image
                       : image.scaled(area.size(), Qt::IgnoreAspectRatio,
                                      area.width() < image.width() ? Qt::SmoothTransformation : Qt::FastTransformation);
    // shown may still share its pixels with image here; setting another ratio detaches it, so the
    // caller's image keeps its own.
    shown.setDevicePixelRatio(pixelRatio);
    return shown;
}

QSize ZoomedPicture::deviceBox() const { return (QSizeF(size()) * devicePixelRatioF()).toSize(); }

QRect ZoomedPicture::imageArea() const
{
    const qreal ratio = devicePixelRatioF();
    const QRect device = areaIn(image_.size(), deviceBox());
    return QRectF(device.x() / ratio, device.y() / ratio, device.width() / ratio, device.height() / ratio).toRect();
}

void ZoomedPicture::setPlaceholder(const QString &text)
{
    if (placeholder_ == text)
        return;
    placeholder_ = text;
    update();
}

void ZoomedPicture::setPreferredSide(int side)
{
    preferredSide_ = side;
    updateGeometry();
}

QSize ZoomedPicture::sizeHint() const { return {preferredSide_, preferredSide_}; }

void ZoomedPicture::setMarks(std::vector<uint8_t> marks)
{
    // Marks of another picture than the one on show are none.
    if (marks.size() != std::size_t(image_.width()) * std::size_t(image_.height()))
        marks.clear();
    marks_ = std::move(marks);
    shown_ = QImage();
    update();
}

void ZoomedPicture::clearMarks()
{
    if (marks_.empty())
        return;
    marks_.clear();
    shown_ = QImage();
    update();
}

QImage ZoomedPicture::shownImage() const
{
    if (marks_.empty() || image_.isNull())
        return image_;
    // Converted to 32 bits so that each pixel is one QRgb; scanLine() detaches the copy, which
    // leaves image_ unmarked.
    QImage shown = image_.convertToFormat(QImage::Format_RGB32);
    for (int r = 0; r < shown.height(); ++r) {
        auto *line = reinterpret_cast<QRgb *>(shown.scanLine(r));
        const uint8_t *marked = marks_.data() + std::size_t(r) * std::size_t(shown.width());
        for (int c = 0; c < shown.width(); ++c) {
            // The exclusive-or flips red, green and blue and leaves the top byte: 0xff204060
            // becomes 0xffdfbf9f.
            if (marked[c])
                line[c] ^= 0x00ffffffu;
        }
    }
    return shown;
}

QRect ZoomedPicture::areaIn(QSize image, QSize box)
{
    if (image.isEmpty())
        return {};
    // Whole blocks where the image is smaller than the square, one side's
    // share of it otherwise.
    const int side = std::min(box.width(), box.height());
    const int larger = std::max(image.width(), image.height());
    // The integer division makes the enlargement a whole factor: an image 128 wide in a box of 300
    // gets 300 / 128 = 2, becomes 256 wide and starts at 22. A box of 100 gives an image of 256
    // the factor 0.390625 and a width of 100.
    const double zoom = larger <= side ? double(side / larger) : double(side) / larger;
    const int w = int(std::lround(image.width() * zoom)), h = int(std::lround(image.height() * zoom));
    return {(box.width() - w) / 2, (box.height() - h) / 2, w, h};
}

std::optional<QPoint> ZoomedPicture::pixelAt(QPointF at) const
{
    const QRect area = imageArea();
    if (area.isEmpty() || !QRectF(area).contains(at))
        return std::nullopt;
    const int c = int(std::floor((at.x() - area.x()) * image_.width() / area.width()));
    const int r = int(std::floor((at.y() - area.y()) * image_.height() / area.height()));
    // QRectF::contains() counts the far edges as inside, where the division yields one past the
    // last pixel: 256 * 128 / 256 = 128 in an image 128 wide.
    if (c < 0 || r < 0 || c >= image_.width() || r >= image_.height())
        return std::nullopt;
    return QPoint(c, r);
}

void ZoomedPicture::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // WA_OpaquePaintEvent stops Qt from clearing the widget first, so the whole rectangle has to
    // be filled before anything else.
    painter.fillRect(rect(), palette().window());
    if (image_.isNull()) {
        if (!placeholder_.isEmpty()) {
            painter.setPen(palette().placeholderText().color());
            painter.drawText(rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, placeholder_);
        }
        return;
    }
    const qreal ratio = devicePixelRatioF();
    const QRect device = areaIn(image_.size(), deviceBox());
    // Sizes compare in device pixels, so a resize that changes the area, a screen of another ratio
    // or a null shown_ leads to a new rendition with the marks in it.
    if (shown_.size() != device.size() || shown_.devicePixelRatio() != ratio)
        shown_ = rendition(shownImage(), deviceBox(), ratio);
    painter.drawImage(QPointF(device.x() / ratio, device.y() / ratio), shown_);
    const QRect area = imageArea();
    if (!hasFocus())
        return;
    // The focus, and the keyboard's probe.
    painter.setPen(QPen(palette().highlight().color(), 1, Qt::DashLine));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    if (keyProbe_) {
        const double zx = double(area.width()) / image_.width(), zy = double(area.height()) / image_.height();
        const QRectF pixel(area.left() + keyProbe_->x() * zx, area.top() + keyProbe_->y() * zy, zx, zy);
        painter.setPen(QPen(Qt::red, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(pixel.adjusted(-2, -2, 2, 2));
    }
}

void ZoomedPicture::keyPressEvent(QKeyEvent *event)
{
    int dx = 0, dy = 0;
    switch (event->key()) {
    case Qt::Key_Left: dx = -1; break;
    case Qt::Key_Right: dx = 1; break;
    case Qt::Key_Up: dy = -1; break;
    case Qt::Key_Down: dy = 1; break;
    case Qt::Key_Escape:
        if (keyProbe_) {
            keyProbe_.reset();
            update();
            emit pointerLeft();
            return;
        }
        // Without a probe, Escape goes on to the base class, which lets a parent act on it.
        [[fallthrough]];
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    if (image_.isNull())
        return;
    const int step = event->modifiers() & Qt::ShiftModifier ? 10 : 1;
    // The first arrow key puts the probe at the centre whatever its direction. Later ones move it
    // and the clamp holds it inside, so column 125 of 128 with Shift and Right ends at 127.
    QPoint at = keyProbe_ ? *keyProbe_ + QPoint(dx * step, dy * step) : QPoint(image_.width() / 2, image_.height() / 2);
    at.setX(std::clamp(at.x(), 0, image_.width() - 1));
    at.setY(std::clamp(at.y(), 0, image_.height() - 1));
    keyProbe_ = at;
    update();
    emit pointerMoved(at.x(), at.y());
}

void ZoomedPicture::focusInEvent(QFocusEvent *event)
{
    update();
    QWidget::focusInEvent(event);
}

void ZoomedPicture::mouseMoveEvent(QMouseEvent *event)
{
    if (const auto pixel = pixelAt(event->position()))
        emit pointerMoved(pixel->x(), pixel->y());
    else
        emit pointerLeft();
}

void ZoomedPicture::leaveEvent(QEvent *event)
{
    emit pointerLeft();
    QWidget::leaveEvent(event);
}

bool ZoomedPicture::event(QEvent *event)
{
    // A menu is about to come over the picture.
    if (event->type() == QEvent::ContextMenu)
        emit pointerLeft();
    return QWidget::event(event);
}

void ZoomedPicture::focusOutEvent(QFocusEvent *event)
{
    update();
    emit pointerLeft();
    QWidget::focusOutEvent(event);
}
