// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/sourcedrag.h"

#include "app/form1.h"
#include "app/probepanel.h"
#include "app/rendercommand.h"
#include "probe/probe.h"

#include <cmath>

// Turns pointer drags and arrow keys into new text in two angle fields and draws the map on show
// again after each change. A press draws at once, while moves only store the newest point and
// start a single-shot timer whose timeout draws it. Release draws a point still waiting, and
// Escape puts back the texts that press saved. Once a placement fails, stopped_ keeps the rest of
// that drag from drawing until the next press clears it.
SourceDrag::SourceDrag(Form1 &form) : QObject(&form), form_(form)
{
    pendingTimer_.setSingleShot(true);
    pendingTimer_.setInterval(0);
    connect(&pendingTimer_, &QTimer::timeout, this, &SourceDrag::drawPending);
}

bool SourceDrag::redraw() { return RenderMapCommand(form_, reflectance::Model(form_.state.ShownModel)); }

bool SourceDrag::placeAt(float x, float y)
{
    const auto readOut = probe::ReadOutAt(ProbeInputsOf(form_), x, y);
    // With no read-out at the point both fields keep their text.
    if (!readOut)
        return false;
    form_.Text1->setText(probe::AngleText(readOut->sigmaX));
    form_.Text2->setText(probe::AngleText(readOut->sigmaY));
    const bool drawn = redraw();
    // The read-out follows the new map at once, not at the next move.
    GrafikMouseMove(form_, x, y);
    return drawn;
}

void SourceDrag::press(float x, float y)
{
    if (form_.state.ShownModel < reflectance::ModelMatte)
        return;
    dragging_ = true;
    stopped_ = false;
    before1_ = form_.Text1->text();
    before2_ = form_.Text2->text();
    stopped_ = !placeAt(x, y);
}

void SourceDrag::move(float x, float y)
{
    if (!dragging_ || stopped_)
        return;
    // Moves that come faster than maps are drawn only move the pending point.
    pending_ = QPointF(x, y);
    // A running timer is left alone: it reads pending_ when it fires, so the last point wins.
    if (!pendingTimer_.isActive())
        pendingTimer_.start();
}

void SourceDrag::drawPending()
{
    if (dragging_ && !stopped_)
        stopped_ = !placeAt(float(pending_.x()), float(pending_.y()));
}

void SourceDrag::release(float, float)
{
    if (!dragging_)
        return;
    // The waiting point must be drawn before dragging_ is cleared, since drawPending does nothing
    // without it.
    if (pendingTimer_.isActive()) {
        pendingTimer_.stop();
        drawPending();
    }
    dragging_ = false;
}

double SourceDrag::angleOf(const QString &text, double slope) const
{
    // The slope is a tangent, so a slope of 1 gives atan(1), 45 degrees.
    try {
        return rt::toDouble(text);
    } catch (const rt::RuntimeError &) {
        // An unreadable field starts from the source on show.
        return std::atan(slope) * 180.0 / reflectance::Pi;
    }
}

bool SourceDrag::key(int key, Qt::KeyboardModifiers modifiers)
{
    if (key == Qt::Key_Escape) {
        if (!dragging_)
            return false;
        pendingTimer_.stop();
        dragging_ = false;
        form_.Text1->setText(before1_);
        form_.Text2->setText(before2_);
        redraw();
        return true;
    }
    const bool horizontal = key == Qt::Key_Left || key == Qt::Key_Right;
    const bool vertical = key == Qt::Key_Up || key == Qt::Key_Down;
    if (!horizontal && !vertical)
        return false;
    // The arrow still counts as handled here, though nothing moves.
    if (form_.state.ShownModel < reflectance::ModelMatte || dragging_)
        return true;
    // Shift with Left gives 0.1 * -1 = -0.1 degrees; Up alone gives +1.
    const double step = (modifiers & Qt::ShiftModifier ? 0.1 : 1.0) * (key == Qt::Key_Left || key == Qt::Key_Down ? -1 : 1);
    TextField *field = horizontal ? form_.Text1 : form_.Text2;
    const double slope = horizontal ? form_.state.SourceSlopeP : form_.state.SourceSlopeQ;
    field->setText(probe::AngleText(angleOf(field->text(), slope) + step));
    redraw();
    return true;
}
