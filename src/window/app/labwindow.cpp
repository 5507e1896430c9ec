// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/labwindow.h"

#include "ui/controls.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>

#include <algorithm>

// Places a laboratory window once and then leaves it to the user, and keeps its texts in the
// language in force. openBeside() calls placeFirst() before the first show; that restores the
// remembered geometry if it still fits a screen, or asks placement() for a spot clear of the other
// windows. hideEvent() saves the geometry for the next run; saving and restoring hang on the one
// switch remembering_, off until setRemembering() turns it on. A language change runs
// retranslate(), which replays what keepTranslated() and showPhrase() have stored.
bool LabWindow::remembering_ = false;

namespace {

QSettings settings() { return QSettings(QStringLiteral("velinora"), QStringLiteral("velinora")); }

QString key(const QString &name) { return QStringLiteral("windows/%1").arg(name); }

// Moved as little as it takes to lie inside area.
QRect within(QRect r, const QRect &area)
{
    r.setWidth(std::min(r.width(), area.width()));
    r.setHeight(std::min(r.height(), area.height()));
    r.moveLeft(std::clamp(r.left(), area.left(), area.right() + 1 - r.width()));
    r.moveTop(std::clamp(r.top(), area.top(), area.bottom() + 1 - r.height()));
    return r;
}

bool coversTitle(const QRect &r, const std::vector<QRect> &others)
{
    // Only the top strip counts: of a window whose top is 100, rows 100 to 131 must stay free and
    // the rest may be covered.
    return std::any_of(others.begin(), others.end(), [&](const QRect &o) {
        return r.intersects(QRect(o.left(), o.top(), o.width(), LabWindow::TitleBand));
    });
}

} // namespace

LabWindow::LabWindow(QWidget *mainWindow, const QString &settingsKey)
    : QWidget(mainWindow, Qt::Tool), settingsKey_(settingsKey)
{
    // Closing only hides the window, so its place, its texts and the pointers other windows hold
    // to it last until the next opening.
    setAttribute(Qt::WA_DeleteOnClose, false);
}

LabWindow::~LabWindow()
{
    // Taking the window down moves the focus out of its parts: nothing they
    // say then may reach a window half gone.
    for (QObject *child : findChildren<QObject *>())
        child->disconnect(this);
}

void LabWindow::setRemembering(bool on) { remembering_ = on; }

QRect LabWindow::placement(const QRect &available, const QRect &parent, QSize frame, const std::vector<QRect> &others)
{
    frame = frame.boundedTo(available.size());
    constexpr int Gap = 8;
    // right() and bottom() are the last pixels inside, hence the + 1: a parent 800 wide at 100
    // ends at 899, and the window starts at 908, leaving 8 pixels free.
    const std::vector<QPoint> beside{
        {parent.right() + 1 + Gap, parent.top()},
        {parent.left(), parent.bottom() + 1 + Gap},
        {parent.left() - Gap - frame.width(), parent.top()},
        {parent.left(), parent.top() - Gap - frame.height()},
    };
    for (const QPoint &at : beside) {
        const QRect r(at, frame);
        if (available.contains(r) && !coversTitle(r, others))
            return r;
    }
    // Over the parent, each try further down and to the right.
    QRect first;
    // Near the screen's edge within() pulls the tries back, so several may be the same place. The
    // first is kept for the case that none is clear.
    for (int step = 1; step <= 12; ++step) {
        const QRect r = within(QRect(parent.topLeft() + QPoint(step * TitleBand, step * TitleBand), frame), available);
        if (first.isNull())
            first = r;
        if (!coversTitle(r, others))
            return r;
    }
    // A screen too crowded for all of them at their size: the highest top
    // clear of every title bar, the window shortened to what lies below it,
    // down to two thirds of its height.
    std::vector<int> tops;
    // Two kinds of candidate: steps down from the parent, and the row just below each other title
    // bar. Sorted, the highest comes first and leaves the most height.
    for (int step = 1; step <= 12; ++step)
        tops.push_back(parent.top() + step * TitleBand);
    for (const QRect &o : others)
        tops.push_back(o.top() + TitleBand);
    std::sort(tops.begin(), tops.end());
    for (const int top : tops) {
        const int height = std::min(frame.height(), available.bottom() + 1 - top);
        // Two thirds in whole numbers: of a frame 600 high, 400 passes (1200 is not below 1200)
        // and 399 is skipped. A top below the screen gives a height of zero or less and is skipped
        // too.
        if (top < available.top() || 3 * height < 2 * frame.height())
            continue;
        const QRect r = within(QRect(QPoint(parent.left() + TitleBand, top), QSize(frame.width(), height)), available);
        if (!coversTitle(r, others))
            return r;
    }
    return first;
}

void LabWindow::placeFirst(const QWidget *opener)
{
    const QWidget *parent = opener ? opener->window() : parentWidget() ? parentWidget()->window() : nullptr;
    QScreen *screen = parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen->availableGeometry();
    // Before the first show the frame is not known: the parent's margins stand in.
    QMargins margins;
    if (parent) {
        const QRect inner = parent->geometry(), outer = parent->frameGeometry();
        margins = QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                           outer.bottom() - inner.bottom());
    }
    if (remembering_) {
        const QByteArray kept = settings().value(key(settingsKey_)).toByteArray();
        // restoreGeometry() already changes the window; where no single screen holds it whole, the
        // placing below overrides that.
        if (!kept.isEmpty() && restoreGeometry(kept)) {
            // Only where it still lies on a screen.
            for (QScreen *s : QGuiApplication::screens()) {
                if (s->availableGeometry().contains(geometry().marginsAdded(margins)))
                    return;
            }
        }
    }
    std::vector<QRect> others;
    if (parentWidget()) {
        for (const LabWindow *w : parentWidget()->findChildren<LabWindow *>(Qt::FindDirectChildrenOnly)) {
            if (w != this && w->isVisible())
                others.push_back(w->frameGeometry());
        }
    }
    // The size its layout asks for, as much of it as the screen holds.
    resize(sizeHint().expandedTo(minimumSizeHint()).boundedTo(available.size().shrunkBy(margins)));
    // placement() reckons in frames and resize() in what lies inside them, so the margins are
    // added here and taken off its answer.
    const QSize frame = size().grownBy(margins);
    const QRect r = placement(available, parent ? parent->frameGeometry() : available, frame, others);
    const QSize client = r.size().shrunkBy(margins);
    if (client != size())
        resize(client.expandedTo(minimumSizeHint()).boundedTo(client));
    move(r.topLeft());
}

void LabWindow::openBeside(const QWidget *opener, QWidget *focus)
{
    if (!placed_) {
        placeFirst(opener);
        placed_ = true;
    }
    show();
    raise();
    activateWindow();
    // With no focus given, a control that had the focus before keeps it; another is chosen only
    // where there is none.
    if (focus)
        focus->setFocus(Qt::ActiveWindowFocusReason);
    else if (!focusWidget())
        focusNextChild();
}

void LabWindow::hideEvent(QHideEvent *event)
{
    if (remembering_)
        settings().setValue(key(settingsKey_), saveGeometry());
    emit hidden();
    QWidget::hideEvent(event);
}

void LabWindow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void LabWindow::retranslate()
{
    for (const auto &setTexts : texts_)
        setTexts();
    for (const auto &[label, phrase] : phrases_)
        label->setCaption(phrase ? phrase() : QString());
}

void LabWindow::keepTranslated(std::function<void()> setTexts)
{
    setTexts();
    texts_.push_back(std::move(setTexts));
}

void LabWindow::showPhrase(Label *label, Phrase phrase)
{
    label->setCaption(phrase ? phrase() : QString());
    // One entry per label: a new phrase replaces the old, or a change of language would render
    // both in turn. The label is held by bare pointer and must outlive its entry.
    const auto kept = std::ranges::find(phrases_, label, &std::pair<Label *, Phrase>::first);
    if (kept != phrases_.end())
        kept->second = std::move(phrase);
    else
        phrases_.emplace_back(label, std::move(phrase));
}
