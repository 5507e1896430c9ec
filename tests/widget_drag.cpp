// SPDX-License-Identifier: GPL-3.0-or-later
// The source taken by the pointer on the map and moved by the arrow keys.
#include "support.h"

#include "app/rendercommand.h"
#include "app/sourcedrag.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace reflectance;

namespace {

constexpr double Pi = 3.14159265;

// The slope angle in degrees of a map pixel offset at the start-up scale, as
// the probe shows it: offset and gradient rounded to floats.
QString angleAt(float offset, float scale = 50.014137f)
{
    const float gradient = float(double(offset) / double(scale));
    return rt::formatPattern(std::atan(double(gradient)) * 180.0 / Pi, 2);
}

// The same map drawn by a button click in a fresh window with these texts.
QImage clickedMap(Model model, const QString &first, const QString &second)
{
    LoadedForm other;
    other->Text1->setText(first);
    other->Text2->setText(second);
    EXPECT_TRUE(RenderMapCommand(*other, model));
    return other->Grafik->image();
}

void drawn(LoadedForm &f, Model model)
{
    ASSERT_TRUE(RenderMapCommand(*f, model));
    f.recorder.clear();
}

QWidget *mapSurface(LoadedForm &f) { return f->Grafik->client(); }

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
        QApplication::processEvents();
        EXPECT_EQ(f->Text1->text(), angleAt(200 - 148.5f));
        EXPECT_EQ(f->Text2->text(), angleAt(148.5f - 90));
        EXPECT_FALSE(f->drag->dragging());
        EXPECT_TRUE(f.recorder.messages().empty());
        EXPECT_EQ(f->state.ShownModel, model);
        EXPECT_TRUE(f->Grafik->image() == clickedMap(model, f->Text1->text(), f->Text2->text()));
    }
}

TEST(SourceDrag, AClickIsADragOfLengthZero)
{
    LoadedForm f;
    drawn(f, ModelGlossy);
    QTest::mouseClick(mapSurface(f), Qt::LeftButton, {}, QPoint(40, 250));
    EXPECT_EQ(f->Text1->text(), angleAt(40 - 148.5f));
    EXPECT_EQ(f->Text2->text(), angleAt(148.5f - 250));
    EXPECT_EQ(f->Text2->foreColor(), colours::Red) << "a negative second angle shows red, as typed";
    EXPECT_TRUE(f->Grafik->image() == clickedMap(ModelGlossy, f->Text1->text(), f->Text2->text()));
}

TEST(SourceDrag, OnlyTheNewestPositionIsDrawn)
{
    LoadedForm f;
    drawn(f, ModelMatte);
    int changes = 0;
    QObject::connect(f->Text1, &TextField::change, [&] { ++changes; });
    f->drag->press(100, 100);
    EXPECT_EQ(changes, 1);
    for (int x = 110; x <= 150; x += 10)
        f->drag->move(float(x), 100);
    EXPECT_EQ(changes, 1) << "moves wait for the events before them";
    QApplication::processEvents();
    EXPECT_EQ(changes, 2) << "five moves, one map";
    EXPECT_EQ(f->Text1->text(), angleAt(150 - 148.5f));
    f->drag->release(150, 100);
}

TEST(SourceDrag, ReleaseDrawsAPositionStillWaiting)
{
    LoadedForm f;
    drawn(f, ModelMatte);
    f->drag->press(100, 100);
    f->drag->move(20, 30);
    f->drag->release(20, 30);
    EXPECT_EQ(f->Text1->text(), angleAt(20 - 148.5f));
    EXPECT_EQ(f->Text2->text(), angleAt(148.5f - 30));
}

TEST(SourceDrag, EscapePutsBackTheAnglesAndTheirMap)
{
    LoadedForm f;
    f->Text1->setText(QStringLiteral("30"));
    f->Text2->setText(QStringLiteral("20"));
    drawn(f, ModelRocky);
    const QImage before = f->Grafik->image();
    QTest::mousePress(mapSurface(f), Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(mapSurface(f), QPoint(20, 250));
    QApplication::processEvents();
    ASSERT_NE(f->Text1->text(), QStringLiteral("30"));
    QTest::keyClick(f->Grafik, Qt::Key_Escape);
    EXPECT_FALSE(f->drag->dragging());
    EXPECT_EQ(f->Text1->text(), QStringLiteral("30"));
    EXPECT_EQ(f->Text2->text(), QStringLiteral("20"));
    EXPECT_TRUE(f->Grafik->image() == before);
    QTest::mouseMove(mapSurface(f), QPoint(200, 200));
    QTest::mouseRelease(mapSurface(f), Qt::LeftButton, {}, QPoint(200, 200));
    QApplication::processEvents();
    EXPECT_EQ(f->Text1->text(), QStringLiteral("30")) << "after Escape the pointer no longer moves the source";
}

TEST(SourceDrag, ArrowKeysStepTheAngles)
{
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char *first, *second;
    };
    const Step steps[] = {
        {Qt::Key_Right, Qt::NoModifier, "1", "0"},      {Qt::Key_Right, Qt::ShiftModifier, "1.1", "0"},
        {Qt::Key_Left, Qt::ShiftModifier, "1", "0"},    {Qt::Key_Left, Qt::NoModifier, "0", "0"},
        {Qt::Key_Left, Qt::NoModifier, "-1", "0"},      {Qt::Key_Up, Qt::NoModifier, "-1", "1"},
        {Qt::Key_Up, Qt::ShiftModifier, "-1", "1.1"},   {Qt::Key_Down, Qt::NoModifier, "-1", "0.1"},
        {Qt::Key_Down, Qt::ShiftModifier, "-1", "0"},   {Qt::Key_Down, Qt::ShiftModifier, "-1", "-0.1"},
    };
    LoadedForm f;
    drawn(f, ModelMatte);
    f->Grafik->setFocus();
    for (const Step &step : steps) {
        QTest::keyClick(f->Grafik, step.key, step.modifiers);
        EXPECT_EQ(f->Text1->text(), QString::fromLatin1(step.first));
        EXPECT_EQ(f->Text2->text(), QString::fromLatin1(step.second));
    }
    EXPECT_EQ(f->Text2->foreColor(), colours::Red);
    EXPECT_TRUE(f.recorder.messages().empty());
    EXPECT_TRUE(f->Grafik->image() == clickedMap(ModelMatte, QStringLiteral("-1"), QStringLiteral("-0.1")));
}

TEST(SourceDrag, NothingBeforeTheFirstMap)
{
    LoadedForm f;
    const QImage blank = f->Grafik->image();
    QTest::mouseClick(mapSurface(f), Qt::LeftButton, {}, QPoint(30, 30));
    QTest::keyClick(f->Grafik, Qt::Key_Right);
    QTest::keyClick(f->Grafik, Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(f->Text1->text(), QStringLiteral("0"));
    EXPECT_EQ(f->Text2->text(), QStringLiteral("0"));
    EXPECT_EQ(f->state.ShownModel, ModelNone);
    EXPECT_TRUE(f->Grafik->image() == blank);
    EXPECT_TRUE(f.recorder.messages().empty());
}

TEST(SourceDrag, AFailingRenderReportsOnceAndStopsTheDrag)
{
    LoadedForm f;
    drawn(f, ModelGlossy);
    f->Text4[2]->setText(QStringLiteral("abc"));
    f->drag->press(100, 100);
    ASSERT_EQ(f.recorder.messages().size(), 1u);
    EXPECT_EQ(f.recorder.messages()[0].text, QStringLiteral("Исправьте значение abc"));
    const QString first = f->Text1->text();
    for (int x = 110; x <= 200; x += 30) {
        f->drag->move(float(x), 120);
        QApplication::processEvents();
    }
    EXPECT_EQ(f.recorder.messages().size(), 1u) << "once, not once per move";
    EXPECT_EQ(f->Text1->text(), first) << "the drag draws nothing more";
    f->drag->release(200, 120);
    f->drag->press(60, 60);
    EXPECT_EQ(f.recorder.messages().size(), 2u) << "a new press tries again";
    f->drag->release(60, 60);
}

} // namespace
