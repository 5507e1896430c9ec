// SPDX-License-Identifier: GPL-3.0-or-later
// A stored image shown as large as its box allows: enlarged in whole blocks,
// which keep every pixel sharp, or reduced smoothly, with marked pixels shown
// inverted over it; the pointer is reported in the image's pixels.
#pragma once

#include <QImage>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <vector>

class ZoomedPicture : public QWidget {
    Q_OBJECT
public:
    ZoomedPicture(QWidget *parent, const QRect &geometry);

    // rendition: the image as it is shown in a box of its size (rendition()),
    // made where the work is done; the picture makes its own where the box
    // is another.
    void setImage(const QImage &image, const QImage &rendition = QImage());
    // The image as a box of this size in device pixels shows it at this
    // device pixel ratio; callable on any thread.
    static QImage rendition(const QImage &image, QSize box, qreal pixelRatio = 1);
    // The box in device pixels, for a rendition made elsewhere.
    QSize deviceBox() const;
    // The side the picture asks a layout for; it grows and shrinks with its box.
    void setPreferredSide(int side);
    QSize sizeHint() const override;
    const QImage &image() const { return image_; }
    // Written in the box while there is no image, to say why.
    void setPlaceholder(const QString &text);
    const QString &placeholder() const { return placeholder_; }

    // One flag per image pixel, row by row; the marked ones are shown
    // inverted. Not part of the stored image.
    void setMarks(std::vector<uint8_t> marks);
    void clearMarks();
    const std::vector<uint8_t> &marks() const { return marks_; }

    // The image with its marks, as the screen shows it at the image's size.
    QImage shownImage() const;

    // The image pixel under a point of the widget; none off the image.
    std::optional<QPoint> pixelAt(QPointF at) const;

    // The keyboard's probe: the arrow keys move it over the image as the
    // pointer would (with Shift ten pixels a step); none before the first key.
    std::optional<QPoint> keyProbe() const { return keyProbe_; }

signals:
    void pointerMoved(int column, int row);
    // The pointer left the image, or a pop-up or a dialog came over it.
    void pointerLeft();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool event(QEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

public:
    // Where the image is drawn, centred: enlarged in whole blocks of device
    // pixels, or reduced to the device pixels of the box.
    QRect imageArea() const;
    static QRect areaIn(QSize image, QSize box);

private:

    QImage image_;
    QImage shown_; // the image with its marks as the box shows it; null until drawn
    std::vector<uint8_t> marks_;
    int preferredSide_ = 200;
    std::optional<QPoint> keyProbe_;
    QString placeholder_;
};
