// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/sourcedrag.h"

#include "app/probepanel.h"
#include "ui/controls.h"
#include "app/mapdrawing.h"
#include "probe/probe.h"
#include "reflectance/fieldvalues.h"

#include <QAction>
#include <QApplication>
#include <QUndoCommand>
#include <QUndoStack>

#include <algorithm>
#include <cmath>

namespace {

// A drag or a run of arrow keys: the source texts before and after it.
class SourceMove : public QUndoCommand {
public:
    // keyRun: the run of keys this step belongs to, 0 for a drag.
    SourceMove(SourceDrag &drag, const SourceTexts &before, const SourceTexts &after, int keyRun)
        : drag_(drag), before_(before), after_(after), keyRun_(keyRun)
    {
    }

    int id() const override { return keyRun_ != 0 ? KeyRunId : -1; }

    bool mergeWith(const QUndoCommand *other) override
    {
        const auto *next = static_cast<const SourceMove *>(other);
        if (next->keyRun_ != keyRun_)
            return false;
        after_ = next->after_;
        // A run that came back to where it started leaves nothing to undo.
        setObsolete(after_ == before_);
        return true;
    }

    void undo() override { drag_.apply(before_); }
    void redo() override
    {
        // Pushed once the move is made: the first redo has nothing to do.
        if (made_)
            drag_.apply(after_);
        made_ = true;
    }

private:
    static constexpr int KeyRunId = 1;
    SourceDrag &drag_;
    SourceTexts before_, after_;
    int keyRun_;
    bool made_ = false;
};

} // namespace

SourceDrag::SourceDrag(const FormState &state, const Widgets &widgets, MapDrawing &drawing, ProbePanel &probe,
                       QWidget *window)
    : QObject(window), state_(state), w_(widgets), drawing_(drawing), probe_(probe), history_(new QUndoStack(this))
{
    pendingTimer_.setSingleShot(true);
    pendingTimer_.setInterval(0);
    connect(&pendingTimer_, &QTimer::timeout, this, &SourceDrag::drawPending);

    undo_ = new QAction(this);
    undo_->setShortcuts(QKeySequence::Undo);
    redo_ = new QAction(this);
    redo_->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    for (QAction *action : {undo_, redo_}) {
        action->setShortcutContext(Qt::WindowShortcut);
        action->setEnabled(false);
        window->addAction(action);
    }
    connect(history_, &QUndoStack::canUndoChanged, undo_, &QAction::setEnabled);
    connect(history_, &QUndoStack::canRedoChanged, redo_, &QAction::setEnabled);
    const auto step = [this](void (QUndoStack::*go)()) {
        return [this, go] {
            if (dragging_)
                finish();
            closeKeyRun();
            (history_->*go)();
        };
    };
    connect(undo_, &QAction::triggered, this, step(&QUndoStack::undo));
    connect(redo_, &QAction::triggered, this, step(&QUndoStack::redo));

    // Typing into an angle field, or leaving the map, ends a run of keys.
    for (TextField *field : {w_.first, w_.second}) {
        connect(field, &TextField::change, this, [this] {
            if (!applying_)
                closeKeyRun();
        });
    }
    // Compared, never reached through: focus also moves while the window is
    // being taken down.
    const QWidget *map = w_.map;
    connect(qApp, &QApplication::focusChanged, this, [this, map](QWidget *old, QWidget *) {
        if (old == map)
            closeKeyRun();
    });
}

SourceTexts SourceDrag::texts() const { return {w_.first->text(), w_.second->text()}; }

bool SourceDrag::redraw()
{
    return drawing_.draw(state_.shownModel, WaitPointer::NotShown);
}

void SourceDrag::apply(const SourceTexts &texts)
{
    applying_ = true;
    w_.first->setText(texts.first);
    w_.second->setText(texts.second);
    applying_ = false;
    redraw();
}

bool SourceDrag::placeAt(float x, float y)
{
    const auto readOut = probe::ReadOutAt(probe_.inputs(), x, y);
    if (!readOut)
        return false;
    applying_ = true;
    w_.first->setText(probe::AngleText(readOut->sigmaX));
    w_.second->setText(probe::AngleText(readOut->sigmaY));
    applying_ = false;
    const bool drawn = redraw();
    // The read-out follows the new map at once, not at the next move.
    probe_.readOutAt(x, y);
    return drawn;
}

void SourceDrag::press(float x, float y)
{
    if (state_.shownModel < reflectance::ModelMatte)
        return;
    closeKeyRun();
    dragging_ = true;
    stopped_ = false;
    before_ = texts();
    w_.map->client()->setCursor(Qt::ClosedHandCursor);
    // A failed render's message box may take the release and end the drag
    // before this returns.
    const bool drawn = placeAt(x, y);
    stopped_ = dragging_ && !drawn;
}

void SourceDrag::move(float x, float y)
{
    if (!dragging_ || stopped_)
        return;
    // Moves that come faster than maps are drawn only move the pending point.
    pending_ = QPointF(x, y);
    if (!pendingTimer_.isActive())
        pendingTimer_.start();
}

void SourceDrag::drawPending()
{
    if (dragging_ && !stopped_)
        stopped_ = !placeAt(float(pending_.x()), float(pending_.y()));
}

void SourceDrag::finish()
{
    if (pendingTimer_.isActive()) {
        pendingTimer_.stop();
        drawPending();
    }
    dragging_ = false;
    w_.map->client()->setCursor(Qt::CrossCursor);
    if (texts() != before_)
        history_->push(new SourceMove(*this, before_, texts(), 0));
}

void SourceDrag::release(float, float)
{
    if (dragging_)
        finish();
}

void SourceDrag::abandon()
{
    if (dragging_)
        finish();
}

double SourceDrag::angleOf(const QString &text, double slope) const
{
    try {
        return rt::toDouble(text);
    } catch (const rt::RuntimeError &) {
        // An unreadable field starts from the source on show.
        return reflectance::DegreesOfSlope(slope);
    }
}

bool SourceDrag::key(int key, Qt::KeyboardModifiers modifiers)
{
    if (key == Qt::Key_Escape) {
        if (!dragging_)
            return false;
        pendingTimer_.stop();
        dragging_ = false;
        w_.map->client()->setCursor(Qt::CrossCursor);
        apply(before_);
        return true;
    }
    const bool horizontal = key == Qt::Key_Left || key == Qt::Key_Right;
    const bool vertical = key == Qt::Key_Up || key == Qt::Key_Down;
    if (!horizontal && !vertical)
        return false;
    if (state_.shownModel < reflectance::ModelMatte || dragging_)
        return true;
    const double step = (modifiers & Qt::ShiftModifier ? 0.1 : 1.0) * (key == Qt::Key_Left || key == Qt::Key_Down ? -1 : 1);
    TextField *field = horizontal ? w_.first : w_.second;
    const double slope = horizontal ? state_.sourceSlopeP : state_.sourceSlopeQ;
    const double angle = std::clamp(angleOf(field->text(), slope) + step, -SteppedAngleLimit, SteppedAngleLimit);
    const SourceTexts before = texts();
    applying_ = true;
    field->setText(probe::AngleText(angle));
    applying_ = false;
    redraw();
    if (texts() != before) {
        if (keyRun_ == 0)
            keyRun_ = ++lastKeyRun_;
        history_->push(new SourceMove(*this, before, texts(), keyRun_));
    }
    return true;
}
