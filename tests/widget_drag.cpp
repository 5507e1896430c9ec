// SPDX-License-Identifier: GPL-3.0-or-later
// The source taken by the pointer on the map and moved by the arrow keys.
#include "support.h"

#include "app/mapdrawing.h"
#include "app/sourcedrag.h"

#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <cmath>

using namespace reflectance;

namespace {

// Cut to eight decimals, pi shifts an angle below 90 degrees by about a ten-millionth of a degree.
constexpr double Pi = 3.14159265;

// The slope angle in degrees of a map pixel offset at the start-up scale, as
// the probe shows it: offset and gradient rounded to floats.
QString angleAt(float offset, float scale = 50.014137f)
{
    // The quotient is taken in double and then cut to float, because the result is compared as
    // text and a different rounding could change the last digit. An offset of 51.5 pixels gives a
    // gradient of about 1.0297, and so a slope of about 45.84 degrees.
    const float gradient = float(double(offset) / double(scale));
    return rt::formatPattern(std::atan(double(gradient)) * 180.0 / Pi, 2);
}

// The same map drawn by a button click in a fresh window with these texts.
QImage clickedMap(Model model, const QString &first, const QString &second)
{
    // A second window keeps the reference free of what the drag did: its map depends on the two
    // texts and the model alone, with the other fields at their start-up values. A test that
    // changes another field before comparing would need the same change here.
    LoadedForm other;
    other.sourceAngleA->setText(first);
    other.sourceAngleB->setText(second);
    // Not an ASSERT, since gtest's fatal assertions return without a value and so do not compile
    // in a function that returns an image.
    EXPECT_TRUE(other->mapDrawing()->draw(model));
    return other.map->image();
}

// Puts the window in the state a drag needs, with a map on show. The ASSERT leaves this helper but
// not the calling test, which runs on after a failure.
void drawn(LoadedForm &f, Model model)
{
    ASSERT_TRUE(f->mapDrawing()->draw(model));
    // Messages are counted from here on, so that a later check on the recorder speaks of the drag
    // or the keys alone.
    f.recorder.clear();
}

// The mouse events go to the client widget inside the map control, while the tests send the keys
// to the control itself.
QWidget *mapSurface(LoadedForm &f) { return f.map->client(); }

// The final map has to equal, pixel for pixel, the one a fresh window draws from the two texts. A
// drag that rendered from unrounded angles, or in a coarser way while moving, could fail here even
// with the right texts.
TEST(SourceDrag, EndsWithThePointersAnglesAndTheMapAClickDraws)
{
    for (Model model : {ModelMatte, ModelGlossy, ModelRocky}) {
        SCOPED_TRACE(model);
        LoadedForm f;
        drawn(f, model);
        QWidget *surface = mapSurface(f);
        QTest::mousePress(surface, Qt::LeftButton, {}, QPoint(100, 120));
        QTest::mouseMove(surface, QPoint(180, 60));
        QTest::mouseMove(surface, QPoint(200, 90));
        QTest::mouseRelease(surface, Qt::LeftButton, {}, QPoint(200, 90));
        // Runs whatever the moves left queued, so that the checks see the settled state and a late
        // redraw of an older position would show up.
        QApplication::processEvents();
        // Offsets count from the map's centre at 148.5 on both axes. The vertical one is
        // subtracted the other way round because pixel rows grow downwards: y = 90 lies 58.5 above
        // the centre and gives about 49.47 degrees.
        EXPECT_EQ(f.sourceAngleA->text(), angleAt(200 - 148.5f));
        EXPECT_EQ(f.sourceAngleB->text(), angleAt(148.5f - 90));
        EXPECT_FALSE(f->drag()->dragging());
        EXPECT_TRUE(f.recorder.messages().empty());
        EXPECT_EQ(f->state().shownModel, model);
        EXPECT_TRUE(f.map->image() == clickedMap(model, f.sourceAngleA->text(), f.sourceAngleB->text()));
    }
}

// Press and release at one point must already move the source, without a move in between. The
// point (40, 250) lies left of and below the centre, at offsets -108.5 and -101.5, so both angles
// come out negative, about -65.25 and -63.77.
TEST(SourceDrag, AClickIsADragOfLengthZero)
{
    LoadedForm f;
    drawn(f, ModelGlossy);
    QTest::mouseClick(mapSurface(f), Qt::LeftButton, {}, QPoint(40, 250));
    EXPECT_EQ(f.sourceAngleA->text(), angleAt(40 - 148.5f));
    EXPECT_EQ(f.sourceAngleB->text(), angleAt(148.5f - 250));
    EXPECT_EQ(f.sourceAngleB->foreColor(), colours::Red) << "a negative second angle shows red, as typed";
    EXPECT_TRUE(f.map->image() == clickedMap(ModelGlossy, f.sourceAngleA->text(), f.sourceAngleB->text()));
}

TEST(SourceDrag, OnlyTheNewestPositionIsDrawn)
{
    LoadedForm f;
    drawn(f, ModelMatte);
    int changes = 0;
    QObject::connect(f.sourceAngleA, &TextField::change, [&] { ++changes; });
    // The drag object is called directly, so no events run between the calls and the test decides
    // when the queue is emptied. The press takes effect at once, as the count of 1 right after it
    // shows.
    f->drag()->press(100, 100);
    EXPECT_EQ(changes, 1);
    for (int x = 110; x <= 150; x += 10)
        f->drag()->move(float(x), 100);
    EXPECT_EQ(changes, 1) << "moves wait for the events before them";
    // One pass of the event loop takes up the waiting position. Of the moves to 110, 120, 130, 140
    // and 150 the last one counts, 1.5 pixels right of the centre or about 1.72 degrees.
    QApplication::processEvents();
    EXPECT_EQ(changes, 2) << "five moves, one map";
    EXPECT_EQ(f.sourceAngleA->text(), angleAt(150 - 148.5f));
    f->drag()->release(150, 100);
}

TEST(SourceDrag, ReleaseDrawsAPositionStillWaiting)
{
    LoadedForm f;
    drawn(f, ModelMatte);
    f->drag()->press(100, 100);
    f->drag()->move(20, 30);
    // No events have run since the move, so (20, 30) is still waiting. The release must take it up
    // itself, or the texts would stay at the pressed point (100, 100).
    f->drag()->release(20, 30);
    EXPECT_EQ(f.sourceAngleA->text(), angleAt(20 - 148.5f));
    EXPECT_EQ(f.sourceAngleB->text(), angleAt(148.5f - 30));
}

TEST(SourceDrag, EscapePutsBackTheAnglesAndTheirMap)
{
    LoadedForm f;
    // Angles other than the start-up zeros, so that putting back the old texts can be told from
    // resetting them.
    f.sourceAngleA->setText(QStringLiteral("30"));
    f.sourceAngleB->setText(QStringLiteral("20"));
    drawn(f, ModelRocky);
    const QImage before = f.map->image();
    QTest::mousePress(mapSurface(f), Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(mapSurface(f), QPoint(20, 250));
    QApplication::processEvents();
    // Makes sure the drag has changed the text; otherwise the checks after Escape would pass
    // without anything having been put back.
    ASSERT_NE(f.sourceAngleA->text(), QStringLiteral("30"));
    QTest::keyClick(f.map, Qt::Key_Escape);
    EXPECT_FALSE(f->drag()->dragging());
    EXPECT_EQ(f.sourceAngleA->text(), QStringLiteral("30"));
    EXPECT_EQ(f.sourceAngleB->text(), QStringLiteral("20"));
    EXPECT_TRUE(f.map->image() == before);
    // The button is still down for the pointer at this point. Neither the further move nor the
    // release that follows may start the drag again or write new angles.
    QTest::mouseMove(mapSurface(f), QPoint(200, 200));
    QTest::mouseRelease(mapSurface(f), Qt::LeftButton, {}, QPoint(200, 200));
    QApplication::processEvents();
    EXPECT_EQ(f.sourceAngleA->text(), QStringLiteral("30")) << "after Escape the pointer no longer moves the source";
}

// A plain arrow steps by one degree and Shift makes it a tenth; left and right change the first
// angle, up and down the second.
TEST(SourceDrag, ArrowKeysStepTheAngles)
{
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char *first, *second;
    };
    // The rows form one sequence, each starting from the texts the row before it left, so they
    // cannot be reordered. Crossing zero is part of it: 1.1 less 1 must read 0.1, and 0.1 less 0.1
    // must read 0, with no rounding remainder or minus sign.
    const Step steps[] = {
        {Qt::Key_Right, Qt::NoModifier, "1", "0"},      {Qt::Key_Right, Qt::ShiftModifier, "1.1", "0"},
        {Qt::Key_Left, Qt::ShiftModifier, "1", "0"},    {Qt::Key_Left, Qt::NoModifier, "0", "0"},
        {Qt::Key_Left, Qt::NoModifier, "-1", "0"},      {Qt::Key_Up, Qt::NoModifier, "-1", "1"},
        {Qt::Key_Up, Qt::ShiftModifier, "-1", "1.1"},   {Qt::Key_Down, Qt::NoModifier, "-1", "0.1"},
        {Qt::Key_Down, Qt::ShiftModifier, "-1", "0"},   {Qt::Key_Down, Qt::ShiftModifier, "-1", "-0.1"},
    };
    LoadedForm f;
    drawn(f, ModelMatte);
    f.map->setFocus();
    for (const Step &step : steps) {
        QTest::keyClick(f.map, step.key, step.modifiers);
        EXPECT_EQ(f.sourceAngleA->text(), QString::fromLatin1(step.first));
        EXPECT_EQ(f.sourceAngleB->text(), QString::fromLatin1(step.second));
    }
    EXPECT_EQ(f.sourceAngleB->foreColor(), colours::Red);
    EXPECT_TRUE(f.recorder.messages().empty());
    EXPECT_TRUE(f.map->image() == clickedMap(ModelMatte, QStringLiteral("-1"), QStringLiteral("-0.1")));
}

// With no model shown there is nothing to redraw, so pointer and keys must leave the texts, the
// image and the state alone, and do so without a message.
TEST(SourceDrag, NothingBeforeTheFirstMap)
{
    LoadedForm f;
    const QImage blank = f.map->image();
    QTest::mouseClick(mapSurface(f), Qt::LeftButton, {}, QPoint(30, 30));
    QTest::keyClick(f.map, Qt::Key_Right);
    QTest::keyClick(f.map, Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(f.sourceAngleA->text(), QStringLiteral("0"));
    EXPECT_EQ(f.sourceAngleB->text(), QStringLiteral("0"));
    EXPECT_EQ(f->state().shownModel, ModelNone);
    EXPECT_TRUE(f.map->image() == blank);
    EXPECT_TRUE(f.recorder.messages().empty());
}

TEST(SourceDrag, AFailingRenderReportsOnceAndStopsTheDrag)
{
    LoadedForm f;
    drawn(f, ModelGlossy);
    // The text is spoilt after the first map is drawn, so the drag can start and it is the render
    // caused by the press that fails.
    f.bandLevel[2]->setText(QStringLiteral("abc"));
    f->drag()->press(100, 100);
    ASSERT_EQ(f.recorder.messages().size(), 1u);
    EXPECT_EQ(f.recorder.messages()[0].text, QStringLiteral("Исправьте значение abc"));
    // Taken after the failed press, whatever the press left there; the moves below are compared
    // with this text.
    const QString first = f.sourceAngleA->text();
    for (int x = 110; x <= 200; x += 30) {
        f->drag()->move(float(x), 120);
        // Events run after each of the four moves, so that they are not merged into one; a drag
        // still alive would have four chances to report again.
        QApplication::processEvents();
    }
    EXPECT_EQ(f.recorder.messages().size(), 1u) << "once, not once per move";
    EXPECT_EQ(f.sourceAngleA->text(), first) << "the drag draws nothing more";
    f->drag()->release(200, 120);
    // The failure ends one drag and does not lock the map. The bad text is still in its field, so
    // the new press fails too and adds the second message.
    f->drag()->press(60, 60);
    EXPECT_EQ(f.recorder.messages().size(), 2u) << "a new press tries again";
    f->drag()->release(60, 60);
}

// A window on screen, for events that go the whole way through the toolkit:
// pop-ups, modal boxes and the focus.
void showAndActivate(Form1 &form)
{
    form.show();
    QApplication::setActiveWindow(&form);
    // Activation comes from the window system some time after the request, so the helper waits for
    // it; focus and pop-ups depend on it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
}

// A map point in the coordinates of the window it lies in.
QPoint inWindow(const Form1 &form, int x, int y)
{
    // Events sent to a QWindow carry window coordinates, whereas the tests think in map pixels.
    return Controls(form).map->client()->mapTo(&form, QPoint(x, y));
}

SourceTexts textsOf(const Form1 &form)
{
    const Controls ui(form);
    return {ui.sourceAngleA->text(), ui.sourceAngleB->text()};
}

TEST(SourceDrag, EndsWhenAContextMenuTakesTheRelease)
{
    LoadedForm f;
    showAndActivate(*f);
    drawn(f, ModelMatte);
    QWindow *window = f->windowHandle();
    QTest::mousePress(window, Qt::LeftButton, {}, inWindow(*f, 100, 120));
    QTest::mouseMove(window, inWindow(*f, 110, 125));
    QApplication::processEvents();
    const SourceTexts dragged = textsOf(*f);
    // Confirms that the move was taken up before the menu opens, so that the later comparisons are
    // with a dragged position and not just the pressed one.
    ASSERT_EQ(dragged.first, angleAt(110 - 148.5f));

    // The left button is still held here. The open menu receives the mouse events that follow, so
    // the left release below does not reach the map, and the drag must end without it.
    QTest::mousePress(window, Qt::RightButton, {}, inWindow(*f, 110, 125));
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr) << "the right button opens the map's menu";
    QTest::mouseRelease(window, Qt::RightButton, {}, inWindow(*f, 110, 125));
    QTest::mouseRelease(window, Qt::LeftButton, {}, inWindow(*f, 110, 125));
    QTest::keyClick(menu, Qt::Key_Escape);
    ASSERT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_FALSE(f->drag()->dragging());

    QTest::mouseMove(window, inWindow(*f, 220, 40));
    QApplication::processEvents();
    EXPECT_EQ(textsOf(*f), dragged) << "a pointer with no button held moves nothing";

    f.map->setFocus();
    QTest::keyClick(f.map, Qt::Key_Escape);
    EXPECT_EQ(textsOf(*f), dragged) << "Escape has no drag to undo";
    QTest::keyClick(f.map, Qt::Key_Up);
    // The step starts from the text the drag left: y = 125 lies 23.5 pixels above the centre,
    // about 25.17 degrees, which becomes 26.17.
    EXPECT_EQ(f.sourceAngleB->text(), rt::formatPattern(rt::toDouble(dragged.second) + 1, 2)) << "the keys work again";
    EXPECT_TRUE(f.recorder.messages().empty());
}

TEST(SourceDrag, EndsWhenAFailedRendersMessageBoxTakesTheRelease)
{
    // The real message box, not the recorder.
    Form1 form;
    // A bare Form1 is not loaded by LoadedForm, so the test does it before using the controls.
    form.load();
    const Controls ui(form);
    showAndActivate(form);
    ASSERT_TRUE(form.mapDrawing()->draw(ModelGlossy));
    ui.peakSharpness->setText(QStringLiteral("-5"));
    QWindow *window = form.windowHandle();
    // Answers every box that comes up; over the first the user lets go of
    // the button, then presses OK.
    QStringList shown;
    // Declared after the list its handler writes to, so the timer is destroyed first. It has to
    // run before the press, because the box appears while mousePress is still being handled and
    // the test's own lines wait until it is closed.
    QTimer answer;
    answer.setInterval(5);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        // The list is still empty for the first box, so the release is sent once, to the box's
        // window and not to the map.
        if (shown.isEmpty())
            QTest::mouseRelease(box->windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
        shown << box->text();
        box->button(QMessageBox::Ok)->click();
    });
    answer.start();
    QTest::mousePress(window, Qt::LeftButton, {}, inWindow(form, 60, 60));
    ASSERT_EQ(shown.size(), 1) << "n = -5 fails the glossy map";
    // The box had the activation; the form needs it back before the pointer and Escape checks, or
    // those would not test a window in normal use.
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    EXPECT_FALSE(form.drag()->dragging());
    const SourceTexts after = textsOf(form);

    QTest::mouseMove(window, inWindow(form, 200, 220));
    QApplication::processEvents();
    EXPECT_EQ(textsOf(form), after);
    ui.map->setFocus();
    QTest::keyClick(ui.map, Qt::Key_Escape);
    EXPECT_EQ(textsOf(form), after) << "no drag is left for Escape to end";
    // Still one box: neither the move nor Escape set off another render with the bad value.
    EXPECT_EQ(shown.size(), 1);
}

TEST(SourceDrag, EndsWhenTheButtonComesUpUnseen)
{
    LoadedForm f;
    drawn(f, ModelRocky);
    QWidget *surface = mapSurface(f);
    QTest::mousePress(surface, Qt::LeftButton, {}, QPoint(100, 100));
    ASSERT_TRUE(f->drag()->dragging());
    const SourceTexts pressed = textsOf(*f);
    // A move that says no button is held: the release went to another window.
    QMouseEvent move(QEvent::MouseMove, QPointF(150, 40), surface->mapToGlobal(QPointF(150, 40)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    // Sent directly, since the event must say that no button is held while QTest still counts the
    // left one as pressed.
    QApplication::sendEvent(surface, &move);
    QApplication::processEvents();
    EXPECT_FALSE(f->drag()->dragging());
    // The move that ends the drag must not count as a position either, so (150, 40) leaves no
    // trace in the texts.
    EXPECT_EQ(textsOf(*f), pressed);
    // Pairs the press, so that QTest does not carry a held button into the next test.
    QTest::mouseRelease(surface, Qt::LeftButton, {}, QPoint(150, 40));
}

TEST(SourceDrag, EndsWhenTheWindowLosesTheFocus)
{
    LoadedForm f;
    showAndActivate(*f);
    drawn(f, ModelMatte);
    QWindow *window = f->windowHandle();
    QTest::mousePress(window, Qt::LeftButton, {}, inWindow(*f, 80, 80));
    ASSERT_TRUE(f->drag()->dragging());
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    // Checked before the button comes up, so it is the loss of activation alone that ended the
    // drag.
    EXPECT_FALSE(f->drag()->dragging());
    QTest::mouseRelease(other.windowHandle(), Qt::LeftButton, {}, QPoint(2, 2));
}

TEST(SourceDrag, ShowsAClosedHandAndNoWaitPointer)
{
    LoadedForm f;
    drawn(f, ModelGlossy);
    std::vector<MousePointer> changes;
    // Connected after the first map, so that pointer changes made by drawing it are not collected.
    QObject::connect(f.form.get(), &Form1::mousePointerChanged, [&](MousePointer shape) { changes.push_back(shape); });
    QWidget *surface = mapSurface(f);
    EXPECT_EQ(surface->cursor().shape(), Qt::CrossCursor);
    QTest::mousePress(surface, Qt::LeftButton, {}, QPoint(100, 100));
    EXPECT_EQ(surface->cursor().shape(), Qt::ClosedHandCursor);
    for (int x = 110; x <= 200; x += 10) {
        QTest::mouseMove(surface, QPoint(x, 100));
        // Lets each move be drawn by itself, giving every one of these renders the chance to show
        // a wait pointer.
        QApplication::processEvents();
    }
    QTest::mouseRelease(surface, Qt::LeftButton, {}, QPoint(200, 100));
    EXPECT_EQ(surface->cursor().shape(), Qt::CrossCursor);
    f.map->setFocus();
    for (int k = 0; k < 5; ++k)
        QTest::keyClick(f.map, Qt::Key_Left);
    EXPECT_TRUE(changes.empty()) << changes.size() << " pointer changes in a drag and five key steps";

    // The counterpart that gives the empty list its meaning: a render from the button does send
    // the signals, so the listener works.
    QTest::mouseClick(f.glossyButton, Qt::LeftButton);
    EXPECT_EQ(changes, (std::vector{MousePointer::Hourglass, MousePointer::Default})) << "the button's render waits";
}

// Steps are held within 89.9 degrees either way, because a slope's gradient is its tangent, which
// has no finite value at 90.
TEST(SourceDrag, ArrowStepsStopAtTheHorizon)
{
    struct Run {
        const char *from;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::vector<const char *> texts; // after each press
    };
    // From 88 the first step gives 89, the next would give 90 and is held at 89.9, and further
    // ones change nothing. From 89.85 a tenth would give 89.95 and is held too. A typed 95 still
    // draws, and one step brings it back to 89.9.
    const Run runs[] = {
        {"88", Qt::Key_Up, Qt::NoModifier, {"89", "89.9", "89.9", "89.9"}},
        {"-88", Qt::Key_Down, Qt::NoModifier, {"-89", "-89.9", "-89.9"}},
        {"89.85", Qt::Key_Up, Qt::ShiftModifier, {"89.9", "89.9"}},
        {"89.9", Qt::Key_Down, Qt::NoModifier, {"88.9", "87.9"}},
        {"95", Qt::Key_Up, Qt::NoModifier, {"89.9"}},
    };
    for (const Run &run : runs) {
        for (const bool vertical : {true, false}) {
            SCOPED_TRACE(std::string(run.from) + (vertical ? " vertical" : " horizontal"));
            LoadedForm f;
            TextField *field = vertical ? f.sourceAngleB : f.sourceAngleA;
            field->setText(QString::fromLatin1(run.from));
            drawn(f, ModelMatte);
            f.map->setFocus();
            // The runs are written for the vertical angle; for the horizontal one, up becomes
            // right and down becomes left, which keeps the sign of the step.
            const Qt::Key key = vertical ? run.key : (run.key == Qt::Key_Up ? Qt::Key_Right : Qt::Key_Left);
            for (const char *text : run.texts) {
                QTest::keyClick(f.map, key, run.modifiers);
                EXPECT_EQ(field->text(), QString::fromLatin1(text));
            }
            EXPECT_TRUE(f.recorder.messages().empty());
        }
    }
}

TEST(SourceDrag, UndoAndRedoStepThroughDragsAndKeyRuns)
{
    LoadedForm f;
    showAndActivate(*f);
    f.sourceAngleA->setText(QStringLiteral("30"));
    f.sourceAngleB->setText(QStringLiteral("20"));
    drawn(f, ModelGlossy);
    const SourceTexts typed = textsOf(*f);
    QWidget *surface = mapSurface(f);

    // First a drag,
    QTest::mousePress(surface, Qt::LeftButton, {}, QPoint(100, 120));
    QTest::mouseMove(surface, QPoint(60, 200));
    QTest::mouseRelease(surface, Qt::LeftButton, {}, QPoint(60, 200));
    QApplication::processEvents();
    const SourceTexts dragged = textsOf(*f);
    ASSERT_NE(dragged, typed);
    // then a run of three keys,
    f.map->setFocus();
    for (int k = 0; k < 3; ++k)
        QTest::keyClick(f.map, Qt::Key_Right);
    const SourceTexts stepped = textsOf(*f);
    // and a second run after typing into a field.
    f.sourceAngleB->setText(QStringLiteral("10"));
    const SourceTexts retyped = textsOf(*f);
    f.map->setFocus();
    QTest::keyClick(f.map, Qt::Key_Up);
    QTest::keyClick(f.map, Qt::Key_Up, Qt::ShiftModifier);
    const SourceTexts last = textsOf(*f);
    // One step for the drag, one for the three presses of Right together, and one for the two
    // presses of Up. The typed 10 is no step of its own, but it ends the first run, so the later
    // keys start a new one.
    EXPECT_EQ(f->drag()->history()->count(), 3);

    const auto expectShown = [&](const SourceTexts &texts, const char *what) {
        SCOPED_TRACE(what);
        EXPECT_EQ(textsOf(*f), texts);
        EXPECT_TRUE(f.map->image() == clickedMap(ModelGlossy, texts.first, texts.second)) << "and its map";
    };
    QTest::keyClick(f.map, Qt::Key_Z, Qt::ControlModifier);
    expectShown(retyped, "the second run undone");
    // Goes to the texts before the first run, not to those right after it: a step puts back both
    // angles as they stood at its start, and the typed 10 goes with them.
    QTest::keyClick(f.map, Qt::Key_Z, Qt::ControlModifier);
    expectShown(dragged, "the first run undone");
    QTest::keyClick(f.map, Qt::Key_Z, Qt::ControlModifier);
    expectShown(typed, "the drag undone");
    QTest::keyClick(f.map, Qt::Key_Z, Qt::ControlModifier);
    expectShown(typed, "nothing more to undo");
    QTest::keyClick(f.map, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    expectShown(dragged, "the drag redone");
    QTest::keyClick(f.map, Qt::Key_Y, Qt::ControlModifier);
    expectShown(stepped, "the first run redone");
    // Redo puts in the texts at the end of the step, so it passes from the first run's end
    // straight to the second's, with the typed 10 already included.
    QTest::keyClick(f.map, Qt::Key_Y, Qt::ControlModifier);
    expectShown(last, "the second run redone");
    EXPECT_TRUE(f.recorder.messages().empty());
}

TEST(SourceDrag, EscapeAndARunBackToItsStartLeaveNoStep)
{
    LoadedForm f;
    drawn(f, ModelMatte);
    QWidget *surface = mapSurface(f);
    QTest::mousePress(surface, Qt::LeftButton, {}, QPoint(40, 40));
    // Escape comes before the release, so the drag is given up and must not be recorded when the
    // button comes up.
    QTest::keyClick(f.map, Qt::Key_Escape);
    QTest::mouseRelease(surface, Qt::LeftButton, {}, QPoint(40, 40));
    f.map->setFocus();
    // The run goes from 0 to -1 and back to 0. Its end equals its start, so an undo step for it
    // would change nothing, and none may be kept.
    QTest::keyClick(f.map, Qt::Key_Left);
    QTest::keyClick(f.map, Qt::Key_Right);
    EXPECT_EQ(f->drag()->history()->count(), 0);
    EXPECT_FALSE(f->drag()->undoAction()->isEnabled());
}

} // namespace
