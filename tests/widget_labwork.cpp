// SPDX-License-Identifier: GPL-3.0-or-later
// The laboratory's long work off the GUI thread: the event loop keeps
// turning while the masked method integrates the vase at N = 1024 and the
// source is dragged; the status line shows the work and Cancel ends it.
#include "support.h"

#include "app/heightswindow.h"
#include "app/pipeline.h"
#include "app/recoverywindow.h"
#include "app/sourcedrag.h"
#include "app/surfacewindow.h"
#include "app/workstatus.h"
#include "heights/integrate.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

using namespace reflectance;

namespace {

// The longest pass of the event loop while `during` runs its course: the
// largest gap between the ticks of a timer that asks to run every 5 ms.
template <typename During> qint64 longestPass(During during)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0, longest = 0;
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    tick.start();
    last = clock.elapsed();
    during();
    return longest;
}

// Turns the event loop for ms milliseconds.
void turn(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

TEST(LabWork, TheLoopTurnsWhileTheMaskedMethodRunsAtN1024AndTheSourceIsDragged)
{
    LoadedForm f;
    f->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.form.get()));
    renderWithSource(f, ModelMatte, "30", "20", 50);
    SurfaceWindow &surface = *f->surfaceWindow();
    surface.open();
    surface.findChild<QSpinBox *>(QStringLiteral("Side"))->setValue(1024);
    settle();
    surface.findChild<QPushButton *>(QStringLiteral("Recover"))->click();
    settle();
    HeightsWindow &heights = *f->heightsWindow();
    f->recoveryWindow()->findChild<QPushButton *>(QStringLiteral("Heights"))->click();
    // The vase stands on a background: the masked method.
    ASSERT_EQ(heights.findChild<QComboBox *>(QStringLiteral("method"))->currentText(),
              recovery::IntegrationCaption(recovery::Integration::Mask));
    auto *work = heights.findChild<WorkStatus *>(QStringLiteral("work"));
    ASSERT_NE(work, nullptr);
    // The masked method at this size may take less than the moment after
    // which the window shows its work: each integration is held for a second
    // more, still asking to stop, so that the bar and Cancel are seen.
    heights.setIntegrator([](const recovery::GradientField &, recovery::Integration, const rt::CancelToken &cancel,
                             const std::function<recovery::Integrated()> &usual) {
        recovery::Integrated out = usual();
        QElapsedTimer held;
        held.start();
        while (held.elapsed() < 1000) {
            cancel.check();
            QThread::msleep(2);
        }
        return out;
    });

    // A drag of two seconds, a step every 20 ms, each asking for new heights.
    float x = 180;
    const qint64 longest = longestPass([&] {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 2000) {
            f->drag()->placeAt(x, 100);
            x = x == 180 ? 181 : 180;
            turn(20);
        }
    });
    std::printf("longest pass of the event loop during the drag: %lld ms\n", static_cast<long long>(longest));
    // Generous: the goal is 50 ms; a loaded machine's scheduler may add more.
    EXPECT_LT(longest, 250);

    // One more step: its work outlasts the moment, and its bar and Cancel
    // are on show, the busy pointer over that window alone.
    settle();
    f->drag()->placeAt(x, 100);
    QElapsedTimer waited;
    waited.start();
    while (!work->shown() && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_TRUE(work->shown());
    EXPECT_TRUE(work->findChild<QProgressBar *>(QStringLiteral("progress"))->isVisible());
    EXPECT_EQ(heights.cursor().shape(), Qt::BusyCursor);
    auto *relief = heights.findChild<QWidget *>(QStringLiteral("trueRelief"));
    EXPECT_EQ(relief->cursor().shape(), Qt::BusyCursor);
    EXPECT_NE(f->cursor().shape(), Qt::BusyCursor);
    const QString shownFigures = heights.findChild<Label *>(QStringLiteral("figures"))->caption();

    QElapsedTimer clock;
    clock.start();
    work->cancelButton()->click();
    while (work->shown() && clock.elapsed() < 1000)
        QCoreApplication::processEvents();
    EXPECT_LT(clock.elapsed(), 100);
    EXPECT_FALSE(work->shown());
    EXPECT_NE(heights.cursor().shape(), Qt::BusyCursor);
    EXPECT_EQ(relief->cursor().shape(), Qt::CrossCursor);
    // What was on show stays.
    EXPECT_EQ(heights.findChild<Label *>(QStringLiteral("figures"))->caption(), shownFigures);
    settle();
    EXPECT_EQ(heights.findChild<Label *>(QStringLiteral("figures"))->caption(), shownFigures);
    EXPECT_TRUE(f.recorder.messages().empty());
}

// Each request gets the newest inputs' result only; a cancelled one none.
TEST(LabWork, APipelineShowsTheNewestResultOnly)
{
    Pipeline pipeline(nullptr);
    std::vector<int> shown;
    std::atomic<bool> release = false;
    const auto slow = [&](int value) {
        return [&release, value](const rt::CancelToken &cancel) {
            while (!release && !cancel.requested())
                QThread::msleep(1);
            cancel.check();
            return value;
        };
    };
    pipeline.start<int>(slow(1), [&](int &v) { shown.push_back(v); });
    pipeline.start<int>(slow(2), [&](int &v) { shown.push_back(v); });
    pipeline.start<int>([](const rt::CancelToken &) { return 3; }, [&](int &v) { shown.push_back(v); });
    EXPECT_TRUE(pipeline.busy());
    settle();
    EXPECT_EQ(shown, std::vector<int>{3});
    EXPECT_FALSE(pipeline.busy());

    pipeline.start<int>(slow(4), [&](int &v) { shown.push_back(v); });
    pipeline.cancel();
    EXPECT_FALSE(pipeline.busy());
    release = true;
    settle();
    turn(50);
    EXPECT_EQ(shown, std::vector<int>{3});
}

} // namespace
