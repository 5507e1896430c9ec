// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/workstatus.h"

#include "app/pipeline.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <cmath>

// Shows and hides a row of caption, progress bar and Cancel button as the watched pipelines start
// and finish. A started signal arms delay_; if a pipeline is still busy when it runs out,
// showBusy(true) reveals the row, and poll_ then calls update() every 100 ms to move the bar. A
// finished signal hides the row once no pipeline is busy. Cancel is passed to each watched
// pipeline, and the row stays until their finished signals come.
WorkStatus::WorkStatus(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("work"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    caption_ = new QLabel(this);
    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("progress"));
    bar_->setRange(0, 1000);
    bar_->setTextVisible(false);
    bar_->setMaximumWidth(160);
    cancel_ = new QPushButton(this);
    cancel_->setObjectName(QStringLiteral("cancel"));
    row->addWidget(caption_);
    row->addWidget(bar_);
    row->addWidget(cancel_);
    row->addStretch();
    retranslate();
    // Kept in the layout while hidden, so that the window does not jump.
    QSizePolicy kept = sizePolicy();
    kept.setRetainSizeWhenHidden(true);
    setSizePolicy(kept);
    setVisible(false);

    delay_.setSingleShot(true);
    delay_.setInterval(ShowAfterMs);
    connect(&delay_, &QTimer::timeout, this, [this] {
        if (anyBusy())
            showBusy(true);
    });
    poll_.setInterval(100);
    connect(&poll_, &QTimer::timeout, this, &WorkStatus::update);
    connect(cancel_, &QPushButton::clicked, this, [this] {
        for (Pipeline *pipeline : pipelines_)
            pipeline->cancel();
    });
}

void WorkStatus::watch(Pipeline *pipeline)
{
    pipelines_.push_back(pipeline);
    connect(pipeline, &Pipeline::started, this, [this] {
        if (!shown_ && !delay_.isActive())
            delay_.start();
    });
    connect(pipeline, &Pipeline::finished, this, [this] {
        // One pipeline may end while another still works. This counts on busy() being false by the
        // time finished is emitted, or the row would stay.
        if (anyBusy())
            return;
        // Work that starts later gets its full delay: after work ending at 100 ms, work begun at
        // 200 ms shows at 500, not 300.
        delay_.stop();
        showBusy(false);
    });
}

bool WorkStatus::anyBusy() const
{
    for (const Pipeline *pipeline : pipelines_) {
        if (pipeline->busy())
            return true;
    }
    return false;
}

// The furthest busy pipeline sets the bar: shares of 0.25 and 0.4 give 400 of 1000. This hides
// QWidget::update().
void WorkStatus::update()
{
    double share = -1;
    for (const Pipeline *pipeline : pipelines_) {
        if (pipeline->busy())
            share = std::max(share, pipeline->progress());
    }
    // Work that does not say how far it is shows the bar's busy look.
    if (share < 0)
        bar_->setRange(0, 0);
    else {
        bar_->setRange(0, 1000);
        bar_->setValue(int(std::lround(share * 1000)));
    }
}

void WorkStatus::showBusy(bool on)
{
    // A second pass with on set would record the busy pointer as the children's own.
    if (on == shown_)
        return;
    shown_ = on;
    setVisible(on);
    QWidget *w = window();
    if (on) {
        update();
        poll_.start();
        // Over the whole window, its pictures' own pointers included.
        w->setCursor(Qt::BusyCursor);
        for (QWidget *child : w->findChildren<QWidget *>()) {
            if (child->testAttribute(Qt::WA_SetCursor)) {
                ownCursors_.push_back({child, child->cursor()});
                child->setCursor(Qt::BusyCursor);
            }
        }
    } else {
        poll_.stop();
        w->unsetCursor();
        for (const auto &[child, cursor] : ownCursors_) {
            // Null if the widget was destroyed while the work ran.
            if (child)
                child->setCursor(cursor);
        }
        ownCursors_.clear();
    }
}

void WorkStatus::retranslate()
{
    caption_->setText(tr("Пересчитывается…"));
    cancel_->setText(tr("Отмена"));
    // Sized while hidden too, as the layout will place them.
    caption_->adjustSize();
    cancel_->adjustSize();
    cancel_->setToolTip(tr("Прервать вычисление; на экране остаётся прежнее."));
}

void WorkStatus::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}
