// SPDX-License-Identifier: GPL-3.0-or-later
// The window as it opens: every control at its place with its caption, what
// is hidden or disabled, the tab order and focus, and the picture boxes'
// stored image with its line overlays.
#include "support.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// Tests the window by reading its controls through the pointers in Controls and comparing them
// with values written out here. Two states matter: a bare Form1 shows the design before the
// start-up has run, while LoadedForm shows the window after it. The table from layout() feeds the
// checks of geometry, parents, names and visibility, and designedTabOrder() feeds both focus
// tests, so a moved or added control is changed in one place. The drawing tests compare a picture
// box's stored image with a copy taken earlier, and the line walk tests record the pixels a line
// visits. A test that needs a window builds its own, so no state passes between tests.
std::string rectText(const QRect &r)
{
    return std::to_string(r.x()) + ", " + std::to_string(r.y()) + ", " + std::to_string(r.width()) + " x "
        + std::to_string(r.height());
}

// ---------------------------------------------------------------- layout

struct Place {
    // Has to equal what controlName() returns for the widget, index in parentheses included, as in
    // "Label14(0)"; EveryControlAtItsDesignedPlace compares the two.
    std::string name;
    // Points into the form that the Controls were taken from, so a Place must not outlive that
    // form.
    QWidget *widget;
    QRect rect;            // in the parent's pixels
    bool sizedToText = false; // only the top left is designed; the size follows the caption
};

// Every control of the window with its designed rectangle in pixels.
std::vector<Place> layout(const Controls &f)
{
    // Entries without a fourth value get sizedToText = false, so their full rectangle is compared.
    // Shape3 is the one entry measured from the interior of the brightness bar; the other
    // rectangles are measured from the window.
    std::vector<Place> places{
        {"Grafik", f.map, {24, 24, 297, 297}},
        {"Label10", f.qAxisLetter, {176, 0, 25, 25}},
        {"Label11", f.pAxisLetter, {320, 145, 25, 33}},
        {"Image1", f.scaleLegend, {0, 24, 18, 95}},
        {"Indikator", f.brightnessBar, {324, 24, 11, 105}},
        {"Shape3", f.brightnessLevel, {0, 32, 7, 65}},
        {"Label5", f.legendHeading, {352, 24, 161, 17}},
        {"Shape2", f.shadowSwatch, {344, 256, 17, 17}},
        {"Label9", f.shadowCaption, {368, 248, 161, 49}},
        {"Label21", f.readOutHeading, {336, 294, 177, 25}},
        {"Label13", f.brightnessReadOut, {376, 325, 129, 17}},
        {"Label14(0)", f.sigmaLetter[0], {336, 336, 17, 25}},
        {"Label15(0)", f.sigmaSubscript[0], {350, 350, 5, 13}, true},
        {"Label16", f.sigmaXReadOut, {360, 344, 65, 17}},
        {"Label14(1)", f.sigmaLetter[1], {432, 336, 17, 25}},
        {"Label15(1)", f.sigmaSubscript[1], {446, 350, 5, 13}, true},
        {"Label17", f.sigmaYReadOut, {456, 344, 65, 17}},
        {"Label6", f.sourceCaption, {24, 328, 297, 17}},
        {"Label3", f.sourceAnglesCaption, {60, 344, 145, 17}},
        {"Text1", f.sourceAngleA, {208, 344, 41, 19}},
        {"Label20", f.sourceDegreeSign, {249, 344, 9, 17}},
        {"Label4", f.sourceSeparator, {256, 344, 11, 16}},
        {"Text2", f.sourceAngleB, {264, 344, 41, 19}},
        {"Label12", f.sourceClosing, {307, 344, 17, 17}},
        {"Command1", f.matteButton, {8, 376, 145, 33}},
        {"Command3", f.rockyButton, {8, 416, 145, 33}},
        {"Command2", f.glossyButton, {164, 376, 89, 41}},
        {"Label7", f.specularShareCaption, {160, 424, 209, 17}},
        {"Text5", f.specularShare, {372, 422, 33, 19}},
        {"Label8", f.peakSharpnessCaption, {208, 440, 161, 17}},
        {"Text6", f.peakSharpness, {372, 440, 33, 19}},
        {"Command4", f.mirrorButton, {416, 376, 97, 81}},
        {"Label18", f.scaleCaption, {312, 2, 81, 17}},
        {"Text7", f.scale, {400, 0, 49, 19}},
        {"Label19", f.scaleUnit, {456, 2, 97, 17}},
        {"Text8", f.profileHeading, {544, 16, 249, 49}},
        {"Option1", f.gradientAxis, {552, 72, 233, 17}},
        {"Option2", f.angleAxis, {552, 96, 241, 17}},
        {"Picture1", f.profilePlot, {536, 128, 260, 145}},
        {"Label22", f.angleCaptionMinus90, {528, 280, 25, 17}},
        {"Label25", f.angleCaptionMinus30, {616, 280, 25, 17}},
        {"Label23", f.angleCaption0, {560, 280, 217, 17}},
        {"Label26", f.angleCaption30, {704, 280, 25, 17}},
        {"Label24", f.angleCaption90, {784, 280, 17, 17}},
    };
    // The band legend, row k at 48 + 24 k; bandCaption[5] is smaller and bandTolerance[4]
    // stands 2 pixels lower than the other fields of its row.
    const int toleranceTop[7] = {46, 70, 94, 118, 144, 166, 190};
    // Both tables put the fields 2 pixels above their row: row 3 stands at 48 + 72 = 120 and its
    // fields at 118. The exception is toleranceTop[4], which is 144, the same as its row, where
    // levelTop[4] is 142.
    const int levelTop[7] = {46, 70, 94, 118, 142, 166, 190};
    for (int k = 0; k < 7; ++k) {
        const std::string index = "(" + std::to_string(k) + ")";
        const int y = 48 + 24 * k;
        places.push_back({"Shape1" + index, f.bandSwatch[k], {344, y, 17, 17}});
        places.push_back({"Label1" + index, f.bandCaption[k], k == 5 ? QRect(368, y, 52, 13) : QRect(368, y, 73, 17)});
        places.push_back({"Text4" + index, f.bandLevel[k], {424, levelTop[k], 33, 19}});
        places.push_back({"Label2" + index, f.bandPlusMinus[k], {456, y, 25, 17}});
        places.push_back({"Text3" + index, f.bandTolerance[k], {480, toleranceTop[k], 41, 19}});
    }
    return places;
}

// Compares rectangles as text so that a failure prints readable numbers, and uses EXPECT so that
// one run lists every misplaced control. Pass startedUp = false for a bare Form1, where the
// brightness bar still has its designed height of 65, and true once the start-up has run.
void expectAtDesignedPlaces(const Controls &f, bool startedUp)
{
    for (const Place &p : layout(f)) {
        QRect expected = p.rect;
        if (p.sizedToText)
            expected.setSize(p.widget->sizeHint());
        // The start-up makes the bar as high as its box.
        if (startedUp && p.widget == f.brightnessLevel)
            expected.setHeight(105);
        EXPECT_EQ(rectText(p.widget->geometry()), rectText(expected)) << p.name;
    }
}

// See docs/design-rules.md, "The fixed layout and its fonts".
TEST(WindowLayout, EveryControlAtItsDesignedPlace)
{
    // Declared before the form, so it exists while the form is constructed and is destroyed only
    // after the form is gone.
    MessageRecorder recorder;
    Form1 f;
    const Controls ui(f);
    expectAtDesignedPlaces(ui, false);

    // Containers: the bar is inside the indicator's interior, the rest on the window.
    EXPECT_EQ(ui.brightnessLevel->parentWidget(), ui.brightnessBar->client());
    // The indicator is 11 x 105 outside; a border of 1 pixel on each side leaves 9 x 103, starting
    // at (1, 1).
    EXPECT_EQ(ui.brightnessBar->client()->geometry(), QRect(1, 1, 9, 103)) << "bordered: interior inside the border";
    EXPECT_EQ(ui.map->client()->geometry(), QRect(0, 0, 297, 297)) << "no border";
    for (const Place &p : layout(ui)) {
        // The brightness level is left out because its parent is the bar's interior, as checked
        // above.
        if (p.widget != ui.brightnessLevel) {
            EXPECT_EQ(p.widget->parentWidget(), &f) << p.name;
        }
        EXPECT_EQ(controlName(f, p.widget), p.name) << "the name failure messages give";
    }
}

TEST(WindowLayout, SubscriptsSizeThemselvesToTheirText)
{
    MessageRecorder recorder;
    Form1 f;
    const Controls ui(f);
    for (Label *label : ui.sigmaSubscript) {
        const QSize text = label->fontMetrics().size(Qt::TextSingleLine, label->text());
        EXPECT_GE(label->width(), text.width()) << str(label->text());
        EXPECT_GE(label->height(), text.height()) << str(label->text());
        // Small, as designed: a subscript, not a full-height caption.
        EXPECT_LT(label->width(), 17);
        // 17 and 25 are the width and height of the σ label beside the subscript, so the subscript
        // has to stay smaller than its letter both ways.
        EXPECT_LT(label->height(), 25);
    }
}

TEST(WindowLayout, CaptionAndClientArea)
{
    LoadedForm f;
    EXPECT_EQ(str(f->windowTitle()), "Велинора");
    EXPECT_EQ(f->size(), QSize(802, 485));
    f->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.form.get()));
    // Measured again because showing a window can change its size; the designed size has to
    // survive that.
    EXPECT_EQ(f->size(), QSize(802, 485));
    EXPECT_EQ(f->contentsRect(), QRect(0, 0, 802, 485));
}

// See docs/design-rules.md, "The fixed layout and its fonts".
TEST(WindowLayout, NothingMovesOnResize)
{
    LoadedForm f;
    f->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.form.get()));
    // One size larger than the design, one so small that many controls lie outside the window,
    // then the designed size again. The expected rectangles are the same each time, so any layout
    // that follows the window's size would fail here.
    for (const QSize size : {QSize(1200, 800), QSize(400, 300), QSize(802, 485)}) {
        f->resize(size);
        // Lets pending resize and layout events run first; without it a late move of the controls
        // could be missed.
        QCoreApplication::processEvents();
        SCOPED_TRACE(std::to_string(size.width()) + " x " + std::to_string(size.height()));
        expectAtDesignedPlaces(f, true);
    }
}

// The four fonts of the window at 96 dots per inch: 8.25 pt is 11 pixels,
// 9.75 pt bold 13, 11.25 pt italic 15 and the σ's 14.25 pt 19.
// See docs/design-rules.md, "The fixed layout and its fonts".
TEST(WindowLayout, FontsAsDesigned)
{
    LoadedForm f;
    struct Font {
        const char *name;
        QWidget *widget;
        int pixels;
        bool bold, italic;
    };
    // The control arrays are sampled by one element each, such as bandCaption[5] and
    // bandTolerance[6]; a font that differs in another element would go unnoticed here.
    const Font fonts[] = {
        {"q axis letter", f.qAxisLetter, 15, false, true},
        {"p axis letter", f.pAxisLetter, 15, false, true},
        {"source caption", f.sourceCaption, 13, true, false},
        {"source angles caption", f.sourceAnglesCaption, 13, true, false},
        {"degree sign", f.sourceDegreeSign, 13, true, false},
        {"separator", f.sourceSeparator, 13, true, false},
        {"closing", f.sourceClosing, 13, true, false},
        {"sigma x", f.sigmaLetter[0], 19, false, false},
        {"sigma y", f.sigmaLetter[1], 19, false, false},
        {"legend heading", f.legendHeading, 11, false, false},
        {"band caption", f.bandCaption[5], 11, false, false},
        {"band level", f.bandLevel[0], 11, false, false},
        {"band tolerance", f.bandTolerance[6], 11, false, false},
        {"first source angle", f.sourceAngleA, 11, false, false},
        {"share caption", f.specularShareCaption, 11, false, false},
        {"sharpness", f.peakSharpness, 11, false, false},
        {"scale", f.scale, 11, false, false},
        {"brightness read-out", f.brightnessReadOut, 11, false, false},
        {"angle caption", f.angleCaptionMinus90, 11, false, false},
        {"matte button", f.matteButton, 11, false, false},
    };
    for (const Font &font : fonts) {
        const QFont shown = font.widget->font();
        // Qt reports a pixel size of -1 for a font that was set in points, so this also demands
        // that the size was given in pixels. The conversion is points x 96 / 72: 9.75 x 96 / 72 =
        // 13.
        EXPECT_EQ(shown.pixelSize(), font.pixels) << font.name;
        EXPECT_EQ(shown.bold(), font.bold) << font.name;
        EXPECT_EQ(shown.italic(), font.italic) << font.name;
        // This is the family asked for, not the one the system substitutes, so the check does not
        // depend on Tahoma being installed. An empty family list gives an empty string and a
        // failed comparison.
        EXPECT_EQ(str(shown.families().value(0)), "Tahoma") << font.name;
    }
}

// ---------------------------------------------------------------- captions

TEST(WindowCaptions, EveryCaptionAsDesigned)
{
    MessageRecorder recorder;
    Form1 f;
    const Controls ui(f);
    // Captions are compared exactly, so the space at the end of the source caption counts. The
    // three read-outs are expected to be empty before the start-up.
    const std::vector<std::pair<QLabel *, const char *>> labels{
        {ui.qAxisLetter, "q"},
        {ui.pAxisLetter, "p"},
        {ui.legendHeading, "ИЗОЛИНИИ ОСВЕЩЁННОСТИ"},
        {ui.shadowCaption, "В этой зоне поверхность становится самозатеняющейся"},
        {ui.readOutHeading, "Функция отражательной способности"},
        {ui.brightnessReadOut, ""},
        {ui.sigmaLetter[0], "σ"},
        {ui.sigmaSubscript[0], "x"},
        {ui.sigmaXReadOut, ""},
        {ui.sigmaLetter[1], "σ"},
        {ui.sigmaSubscript[1], "y"},
        {ui.sigmaYReadOut, ""},
        {ui.sourceCaption, "Направление источника определяется "},
        {ui.sourceAnglesCaption, "углами ("},
        {ui.sourceDegreeSign, "°"},
        {ui.sourceSeparator, ";"},
        {ui.sourceClosing, "°)"},
        {ui.specularShareCaption, "Доля зеркально отражаемого света s ="},
        {ui.peakSharpnessCaption, "Степень остроты пика n ="},
        {ui.scaleCaption, "Масштаб :"},
        {ui.scaleUnit, "точек на градус"},
        {ui.angleCaptionMinus90, "-90°"},
        {ui.angleCaptionMinus30, "-30°"},
        {ui.angleCaption0, "0°"},
        {ui.angleCaption30, "30°"},
        {ui.angleCaption90, "90°"},
    };
    for (const auto &[label, caption] : labels)
        EXPECT_EQ(str(label->text()), caption);
    for (int k = 0; k < 7; ++k) {
        EXPECT_EQ(str(ui.bandCaption[k]->text()), "ф (i,e,g) =") << k;
        EXPECT_EQ(str(ui.bandPlusMinus[k]->text()), "") << k << ": filled by the start-up";
        EXPECT_EQ(str(ui.bandTolerance[k]->text()), "") << k;
        EXPECT_EQ(str(ui.bandLevel[k]->text()), "") << k;
    }

    // The run of spaces inside the mirror button's caption is part of the expected text.
    const std::vector<std::pair<QAbstractButton *, const char *>> buttons{
        {ui.matteButton, "Матовая (ламбертова) поверхность ф = cos i"},
        {ui.glossyButton, "Глянцевая белая краска"},
        {ui.rockyButton, "Каменистая поверхность ф = cos i / cos e"},
        {ui.mirrorButton, "Зеркальная поверхность      ф = 1 при i = e"},
        {ui.gradientAxis, "В виде пространства градиентов"},
        {ui.angleAxis, "В виде пространства углов"},
    };
    for (const auto &[button, caption] : buttons)
        EXPECT_EQ(str(button->text()), caption);

    const std::vector<std::pair<QLineEdit *, const char *>> fields{
        {ui.sourceAngleA, "0"}, {ui.sourceAngleB, "0"}, {ui.specularShare, ""}, {ui.peakSharpness, "16"}, {ui.scale, ""},
    };
    for (const auto &[field, text] : fields)
        EXPECT_EQ(str(field->text()), text);
    // The text ends with a line break, so the box holds three lines of text and an empty fourth
    // one.
    EXPECT_EQ(str(ui.profileHeading->toPlainText()),
              "ПРЕДСТАВЛЕНИЕ СЕЧЕНИЯ ЯРКОСТИ\nНА ГРАФИКЕ ПРИ ИСТОЧНИКЕ СВЕТА\nВ НАПРАВЛЕНИИ НАБЛЮДАТЕЛЯ\n");

    EXPECT_TRUE(ui.gradientAxis->isChecked());
    EXPECT_FALSE(ui.angleAxis->isChecked());
}

TEST(WindowCaptions, ScaleCaptionIsDrawn)
{
    MessageRecorder recorder;
    Form1 f;
    const Controls ui(f);
    const QImage image = ui.scaleLegend->pixmap().toImage();
    ASSERT_EQ(image.size(), QSize(18, 95));
    // One pixel that is not fully transparent is enough. The shapes of the letters depend on the
    // installed fonts, so no exact image is compared.
    bool ink = false;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ink = ink || qAlpha(image.pixel(x, y)) > 0;
    EXPECT_TRUE(ink) << "the upward caption beside the map";
}

// ---------------------------------------------------------------- state at start

// See docs/design-rules.md, "The mirror button stays disabled".
TEST(WindowStart, HiddenAndDisabledControls)
{
    LoadedForm f;
    f->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.form.get()));

    // Needs the shown window: isVisible() is false for every child of a window that has not been
    // shown, and the comparison below would then fail for the controls that should be visible.
    const std::set<QWidget *> hidden{f.brightnessBar,       f.sigmaLetter[0],  f.sigmaLetter[1], f.sigmaSubscript[0],
                                     f.sigmaSubscript[1],   f.readOutHeading,  f.angleCaptionMinus90,
                                     f.angleCaption0,       f.angleCaption90,  f.angleCaptionMinus30,
                                     f.angleCaption30};
    for (const Place &p : layout(f)) {
        // brightnessLevel is shown inside its box; the box itself is hidden.
        if (p.widget == f.brightnessLevel)
            continue;
        EXPECT_EQ(p.widget->isVisible(), !hidden.count(p.widget)) << p.name;
        EXPECT_EQ(p.widget->isEnabled(), p.widget != f.mirrorButton) << p.name;
    }
    // Asks for the bar's own state. isVisible() would be false here because its box is hidden,
    // while isHidden() is true only if the widget itself is hidden.
    EXPECT_FALSE(f.brightnessLevel->isHidden());
    for (LineControl *line : f.marker()) {
        EXPECT_FALSE(line->isVisible());
        // Op 6 inverts what lies beneath, so the marker's colour has no effect until another op is
        // chosen; LineOverlay shows both cases.
        EXPECT_EQ(line->rasterOp(), 6);
        EXPECT_EQ(line->colour(), Colour::rgb(255, 128, 0));
    }
}

TEST(WindowStart, TimerDoesNotTick)
{
    LoadedForm f;
    EXPECT_EQ(f.blinkTimer->interval(), 0);
    QSignalSpy ticks(f.blinkTimer, &Timer::tick);
    QTest::qWait(50);
    EXPECT_EQ(ticks.count(), 0);

    // Back to 0 after ticking: stopped, not firing on every pass of the loop.
    f.blinkTimer->setInterval(5);
    EXPECT_TRUE(ticks.wait(1000));
    f.blinkTimer->setInterval(0);
    // Drops the ticks counted while the interval was 5, so the last check counts only what arrives
    // after the stop.
    ticks.clear();
    QTest::qWait(50);
    EXPECT_EQ(ticks.count(), 0);
}

// ---------------------------------------------------------------- focus

std::vector<QWidget *> designedTabOrder(const Controls &f)
{
    // This is the full designed order, hidden and disabled controls included; callers filter it
    // themselves. The band fields go column by column: all seven tolerances first, then all seven
    // levels.
    std::vector<QWidget *> order{f.matteButton, f.map, f.glossyButton, f.sourceAngleA, f.sourceAngleB};
    order.insert(order.end(), f.bandTolerance.begin(), f.bandTolerance.end());
    order.insert(order.end(), f.bandLevel.begin(), f.bandLevel.end());
    order.insert(order.end(),
                 {f.specularShare, f.peakSharpness, f.rockyButton, f.brightnessBar, f.profilePlot, f.mirrorButton,
                  f.scale, f.gradientAxis, f.angleAxis, f.profileHeading});
    return order;
}

// See docs/design-rules.md, "The fixed layout and its fonts".
TEST(WindowFocus, TabOrderAsDesigned)
{
    MessageRecorder recorder;
    Form1 f;
    const Controls ui(f);
    std::vector<std::string> chain;
    QWidget *w = ui.matteButton;
    do {
        // The focus chain is a ring through the window's widgets, including those that Tab cannot
        // reach, so these are skipped. The limit of 200 names ends a walk that keeps passing Tab
        // stops without returning to the matte button.
        if (w->focusPolicy() & Qt::TabFocus)
            chain.push_back(controlName(f, w));
        w = w->nextInFocusChain();
    } while (w != ui.matteButton && chain.size() < 200);

    std::vector<std::string> expected;
    for (QWidget *c : designedTabOrder(ui))
        expected.push_back(controlName(f, c));
    EXPECT_EQ(chain, expected);
}

TEST(WindowFocus, OpensOnTheMatteButtonAndTabPassesOverHiddenAndDisabled)
{
    LoadedForm f;
    f->show();
    f->activateWindow();
    // Without an active window QApplication::focusWidget() can be null, and the key clicks below
    // need a widget to go to.
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.form.get()));
    EXPECT_EQ(controlName(*f, QApplication::focusWidget()), "Command1");

    std::vector<std::string> expected;
    for (QWidget *c : designedTabOrder(f))
        if (c->isVisible() && c->isEnabled())
            expected.push_back(controlName(*f, c));
    // Tab visits the option group once, at its chosen button.
    std::erase(expected, "Option2");

    std::vector<std::string> visited{controlName(*f, QApplication::focusWidget())};
    // One press per expected stop, so that the last press has to wrap round. The designed order
    // has 29 controls; without the hidden bar, the disabled mirror button and Option2, 26 remain.
    // 26 presses give 27 names, and the 27th has to be Command1 again, which is why it is appended
    // to the expected list below.
    for (std::size_t i = 1; i < expected.size() + 1; ++i) {
        // The focused widget is looked up for every press because the previous press moved the
        // focus.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited.push_back(controlName(*f, QApplication::focusWidget()));
    }
    expected.push_back("Command1");
    EXPECT_EQ(visited, expected);
}

// ---------------------------------------------------------------- picture boxes

TEST(PictureBoxDrawing, SetPixelOutsideTheSurfaceChangesNothing)
{
    LoadedForm f;
    for (PictureBox *box : {f.map, f.profilePlot}) {
        // A deep copy, so drawing into the box cannot change the reference image.
        const QImage before = box->image().copy();
        const float w = float(before.width()), h = float(before.height());
        const float NaN = std::numeric_limits<float>::quiet_NaN();
        // Covers the values just past each edge as well as far and non-finite ones. Coordinates
        // round to the nearest pixel: -0.6 becomes -1, and in an image 297 high h - 0.5 = 296.5
        // counts as row 297, one past the last row 296.
        const std::pair<float, float> outside[] = {
            {-1, 0},   {0, -1},   {w, 0},      {0, h},     {-0.6f, 5},  {5, h - 0.5f},
            {1e30f, 1e30f}, {-1e30f, 5}, {NaN, 5}, {5, NaN}, {std::numeric_limits<float>::infinity(), 5},
        };
        for (const auto &[x, y] : outside) {
            EXPECT_NO_THROW(box->canvas().pset(x, y, colours::Red));
            // NaN is unequal even to itself, so the point cannot be compared after such a call;
            // infinite values are left out too.
            if (std::isfinite(x) && std::isfinite(y)) {
                EXPECT_EQ(box->canvas().currentPoint(), QPointF(x, y)) << "the point still becomes current";
            }
        }
        EXPECT_EQ(box->image(), before);

        // Just inside the last column and row.
        box->canvas().pset(w - 0.6f, h - 0.6f, colours::Red);
        EXPECT_EQ(pixelAt(box->image(), int(w) - 1, int(h) - 1), (Rgb{255, 0, 0}));
    }
}

// Prepares one grey and one black pixel on the marker's row and shows the marker over them. The
// copy in stored is taken after these pixels are set but before the line becomes visible, so a
// line that got into the stored image would show up as a difference.
class LineOverlay : public ::testing::Test {
protected:
    void SetUp() override
    {
        box = f.map;
        box->canvas().pset(130, 136, Colour::rgb(100, 100, 100));
        box->canvas().pset(140, 136, colours::Black);
        // Read from the corner, away from the marker and the two prepared pixels; the tests expect
        // this same colour just beyond the marker's ends and on the rows above and below it.
        background = pixelAt(box->image(), 0, 0);
        stored = box->image().copy();
        f.markerLeft->setVisible(true); // design end points (128, 136) to (152, 136), invert
    }

    LoadedForm f;
    PictureBox *box = nullptr;
    Rgb background{};
    QImage stored;
};

TEST_F(LineOverlay, NeverChangesTheStoredImage)
{
    for (int op : {6, 7, 15, 11, 6}) {
        f.markerLeft->setRasterOp(RasterOp(op));
        EXPECT_EQ(box->image(), stored) << "op " << op;
    }
    f.markerLeft->setVisible(false);
    EXPECT_EQ(box->image(), stored);
    EXPECT_EQ(box->shownImage(), stored) << "hidden: nothing over the image";
}

TEST_F(LineOverlay, ShownImageMixesEachCoveredPixel)
{
    const Rgb inverse{255 - background.r, 255 - background.g, 255 - background.b};
    // Each channel is mixed with the marker's colour (255, 128, 0). On grey 100, op 6 gives 255 -
    // 100 = 155; op 7 is exclusive or, so 100 ^ 128 = 228 and 100 ^ 255 = 155; op 15 is or, so 100
    // | 255 = 255; op 11 leaves the pixel alone. On black, ops 7 and 15 give the same result, and
    // only the grey pixel tells them apart.
    const struct {
        int op;
        Rgb onGrey, onBlack;
    } cases[] = {
        {6, {155, 155, 155}, {255, 255, 255}},
        {7, {155, 228, 100}, {255, 128, 0}},
        {15, {255, 228, 100}, {255, 128, 0}},
        {11, {100, 100, 100}, {0, 0, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("op " + std::to_string(c.op));
        f.markerLeft->setRasterOp(RasterOp(c.op));
        const QImage shown = box->shownImage();
        EXPECT_EQ(pixelAt(shown, 130, 136), c.onGrey);
        EXPECT_EQ(pixelAt(shown, 140, 136), c.onBlack);
        // The end points lie on plain background, so their expected value is its inverse, which
        // holds for op 6 alone.
        if (c.op == 6) {
            // Both end points are covered, the pixels beyond them are not.
            EXPECT_EQ(pixelAt(shown, 128, 136), inverse);
            EXPECT_EQ(pixelAt(shown, 152, 136), inverse);
        }
        EXPECT_EQ(pixelAt(shown, 127, 136), background);
        EXPECT_EQ(pixelAt(shown, 153, 136), background);
        // Rows 135 and 137 staying untouched shows that the line is one pixel thick.
        EXPECT_EQ(pixelAt(shown, 140, 135), background);
        EXPECT_EQ(pixelAt(shown, 140, 137), background);

        // The screen shows the same mix.
        const QImage screen = box->client()->grab().toImage();
        EXPECT_EQ(pixelAt(screen, 130, 136), c.onGrey);
        EXPECT_EQ(pixelAt(screen, 140, 136), c.onBlack);
        EXPECT_EQ(pixelAt(screen, 153, 136), background);
    }
}

// ---------------------------------------------------------------- line walk

std::vector<std::pair<int, int>> walk(double x1, double y1, double x2, double y2, int width = 297, int height = 297)
{
    std::vector<std::pair<int, int>> pixels;
    // Pixels are kept in the order of the visit, so the tests also check the direction of the walk
    // and that no pixel comes twice. The default surface has the size of the map, 297 x 297.
    forEachLinePixel(x1, y1, x2, y2, width, height, [&](int x, int y) { pixels.emplace_back(x, y); });
    return pixels;
}

using Pixels = std::vector<std::pair<int, int>>;

TEST(LinePixels, BothEndsIncluded)
{
    EXPECT_EQ(walk(2, 3, 7, 3), (Pixels{{2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 3}, {7, 3}}));
    EXPECT_EQ(walk(7, 3, 2, 3), (Pixels{{7, 3}, {6, 3}, {5, 3}, {4, 3}, {3, 3}, {2, 3}}));
    EXPECT_EQ(walk(4, 9, 4, 6), (Pixels{{4, 9}, {4, 8}, {4, 7}, {4, 6}}));
    // A line without length still yields its single pixel.
    EXPECT_EQ(walk(5, 5, 5, 5), (Pixels{{5, 5}}));
    // End points round to the nearest pixel.
    EXPECT_EQ(walk(1.6, 2.4, 3.4, 1.6), (Pixels{{2, 2}, {3, 2}}));
}

TEST(LinePixels, FortyFiveDegrees)
{
    EXPECT_EQ(walk(0, 0, 4, 4), (Pixels{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}));
    EXPECT_EQ(walk(10, 4, 6, 8), (Pixels{{10, 4}, {9, 5}, {8, 6}, {7, 7}, {6, 8}}));
}

TEST(LinePixels, OnlyPixelsOnTheSurface)
{
    // The walk covers x = -2 to 1, but only columns 0 and 1 are on the surface; pixels outside are
    // left out rather than moved to the edge.
    EXPECT_EQ(walk(-2, 1, 1, 1, 10, 10), (Pixels{{0, 1}, {1, 1}}));
    EXPECT_EQ(walk(8, 9, 12, 9, 10, 10), (Pixels{{8, 9}, {9, 9}}));
    EXPECT_TRUE(walk(-5, -5, -1, -1, 10, 10).empty());
    EXPECT_TRUE(walk(20, 0, 20, 9, 10, 10).empty());
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(walk(NaN, 0, 5, 5, 10, 10).empty());
    // A non-finite end point yields no pixels at all, even though the start (0, 0) is on the
    // surface.
    EXPECT_TRUE(walk(0, 0, 5, std::numeric_limits<double>::infinity(), 10, 10).empty());
}

TEST(LinePixels, FarEndPointIsClipped)
{
    // Without clipping these walks would take some 1e30 steps.
    Pixels row;
    for (int x = 3; x < 297; ++x)
        row.emplace_back(x, 10);
    EXPECT_EQ(walk(3, 10, 1e30, 10), row);
    // From the far end inwards: the near end must keep its place.
    EXPECT_EQ(walk(1e30, 10, 3, 10), Pixels(row.rbegin(), row.rend()));
    // Next to 5e29 the 8.5 is lost in a double, so the line simply rises by half a pixel per
    // column from (3, 10). At column 296 that gives 10 + 293 / 2 = 156.5, hence 157 with a
    // tolerance of 1.
    const Pixels slope = walk(1e30, 5e29 + 8.5, 3, 10);
    // front() and back() on an empty vector are undefined, so the test has to stop here if nothing
    // was drawn.
    ASSERT_FALSE(slope.empty());
    EXPECT_EQ(slope.back(), std::make_pair(3, 10));
    EXPECT_EQ(slope.front().first, 296);
    EXPECT_NEAR(slope.front().second, 157, 1);

    Pixels column;
    for (int y = 296; y >= 0; --y)
        column.emplace_back(7, y);
    // Both ends lie far outside, yet the walk crosses the whole column, from row 296 up to row 0
    // in the direction of the line.
    EXPECT_EQ(walk(7, 1e30, 7, -1e30), column);

    Pixels diagonal;
    for (int i = 0; i < 10; ++i)
        diagonal.emplace_back(i, i);
    EXPECT_EQ(walk(-1e30, -1e30, 1e30, 1e30, 10, 10), diagonal);

    // These lines stay wholly to the right or left of the surface, so clipping has to leave
    // nothing instead of a pixel on the edge.
    EXPECT_TRUE(walk(1e30, 5, 2e30, 5, 10, 10).empty());
    EXPECT_TRUE(walk(-1e30, -1e30, -1e30, 1e30, 10, 10).empty());
}

TEST(LinePixels, FarEndPointOnTheBox)
{
    // A stroke to a point far outside still draws its part on the box, with no error.
    LoadedForm f;
    const QImage before = f.map->image().copy();
    EXPECT_NO_THROW(f.map->canvas().line(148, 148, 1e30f, 148, colours::Black));
    EXPECT_EQ(pixelAt(f.map->image(), 148, 148), (Rgb{0, 0, 0}));
    EXPECT_EQ(pixelAt(f.map->image(), 296, 148), (Rgb{0, 0, 0}));
    // The pixel just left of the start keeps its colour, so clipping the far end has not shifted
    // the near one.
    EXPECT_EQ(pixelAt(f.map->image(), 147, 148), pixelAt(before, 147, 148));
    // The current point is the end as it was given, not the clipped one, and the next lineTo
    // starts from there.
    EXPECT_EQ(f.map->canvas().currentPoint(), QPointF(1e30f, 148));

    // And back from there to a point on the box.
    f.map->canvas().lineTo(150, 150, colours::Red);
    EXPECT_EQ(pixelAt(f.map->image(), 150, 150), (Rgb{255, 0, 0}));
    // Seen from 1e30 away, the rise from row 148 to 150 is spread so thinly that the visible part
    // lies entirely on row 150, right up to the last column.
    EXPECT_EQ(pixelAt(f.map->image(), 296, 150), (Rgb{255, 0, 0}));
}

} // namespace
