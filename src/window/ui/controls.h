// SPDX-License-Identifier: GPL-3.0-or-later
// The controls the window is built from, on Qt Widgets: each keeps the colour
// values the program set (system or composed), works in pixels and raises its
// events synchronously, as the program's handlers expect.
#pragma once

#include "runtime/colour.h"
#include "runtime/fonts.h"
#include "runtime/raster.h"

#include <QImage>
#include <QStringList>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class PictureBox;

// A line drawn over a picture box's stored image without changing it: the
// screen shows each covered pixel mixed with the line's colour by its raster
// operation.
class LineControl {
public:
    LineControl(PictureBox *owner, Colour colour, RasterOp rasterOp, const QString &name = QString());

    // The name the box finds the line by.
    const QString &name() const { return name_; }

    float x1() const { return x1_; }
    float y1() const { return y1_; }
    float x2() const { return x2_; }
    float y2() const { return y2_; }
    void setX1(float v);
    void setY1(float v);
    void setX2(float v);
    void setY2(float v);

    bool isVisible() const { return visible_; }
    void setVisible(bool visible);
    RasterOp rasterOp() const { return rasterOp_; }
    void setRasterOp(RasterOp op);

    Colour colour() const { return colour_; }
    Stroke stroke() const { return {x1_, y1_, x2_, y2_, colour_, rasterOp_}; }

private:
    void changed(const std::function<void()> &change);

    PictureBox *owner_;
    QString name_;
    Colour colour_;
    float x1_ = 0, y1_ = 0, x2_ = 0, y2_ = 0;
    bool visible_ = false;
    RasterOp rasterOp_;
};

// A picture box: a stored image that it shows and repaints by itself, drawing
// in pixels from the top left of its interior, with a current point, child
// line overlays and a pointer-move event.
class PictureBox : public QWidget {
    Q_OBJECT
public:
    PictureBox(QWidget *parent, const QRect &geometry, bool bordered, Colour background, Colour foreground);

    // The outer size in pixels, border included.
    float pixelWidth() const { return float(width()); }
    float pixelHeight() const { return float(height()); }

    // The stored image (the interior) with its drawing operations; drawing
    // through it repaints the box.
    Canvas &canvas() { return canvas_; }
    void cls() { canvas_.cls(); }

    // The stored image, for code that fills it by scanline. Call
    // imageChanged() once done.
    QImage &image() { return canvas_.image(); }
    const QImage &image() const { return canvas_.image(); }
    void imageChanged() { client_->update(); }

    // The image as the screen shows it: stored pixels, the overlay image
    // over them, the line overlays over both.
    QImage shownImage() const;

    // Drawn over the stored image, not into it (alpha-blended, same size);
    // a null image takes it away.
    void setOverlayImage(const QImage &overlay);
    const QImage &overlayImage() const { return overlayImage_; }

    LineControl *addLine(Colour colour, RasterOp rasterOp, const QString &name = QString());
    // The line of that name, or null.
    LineControl *line(QStringView name) const;

    // Parent for controls placed inside the box (their places are relative to
    // the interior's top left, and they are clipped by the border).
    QWidget *client() const { return client_; }

    Colour background() const { return canvas_.background(); }

    // Box pixels to repaint (interior coordinates).
    void repaintArea(const QRect &area);

    // Keys pressed while the box has the focus go here first; a handler
    // that returns false leaves the key to the window.
    using KeyHandler = std::function<bool(int key, Qt::KeyboardModifiers modifiers)>;
    void setKeyHandler(KeyHandler handler) { keyHandler_ = std::move(handler); }

    // Whether the left button went down here and has not come up or been lost.
    bool leftHeld() const { return leftHeld_; }

    // Shows each stored pixel as a block of k by k screen pixels, never
    // smoothed, and sizes the box to match; drawing, lines and the pointer's
    // places stay in stored pixels. 1 at first.
    void setBlockSize(int k);
    int blockSize() const { return blocks_; }

signals:
    void pointerMoved(float x, float y);
    void leftPressed(float x, float y);
    void leftReleased(float x, float y);
    // The left button pressed here is no longer held, but its release came
    // elsewhere or not at all: a pop-up or a dialog took it, the window lost
    // the focus, or the button came up unseen.
    void leftAbandoned();
    // The pointer is no longer over the picture for the user: it left, or a
    // pop-up, a dialog or another window came over it.
    void pointerLeft();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    class Client;
    friend class Client;
    void paintClient(QPainter &painter, const QRect &area) const;
    void overlay(QImage &target, const QRect &area) const;
    void compose(QImage &target, const QRect &area) const;
    void abandonLeft();

    QWidget *client_;
    bool bordered_;
    Canvas canvas_;
    std::vector<std::unique_ptr<LineControl>> lines_;
    QImage overlayImage_;
    KeyHandler keyHandler_;
    bool leftHeld_ = false;
    int blocks_ = 1;
};

// A text field that keeps the colour values set on it and whose change event
// runs inside every change of its text, also a programmatic one.
class TextField : public QLineEdit {
    Q_OBJECT
public:
    TextField(QWidget *parent, const QRect &geometry, const QString &text, Qt::Alignment alignment);

    Colour backColor() const { return back_; }
    void setBackColor(Colour colour);
    Colour foreColor() const { return fore_; }
    void setForeColor(Colour colour);

signals:
    void change();

private:
    void applyColours();
    Colour back_ = colours::WindowBackground;
    Colour fore_ = colours::WindowText;
};

// A read-only, borderless multi-line text on the button face.
class MultiLineText : public QTextEdit {
    Q_OBJECT
public:
    MultiLineText(QWidget *parent, const QRect &geometry, const QString &text);
    // The text, centred, shown from its first line.
    void setCaption(const QString &text);
};

// A label: transparent unless opaque, caption in the given font and alignment.
class Label : public QLabel {
    Q_OBJECT
public:
    Label(QWidget *parent, const QRect &geometry, const QString &caption, Qt::Alignment alignment = Qt::AlignLeft,
          bool opaque = false);
    void setCaption(const QString &caption) { setText(caption); }
    QString caption() const { return text(); }
};

// A rectangle with a one-pixel border and a solid fill.
class Shape : public QWidget {
    Q_OBJECT
public:
    Shape(QWidget *parent, const QRect &geometry, Colour border, Colour fill);
    int top() const { return y(); }
    void setTop(int top) { move(x(), top); }
    void setShapeHeight(int height) { resize(width(), height); }
    Colour fillColour() const { return fill_; }
    void setFillColour(Colour colour);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Colour border_;
    Colour fill_;
};

// A command button whose caption wraps over several lines when it must.
class CommandButton : public QPushButton {
    Q_OBJECT
public:
    CommandButton(QWidget *parent, const QRect &geometry, const QString &caption);

protected:
    void paintEvent(QPaintEvent *event) override;
};

class OptionButton : public QRadioButton {
    Q_OBJECT
public:
    OptionButton(QWidget *parent, const QRect &geometry, const QString &caption);
};

// A repeating timer whose interval 0 means that it does not tick.
class Timer : public QObject {
    Q_OBJECT
public:
    explicit Timer(QObject *parent);
    int interval() const { return interval_; }
    void setInterval(int milliseconds);

signals:
    void tick();

private:
    QTimer timer_;
    int interval_ = 0;
};

// Modal message boxes go through this one seam so that tests can record them.
enum class MessageStyle : int {
    Plain = 0,
    Critical = 16, // the stop icon and an OK button
};
namespace messages {
using Shower = std::function<void(QWidget *parent, const QString &text, MessageStyle style)>;
void show(QWidget *parent, const QString &text, MessageStyle style);
// Replaces the shower; returns the previous one.
Shower replace(Shower shower);
} // namespace messages

// File dialogs go through this one seam too, so that tests can answer them.
namespace fileDialogs {
// Asks for the name to save under, starting from proposed; empty when the
// user cancels. The dialog itself asks before an existing file is replaced,
// and adds the chosen filter's extension to a name typed without one.
using SaveAsker =
    std::function<QString(QWidget *parent, const QString &caption, const QString &proposed, const QString &filter)>;
QString askSaveName(QWidget *parent, const QString &caption, const QString &proposed, const QString &filter);
// Replaces the asker; returns the previous one.
SaveAsker replace(SaveAsker asker);
// Asks for an existing file to open, starting in folder; empty when the user cancels.
using OpenAsker =
    std::function<QString(QWidget *parent, const QString &caption, const QString &folder, const QString &filter)>;
QString askOpenName(QWidget *parent, const QString &caption, const QString &folder, const QString &filter);
OpenAsker replaceOpen(OpenAsker asker);
// Asks for existing files to open, several at once; empty when the user cancels.
using OpenManyAsker =
    std::function<QStringList(QWidget *parent, const QString &caption, const QString &folder, const QString &filter)>;
QStringList askOpenNames(QWidget *parent, const QString &caption, const QString &folder, const QString &filter);
OpenManyAsker replaceOpenMany(OpenManyAsker asker);
// Asks for an existing folder, starting in folder; empty when the user cancels.
using FolderAsker = std::function<QString(QWidget *parent, const QString &caption, const QString &folder)>;
QString askFolder(QWidget *parent, const QString &caption, const QString &folder);
FolderAsker replaceFolder(FolderAsker asker);
} // namespace fileDialogs
