// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls.h"

#include <QApplication>
#include <QFileDialog>
#include <QRegularExpression>
#include <QMessageBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Implements the windows' picture boxes, text fields, labels and buttons, and the messages and
// file dialogs they put to the user. A PictureBox keeps its drawing in canvas_; the overlay image
// and the line controls are laid over a copy of it when its Client child paints, enlarged by the
// block size. Mouse events on the Client come out as signals of the PictureBox, in stored pixels.
// Messages and file dialogs go through functions held in statics, and each replace function swaps
// one and hands back its predecessor.
QColor resolve(Colour colour) { return colour.resolved(); }

} // namespace

// ---------------------------------------------------------------- LineControl

LineControl::LineControl(PictureBox *owner, Colour colour, RasterOp rasterOp, const QString &name)
    : owner_(owner), name_(name), colour_(colour), rasterOp_(rasterOp)
{
}

// Runs a setter's change and repaints what the line covered before together with what it covers
// after, so that a moved or hidden line leaves no trace. A line hidden both before and after costs
// no repaint.
void LineControl::changed(const std::function<void()> &change)
{
    const bool wasShown = visible_;
    const QSize size = owner_->image().size();
    // Has to be taken before change() runs, as the old ends are lost afterwards.
    const QRect before = strokeBounds(stroke(), size);
    change();
    if (wasShown || visible_)
        owner_->repaintArea(before.united(strokeBounds(stroke(), size)));
}

// Each setter asks for its own repaint; Qt merges the requests, so moving both ends still ends in
// one painting.
void LineControl::setX1(float v) { changed([&] { x1_ = v; }); }
void LineControl::setY1(float v) { changed([&] { y1_ = v; }); }
void LineControl::setX2(float v) { changed([&] { x2_ = v; }); }
void LineControl::setY2(float v) { changed([&] { y2_ = v; }); }
void LineControl::setVisible(bool visible) { changed([&] { visible_ = visible; }); }
void LineControl::setRasterOp(RasterOp op) { changed([&] { rasterOp_ = op; }); }

// ---------------------------------------------------------------- PictureBox

class PictureBox::Client : public QWidget {
public:
    explicit Client(PictureBox *owner) : QWidget(owner), owner_(owner)
    {
        // Without tracking, moves would arrive only while a button is held. The opaque attribute
        // stops Qt from clearing the background first, so paintClient has to fill the whole
        // exposed area.
        setMouseTracking(true);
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
        // A release that went elsewhere shows here as a move without the button.
        if (!(event->buttons() & Qt::LeftButton))
            owner_->abandonLeft();
        // The place keeps its fraction: at block size 4, a pointer 10 pixels in is at 2.5.
        const QPointF at = stored(event);
        emit owner_->pointerMoved(float(at.x()), float(at.y()));
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        // The base class ignores the event, which passes another button's press on to the
        // PictureBox.
        if (!left(event, true, &PictureBox::leftPressed))
            QWidget::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (!left(event, false, &PictureBox::leftReleased))
            QWidget::mouseReleaseEvent(event);
    }
    void leaveEvent(QEvent *event) override
    {
        emit owner_->pointerLeft();
        QWidget::leaveEvent(event);
    }

private:
    // A press or release of the left button, told by the owner's signal;
    // false for another button.
    bool left(QMouseEvent *event, bool held, void (PictureBox::*signal)(float, float))
    {
        if (event->button() != Qt::LeftButton)
            return false;
        // Set before the signal goes out: if a slot opens a dialog on the press, the deactivation
        // that follows finds the button held and reports it abandoned.
        owner_->leftHeld_ = held;
        const QPointF at = stored(event);
        emit(owner_->*signal)(float(at.x()), float(at.y()));
        return true;
    }
    // The pointer's place in stored pixels.
    QPointF stored(const QMouseEvent *event) const { return event->position() / owner_->blocks_; }

    PictureBox *owner_;
};

// The canvas is the geometry less the border: a bordered box 102 pixels wide stores 100. The
// Client covers just that interior.
PictureBox::PictureBox(QWidget *parent, const QRect &geometry, bool bordered, Colour background,
                       Colour foreground)
    : QWidget(parent), bordered_(bordered),
      canvas_(geometry.size() - QSize(2, 2) * (bordered ? 1 : 0), background, foreground)
{
    setGeometry(geometry);
    const int border = bordered ? 1 : 0;
    client_ = new Client(this);
    client_->setGeometry(border, border, geometry.width() - 2 * border, geometry.height() - 2 * border);
    // Drawing marks the whole interior for repainting: one flag however many
    // segments a plot is made of.
    canvas_.onChange([this] { imageChanged(); });
}

// The box owns the line. The pointer stays good as more lines are added, since the vector moves
// the unique_ptrs and not the lines themselves.
LineControl *PictureBox::addLine(Colour colour, RasterOp rasterOp, const QString &name)
{
    lines_.push_back(std::make_unique<LineControl>(this, colour, rasterOp, name));
    return lines_.back().get();
}

// The first line added under this name, or null if there is none.
LineControl *PictureBox::line(QStringView name) const
{
    for (const auto &l : lines_)
        if (l->name() == name)
            return l.get();
    return nullptr;
}

// Takes stored pixels and scales them to the Client: at block size 4, a 10 by 2 area at (3, 5)
// becomes 40 by 8 at (12, 20).
void PictureBox::repaintArea(const QRect &area)
{
    if (!area.isEmpty())
        client_->update(QRect(area.topLeft() * blocks_, area.size() * blocks_));
}

void PictureBox::setBlockSize(int k)
{
    // Pointer places and paint areas are divided by the block size, so it must not reach 0.
    k = std::max(k, 1);
    if (k == blocks_)
        return;
    blocks_ = k;
    const int border = bordered_ ? 1 : 0;
    const QSize shown = image().size() * k;
    // The border does not grow with the blocks: a bordered image of 100 by 60 at k = 3 makes a box
    // of 302 by 182.
    resize(shown + QSize(2, 2) * border);
    client_->setGeometry(border, border, shown.width(), shown.height());
    client_->update();
}

// Lines are laid on in the order they were added, and hidden ones are skipped.
void PictureBox::overlay(QImage &target, const QRect &area) const
{
    for (const auto &line : lines_) {
        if (line->isVisible())
            overlayStroke(line->stroke(), image(), target, area);
    }
}

// A null image takes the overlay away; null over null needs no repaint.
void PictureBox::setOverlayImage(const QImage &overlay)
{
    if (overlay.isNull() && overlayImage_.isNull())
        return;
    overlayImage_ = overlay;
    client_->update();
}

// The corner of target stands for area's top left, so target may be just a cut-out of the picture.
// The overlay image goes on first and the lines over it.
void PictureBox::compose(QImage &target, const QRect &area) const
{
    if (!overlayImage_.isNull()) {
        QPainter painter(&target);
        painter.drawImage(QPoint(0, 0), overlayImage_, area);
    }
    overlay(target, area);
}

// The picture with its overlay and lines, at stored size whatever the block size and without the
// border. The canvas stays as it was.
QImage PictureBox::shownImage() const
{
    QImage shown = image().copy();
    compose(shown, shown.rect());
    return shown;
}

void PictureBox::paintClient(QPainter &painter, const QRect &area) const
{
    // Division widens the area to whole blocks: at k = 4, widget columns 5 to 18 touch stored
    // columns 1 to 4, and 4 to 19 are redrawn. Rounding inside a block would otherwise shift the
    // enlarged pixels.
    const int k = blocks_;
    const QRect clipped =
        QRect(QPoint(area.left() / k, area.top() / k), QPoint(area.right() / k, area.bottom() / k)) & image().rect();
    if (clipped.isEmpty())
        return;
    // Only the exposed part is copied and composed, so moving a short line does not cost a whole
    // picture.
    QImage part = image().copy(clipped);
    compose(part, clipped);
    // Without smoothing, a scaled image is drawn in blocks.
    painter.drawImage(QRect(clipped.topLeft() * k, clipped.size() * k), part);
}

void PictureBox::abandonLeft()
{
    if (!leftHeld_)
        return;
    // Cleared before the signal, so that a slot which shifts the focus does not set off a second
    // one for the same press.
    leftHeld_ = false;
    emit leftAbandoned();
}

bool PictureBox::event(QEvent *event)
{
    // A menu about to open takes the pointer, and the release with it; so
    // does another window.
    if (event->type() == QEvent::ContextMenu || event->type() == QEvent::WindowDeactivate) {
        // The Client leaves a context menu event unhandled, and it travels up to here. The event
        // still goes on to the base class, so the menu can open.
        abandonLeft();
        emit pointerLeft();
    }
    return QWidget::event(event);
}

void PictureBox::focusOutEvent(QFocusEvent *event)
{
    // A drag also ends when the keyboard focus goes elsewhere.
    abandonLeft();
    QWidget::focusOutEvent(event);
}

void PictureBox::keyPressEvent(QKeyEvent *event)
{
    // The handler, if set, sees the key first; when it returns false the key takes its usual way
    // to the base class.
    if (keyHandler_ && keyHandler_(event->key(), event->modifiers()))
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

void PictureBox::paintEvent(QPaintEvent *)
{
    if (!bordered_)
        return;
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Dark));
    // A one-pixel pen draws the right and bottom edges just outside the rectangle given, hence the
    // -1 to keep them within the widget.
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
    // Connected after setText, so the initial text does not count as a change.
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

// Starts from the present palette, so its other roles are kept, and writes both colours whichever
// of them was set.
void TextField::applyColours()
{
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
    // The text area takes the colour of a button face rather than that of an input field.
    p.setColor(QPalette::Base, resolve(colours::ButtonFace));
    setPalette(p);
    setCaption(text);
}

void MultiLineText::setCaption(const QString &text)
{
    setPlainText(text);
    // Alignment applies to the selected paragraphs; without this, just the first line of a caption
    // of several would be centred.
    selectAll();
    setAlignment(Qt::AlignHCenter);
    QTextCursor cursor = textCursor();
    // Moving the cursor drops the selection, which would otherwise stay highlighted.
    cursor.movePosition(QTextCursor::Start);
    setTextCursor(cursor);
}

// ---------------------------------------------------------------- Label

Label::Label(QWidget *parent, const QRect &geometry, const QString &caption, Qt::Alignment alignment, bool opaque)
    : QLabel(caption, parent)
{
    setGeometry(geometry);
    setAlignment(alignment | Qt::AlignTop);
    // A caption containing < or & is shown as written instead of being tried as rich text.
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
    // Colours are resolved at each painting. The fill covers the whole rectangle first, and the
    // border is drawn over its edge.
    painter.fillRect(rect(), resolve(fill_));
    painter.setPen(resolve(border_));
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
    // The style draws the button's face without its caption, which is then drawn by hand so that
    // it can wrap over several lines.
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);
    // The style no longer greys the text, so the disabled colour is picked here.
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

// Sets the ticks going as well: a positive interval starts the timer, or restarts its wait if it
// is running, while 0 or less stops it.
void Timer::setInterval(int milliseconds)
{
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
// Returns once the user has closed the box. Styles other than Critical show no icon.
void showModal(QWidget *parent, const QString &text, MessageStyle style)
{
    const auto icon = style == MessageStyle::Critical ? QMessageBox::Critical : QMessageBox::NoIcon;
    QMessageBox box(icon, QCoreApplication::translate("Messages", "Велинора"), text, QMessageBox::Ok, parent);
    box.exec();
}
// Returned by reference, so that replace() can write to the same object show() calls.
Shower &current()
{
    static Shower shower = showModal;
    return shower;
}
} // namespace

void show(QWidget *parent, const QString &text, MessageStyle style) { current()(parent, text, style); }

Shower replace(Shower shower)
{
    // The old function is moved out before the new one goes in; a caller can keep it and put it
    // back later.
    Shower previous = std::move(current());
    current() = std::move(shower);
    return previous;
}
} // namespace messages

// ---------------------------------------------------------------- file dialogs

namespace fileDialogs {
namespace {
// The askers in force, one per question; both take the same arguments.
enum class Question { Save, Open };

// Returns a reference to one of two statics, which works because SaveAsker and OpenAsker are the
// same type.
SaveAsker &current(Question question)
{
    static SaveAsker save = [](QWidget *parent, const QString &caption, const QString &proposed,
                                const QString &filter) {
        QFileDialog dialog(parent, caption, proposed, filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // A name typed without an extension gets the chosen filter's.
        const auto extensionOf = [](const QString &nameFilter) {
            // Takes the first extension of the filter: "Images (*.png *.jpg)" gives png. "All
            // files (*)" has no match and gives an empty string, which means no suffix is added.
            static const QRegularExpression pattern(QStringLiteral(R"(\*\.(\w+))"));
            return pattern.match(nameFilter).captured(1);
        };
        // Set here for the filter selected at the start, since filterSelected comes only when the
        // user picks one.
        dialog.setDefaultSuffix(extensionOf(dialog.selectedNameFilter()));
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                         [&](const QString &chosen) { dialog.setDefaultSuffix(extensionOf(chosen)); });
        // A cancelled dialog answers with an empty name, as getOpenFileName does for the open
        // question.
        if (dialog.exec() != QDialog::Accepted)
            return QString();
        return dialog.selectedFiles().value(0);
    };
    static OpenAsker open = [](QWidget *parent, const QString &caption, const QString &folder,
                               const QString &filter) {
        return QFileDialog::getOpenFileName(parent, caption, folder, filter);
    };
    return question == Question::Save ? save : open;
}

// Serves both questions; the function returned is the one to pass back to restore the earlier
// behaviour.
SaveAsker replaced(Question question, SaveAsker asker)
{
    SaveAsker previous = std::move(current(question));
    current(question) = std::move(asker);
    return previous;
}
} // namespace

QString askSaveName(QWidget *parent, const QString &caption, const QString &proposed, const QString &filter)
{
    return current(Question::Save)(parent, caption, proposed, filter);
}

SaveAsker replace(SaveAsker asker) { return replaced(Question::Save, std::move(asker)); }

QString askOpenName(QWidget *parent, const QString &caption, const QString &folder, const QString &filter)
{
    return current(Question::Open)(parent, caption, folder, filter);
}

OpenAsker replaceOpen(OpenAsker asker) { return replaced(Question::Open, std::move(asker)); }

namespace {
// Kept apart from current() because it answers with a list of names, which is empty when the user
// cancels.
OpenManyAsker &currentMany()
{
    static OpenManyAsker many = [](QWidget *parent, const QString &caption, const QString &folder,
                                   const QString &filter) {
        return QFileDialog::getOpenFileNames(parent, caption, folder, filter);
    };
    return many;
}

// A folder question has no filter, so its asker takes one argument fewer than the others.
FolderAsker &currentFolder()
{
    static FolderAsker folder = [](QWidget *parent, const QString &caption, const QString &start) {
        return QFileDialog::getExistingDirectory(parent, caption, start);
    };
    return folder;
}
} // namespace

QStringList askOpenNames(QWidget *parent, const QString &caption, const QString &folder, const QString &filter)
{
    return currentMany()(parent, caption, folder, filter);
}

// The same exchange as replaced(), for the question that allows several files.
OpenManyAsker replaceOpenMany(OpenManyAsker asker)
{
    OpenManyAsker previous = std::move(currentMany());
    currentMany() = std::move(asker);
    return previous;
}

QString askFolder(QWidget *parent, const QString &caption, const QString &folder)
{
    return currentFolder()(parent, caption, folder);
}

// Stays in force for later askFolder calls until replaced again.
FolderAsker replaceFolder(FolderAsker asker)
{
    FolderAsker previous = std::move(currentFolder());
    currentFolder() = std::move(asker);
    return previous;
}
} // namespace fileDialogs
