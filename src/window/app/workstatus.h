// SPDX-License-Identifier: GPL-3.0-or-later
// A window's status line while its pipelines work: after a moment of work
// it says that the pictures are being recomputed, shows the progress and a
// Cancel button, and puts the busy pointer over that window alone.
#pragma once

#include <QCursor>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <utility>
#include <vector>

class Pipeline;
class QLabel;
class QProgressBar;
class QPushButton;

class WorkStatus : public QWidget {
    Q_OBJECT
public:
    // Work shorter than this shows nothing.
    static constexpr int ShowAfterMs = 300;

    explicit WorkStatus(QWidget *parent);

    // The pipelines whose work this line shows; Cancel stops them all.
    void watch(Pipeline *pipeline);

    bool shown() const { return shown_; }
    QPushButton *cancelButton() const { return cancel_; }

protected:
    void changeEvent(QEvent *event) override;

private:
    bool anyBusy() const;
    void update();
    void showBusy(bool on);
    void retranslate();

    std::vector<Pipeline *> pipelines_;
    QLabel *caption_;
    QProgressBar *bar_;
    QPushButton *cancel_;
    QTimer delay_, poll_;
    std::vector<std::pair<QPointer<QWidget>, QCursor>> ownCursors_; // put back when the work ends
    bool shown_ = false;
};
