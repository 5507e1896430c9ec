// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/helpwindow.h"

#include <QEvent>
#include <QMargins>
#include <QScreen>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The window manager's frame around `window`, judged from one it has framed
// already where this one has never been shown.
QMargins frameOf(const QWidget *window, const QWidget *parent)
{
    // A window not yet shown has no frame: its two rectangles are equal and would give margins of
    // zero, hence the parent in its place. With no parent the window answers for itself.
    const QWidget *framed = window->isVisible() || !parent ? window : parent;
    const QRect outer = framed->frameGeometry();
    const QRect inner = framed->geometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

} // namespace

void PlaceOnParentScreen(QWidget *window, const QWidget *parent, QSize wanted)
{
    const QScreen *screen = parent ? parent->screen() : window->screen();
    const QRect available = screen->availableGeometry();
    const QMargins frame = frameOf(window, parent);
    const QSize room = available.size().shrunkBy(frame);
    // wanted is the size inside the frame, so the frame comes off the screen first: with 1918 x
    // 1009 of room, 760 x 640 is kept whole.
    const QSize size = wanted.expandedTo(window->minimumSize()).boundedTo(room);
    window->resize(size);
    const QSize outer = size.grownBy(frame);
    const QPoint centre = parent ? parent->frameGeometry().center() : available.center();
    QRect placed(QPoint(centre.x() - outer.width() / 2, centre.y() - outer.height() / 2), outer);
    // right() is the last pixel inside, hence the + 1: on a screen from 0 to 1919 a frame 762 wide
    // may start from 0 to 1158. The size was cut to the room above, so the upper bound is not
    // below the lower, which std::clamp requires.
    placed.moveLeft(std::clamp(placed.left(), available.left(), available.right() + 1 - outer.width()));
    placed.moveTop(std::clamp(placed.top(), available.top(), available.bottom() + 1 - outer.height()));
    // A top-level window's position is its frame's.
    window->move(placed.topLeft());
}

HelpWindow::HelpWindow(QWidget *mainWindow) : QWidget(mainWindow, Qt::Window), mainWindow_(mainWindow)
{
    setObjectName(QStringLiteral("HelpWindow"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    browser_ = new QTextBrowser(this);
    browser_->setObjectName(QStringLiteral("helpText"));
    browser_->setOpenExternalLinks(true);
    layout->addWidget(browser_);
    setMinimumSize(320, 240);
    retranslate();
}

QString HelpWindow::sourceFor(Language language)
{
    return QStringLiteral("qrc:/help/help_%1.md").arg(LanguageCode(language));
}

void HelpWindow::open()
{
    // Placed before the first show and only then: a later open() leaves the position alone.
    if (!placed_) {
        PlaceOnParentScreen(this, mainWindow_, QSize(760, 640));
        placed_ = true;
    }
    show();
    raise();
    activateWindow();
    browser_->setFocus();
}

void HelpWindow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

void HelpWindow::retranslate()
{
    setWindowTitle(tr("Справка — Велинора"));
    const QUrl source(sourceFor(Translation::current()));
    // A text already shown is not loaded again. In the constructor the source is still empty, so
    // the text is loaded there.
    if (browser_->source() == source)
        return;
    browser_->setSource(source, QTextDocument::MarkdownResource);
    // Otherwise a step back could return to the text in the language before.
    browser_->clearHistory();
}
