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

std::string rectText(const QRect &r)
{
    return std::to_string(r.x()) + ", " + std::to_string(r.y()) + ", " + std::to_string(r.width()) + " x "
        + std::to_string(r.height());
}

// ---------------------------------------------------------------- layout

struct Place {
    // Spelt as controlName() gives it, with the index of an array member in brackets, as in
    // Label15(0); the layout test compares the two.
    std::string name;
    QWidget *widget;
    QRect rect;            // in the parent's pixels
    bool sizedToText = false; // only the top left is designed; the size follows the caption
};

// Every control of the window with its designed rectangle in pixels.
std::vector<Place> layout(const Controls &f)
{
    std::vector<Place> places{
        {"Grafik", f.Grafik, {24, 24, 297, 297}},
        {"Label10", f.Label10, {176, 0, 25, 25}},
        {"Label11", f.Label11, {320, 145, 25, 33}},
        {"Image1", f.Image1, {0, 24, 18, 95}},
        {"Indikator", f.Indikator, {324, 24, 11, 105}},
        {"Shape3", f.Shape3, {0, 32, 7, 65}},
        {"Label5", f.Label5, {352, 24, 161, 17}},
        {"Shape2", f.Shape2, {344, 256, 17, 17}},
        {"Label9", f.Label9, {368, 248, 161, 49}},
        {"Label21", f.Label21, {336, 294, 177, 25}},
        {"Label13", f.Label13, {376, 325, 129, 17}},
        {"Label14(0)", f.Label14[0], {336, 336, 17, 25}},
        {"Label15(0)", f.Label15[0], {350, 350, 5, 13}, true},
        {"Label16", f.Label16, {360, 344, 65, 17}},
        {"Label14(1)", f.Label14[1], {432, 336, 17, 25}},
        {"Label15(1)", f.Label15[1], {446, 350, 5, 13}, true},
        {"Label17", f.Label17, {456, 344, 65, 17}},
        {"Label6", f.Label6, {24, 328, 297, 17}},
        {"Label3", f.Label3, {60, 344, 145, 17}},
        {"Text1", f.Text1, {208, 344, 41, 19}},
        {"Label20", f.Label20, {249, 344, 9, 17}},
        {"Label4", f.Label4, {256, 344, 11, 16}},
        {"Text2", f.Text2, {264, 344, 41, 19}},
        {"Label12", f.Label12, {307, 344, 17, 17}},
        {"Command1", f.Command1, {8, 376, 145, 33}},
        {"Command3", f.Command3, {8, 416, 145, 33}},
        {"Command2", f.Command2, {164, 376, 89, 41}},
        {"Label7", f.Label7, {160, 424, 209, 17}},
        {"Text5", f.Text5, {372, 422, 33, 19}},
        {"Label8", f.Label8, {208, 440, 161, 17}},
        {"Text6", f.Text6, {372, 440, 33, 19}},
        {"Command4", f.Command4, {416, 376, 97, 81}},
        {"Label18", f.Label18, {312, 2, 81, 17}},
        {"Text7", f.Text7, {400, 0, 49, 19}},
        {"Label19", f.Label19, {456, 2, 97, 17}},
        {"Text8", f.Text8, {544, 16, 249, 49}},
        {"Option1", f.Option1, {552, 72, 233, 17}},
        {"Option2", f.Option2, {552, 96, 241, 17}},
        {"Picture1", f.Picture1, {536, 128, 260, 145}},
        {"Label22", f.Label22, {528, 280, 25, 17}},
        {"Label25", f.Label25, {616, 280, 25, 17}},
        {"Label23", f.Label23, {560, 280, 217, 17}},
        {"Label26", f.Label26, {704, 280, 25, 17}},
        {"Label24", f.Label24, {784, 280, 17, 17}},
    };
    // The band legend, row k at 48 + 24 k; Label1(5) is smaller and Text3(4)
    // stands 2 pixels lower than the other fields of its row.
    const int text3Top[7] = {46, 70, 94, 118, 144, 166, 190};
    const int text4Top[7] = {46, 70, 94, 118, 142, 166, 190};
    // Each row starts at 48 + 24 k and its fields 2 pixels higher: row 4 is at 144, Text4(4) at
    // 142. Text3(4) sits at 144 and breaks the rule, which is why its tops are a table and not a
    // formula.
    for (int k = 0; k < 7; ++k) {
        const std::string index = "(" + std::to_string(k) + ")";
        const int y = 48 + 24 * k;
        places.push_back({"Shape1" + index, f.Shape1[k], {344, y, 17, 17}});
        places.push_back({"Label1" + index, f.Label1[k], k == 5 ? QRect(368, y, 52, 13) : QRect(368, y, 73, 17)});
        places.push_back({"Text4" + index, f.Text4[k], {424, text4Top[k], 33, 19}});
        places.push_back({"Label2" + index, f.Label2[k], {456, y, 25, 17}});
        places.push_back({"Text3" + index, f.Text3[k], {480, text3Top[k], 41, 19}});
    }
    return places;
}

// startedUp says whether the form has been through load(). Pass false for a form just built, whose
// bar still has its designed height of 65, and true afterwards, when the bar is 105 high.
// Positions are relative to the parent, as geometry() gives them.
void expectAtDesignedPlaces(const Controls &f, bool startedUp)
{
    for (const Place &p : layout(f)) {
        QRect expected = p.rect;
        if (p.sizedToText)
            expected.setSize(p.widget->sizeHint());
        // The start-up makes the bar as high as its box.
        if (startedUp && p.widget == f.Shape3)
            expected.setHeight(105);
        EXPECT_EQ(rectText(p.widget->geometry()), rectText(expected)) << p.name;
    }
}

TEST(WindowLayout, EveryControlAtItsDesignedPlace)
{
    MessageRecorder recorder;
    Form1 f;
    const Controls ui(f);
    expectAtDesignedPlaces(ui, false);

    // Containers: the bar is inside the indicator's interior, the rest on the window.
    EXPECT_EQ(ui.Shape3->parentWidget(), ui.Indikator->client());
    // The box is 11 by 105 with a border of one pixel on each side, which leaves 9 by 103 starting
    // at (1, 1). The bar is placed in this interior, so its x of 0 touches the border.
    EXPECT_EQ(ui.Indikator->client()->geometry(), QRect(1, 1, 9, 103)) << "bordered: interior inside the border";
    EXPECT_EQ(ui.Grafik->client()->geometry(), QRect(0, 0, 297, 297)) << "no border";
    for (const Place &p : layout(ui)) {
        if (p.widget != ui.Shape3) {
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
    // Measured in the label's own font, so the text must fit in whatever font is used. The upper
    // limits are the 17 by 25 of the σ labels beside them.
    for (Label *label : ui.Label15) {
        const QSize text = label->fontMetrics().size(Qt::TextSingleLine, label->text());
        EXPECT_GE(label->width(), text.width()) << str(label->text());
        EXPECT_GE(label->height(), text.height()) << str(label->text());
        // Small, as designed: a subscript, not a full-height caption.
        EXPECT_LT(label->width(), 17);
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
    EXPECT_EQ(f->size(), QSize(802, 485));
    EXPECT_EQ(f->contentsRect(), QRect(0, 0, 802, 485));
}

TEST(WindowLayout, NothingMovesOnResize)
{
    LoadedForm f;
    f->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.form.get()));
    for (const QSize size : {QSize(1200, 800), QSize(400, 300), QSize(802, 485)}) {
        f->resize(size);
        // Lets pending resize and layout events run; otherwise the places would be read before
        // anything had a chance to move. The sizes go above the designed one, below it and back to
        // it.
        QCoreApplication::processEvents();
        SCOPED_TRACE(std::to_string(size.width()) + " x " + std::to_string(size.height()));
        expectAtDesignedPlaces(f, true);
    }
}

// ---------------------------------------------------------------- captions

TEST(WindowCaptions, EveryCaptionAsDesigned)
{
    MessageRecorder recorder;
    Form1 f;
    const Controls ui(f);
    const std::vector<std::pair<QLabel *, const char *>> labels{
        {ui.Label10, "q"},
        {ui.Label11, "p"},
        {ui.Label5, "ИЗОЛИНИИ ОСВЕЩЁННОСТИ"},
        {ui.Label9, "В этой зоне поверхность становится самозатеняющейся"},
        {ui.Label21, "Функция отражательной способности"},
        {ui.Label13, ""},
        {ui.Label14[0], "σ"},
        {ui.Label15[0], "x"},
        {ui.Label16, ""},
        {ui.Label14[1], "σ"},
        {ui.Label15[1], "y"},
        {ui.Label17, ""},
        {ui.Label6, "Направление источника определяется "},
        {ui.Label3, "углами ("},
        {ui.Label20, "°"},
        {ui.Label4, ";"},
        {ui.Label12, "°)"},
        {ui.Label7, "Доля зеркально отражаемого света s ="},
        {ui.Label8, "Степень остроты пика n ="},
        {ui.Label18, "Масштаб :"},
        {ui.Label19, "точек на градус"},
        {ui.Label22, "-90°"},
        {ui.Label25, "-30°"},
        {ui.Label23, "0°"},
        {ui.Label26, "30°"},
        {ui.Label24, "90°"},
    };
    for (const auto &[label, caption] : labels)
        EXPECT_EQ(str(label->text()), caption);
    for (int k = 0; k < 7; ++k) {
        EXPECT_EQ(str(ui.Label1[k]->text()), "ф (i,e,g) =") << k;
        EXPECT_EQ(str(ui.Label2[k]->text()), "") << k << ": filled by the start-up";
        EXPECT_EQ(str(ui.Text3[k]->text()), "") << k;
        EXPECT_EQ(str(ui.Text4[k]->text()), "") << k;
    }

    const std::vector<std::pair<QAbstractButton *, const char *>> buttons{
        {ui.Command1, "Матовая (ламбертова) поверхность ф = cos i"},
        {ui.Command2, "Глянцевая белая краска"},
        {ui.Command3, "Каменистая поверхность ф = cos i / cos e"},
        {ui.Command4, "Зеркальная поверхность      ф = 1 при i = e"},
        {ui.Option1, "В виде пространства градиентов"},
        {ui.Option2, "В виде пространства углов"},
    };
    for (const auto &[button, caption] : buttons)
        EXPECT_EQ(str(button->text()), caption);

    // Text5 and Text7 are blank until the start-up writes 0.5 and 0.873 to them. Text1, Text2 and
    // Text6 have their values by design, and Text6 keeps its 16 without a change signal at
    // start-up.
    const std::vector<std::pair<QLineEdit *, const char *>> fields{
        {ui.Text1, "0"}, {ui.Text2, "0"}, {ui.Text5, ""}, {ui.Text6, "16"}, {ui.Text7, ""},
    };
    for (const auto &[field, text] : fields)
        EXPECT_EQ(str(field->text()), text);
    EXPECT_EQ(str(ui.Text8->toPlainText()),
              "ПРЕДСТАВЛЕНИЕ СЕЧЕНИЯ ЯРКОСТИ\nНА ГРАФИКЕ ПРИ ИСТОЧНИКЕ СВЕТА\nВ НАПРАВЛЕНИИ НАБЛЮДАТЕЛЯ\n");

    EXPECT_TRUE(ui.Option1->isChecked());
    EXPECT_FALSE(ui.Option2->isChecked());
}

TEST(WindowCaptions, ScaleCaptionIsDrawn)
{
    MessageRecorder recorder;
    Form1 f;
    const Controls ui(f);
    const QImage image = ui.Image1->pixmap().toImage();
    // The size is asserted first, so that the search runs over the whole caption area. Ink is any
    // pixel that is not fully transparent; its colour does not matter.
    ASSERT_EQ(image.size(), QSize(18, 95));
    bool ink = false;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ink = ink || qAlpha(image.pixel(x, y)) > 0;
    EXPECT_TRUE(ink) << "the upward caption beside the map";
}

// ---------------------------------------------------------------- state at start

TEST(WindowStart, HiddenAndDisabledControls)
{
    LoadedForm f;
    // isVisible() is false for each child of a window that is not shown, so the checks below mean
    // something only after this and the wait.
    f->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.form.get()));

    const std::set<QWidget *> hidden{f.Indikator, f.Label14[0], f.Label14[1], f.Label15[0], f.Label15[1],
                                     f.Label21,   f.Label22,    f.Label23,    f.Label24,    f.Label25,
                                     f.Label26};
    for (const Place &p : layout(f)) {
        // Shape3 is shown inside its box; the box itself is hidden.
        if (p.widget == f.Shape3)
            continue;
        // The set works in both directions: a control outside it must be visible, one inside it
        // must not. Command4 alone must be disabled, and it is visible all the same.
        EXPECT_EQ(p.widget->isVisible(), !hidden.count(p.widget)) << p.name;
        EXPECT_EQ(p.widget->isEnabled(), p.widget != f.Command4) << p.name;
    }
    // isHidden() looks at the widget's own flag, while isVisible() is false whenever a parent is
    // hidden. The bar is thus ready to appear together with its box.
    EXPECT_FALSE(f.Shape3->isHidden());
    for (LineControl *line : {f.Line14, f.Line15, f.Line16, f.Line17}) {
        EXPECT_FALSE(line->isVisible());
        EXPECT_EQ(line->rasterOp(), 6);
        EXPECT_EQ(line->colour(), Colour::rgb(255, 128, 0));
    }
}

TEST(WindowStart, TimerDoesNotTick)
{
    LoadedForm f;
    EXPECT_EQ(f.Timer1->interval(), 0);
    QSignalSpy ticks(f.Timer1, &Timer::tick);
    // qWait() runs the event loop. A QTimer with interval 0 fires on each pass, so an interval
    // handed straight to one would tick many times within these 50 ms.
    QTest::qWait(50);
    EXPECT_EQ(ticks.count(), 0);

    // Back to 0 after ticking: stopped, not firing on every pass of the loop.
    f.Timer1->setInterval(5);
    // Shows that timer and spy do work; without it a count of 0 would tell nothing. The ticks seen
    // here are cleared before the second quiet spell.
    EXPECT_TRUE(ticks.wait(1000));
    f.Timer1->setInterval(0);
    ticks.clear();
    QTest::qWait(50);
    EXPECT_EQ(ticks.count(), 0);
}

// ---------------------------------------------------------------- focus

std::vector<QWidget *> designedTabOrder(const Controls &f)
{
    // The full order, hidden and disabled controls included: 5 + 7 + 7 + 10 = 29 entries. Text3
    // comes before Text4, although Text4 stands to its left in each row of the window.
    std::vector<QWidget *> order{f.Command1, f.Grafik, f.Command2, f.Text1, f.Text2};
    order.insert(order.end(), f.Text3.begin(), f.Text3.end());
    order.insert(order.end(), f.Text4.begin(), f.Text4.end());
    order.insert(order.end(),
                 {f.Text5, f.Text6, f.Command3, f.Indikator, f.Picture1, f.Command4, f.Text7, f.Option1, f.Option2,
                  f.Text8});
    return order;
}

TEST(WindowFocus, TabOrderAsDesigned)
{
    MessageRecorder recorder;
    Form1 f;
    const Controls ui(f);
    std::vector<std::string> chain;
    QWidget *w = ui.Command1;
    // The focus chain is a ring that also holds widgets Tab does not stop at, such as labels,
    // hence the filter on the policy. The condition stands at the end of the loop because the walk
    // starts on Command1, and the limit of 200 names ends it should the ring not lead back there.
    do {
        if (w->focusPolicy() & Qt::TabFocus)
            chain.push_back(controlName(f, w));
        w = w->nextInFocusChain();
    } while (w != ui.Command1 && chain.size() < 200);

    std::vector<std::string> expected;
    for (QWidget *c : designedTabOrder(ui))
        expected.push_back(controlName(f, c));
    EXPECT_EQ(chain, expected);
}

TEST(WindowFocus, OpensOnCommand1AndTabPassesOverHiddenAndDisabled)
{
    LoadedForm f;
    f->show();
    f->activateWindow();
    // QApplication::focusWidget() is null while no window of the program is active, so the test
    // must not go on before this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.form.get()));
    EXPECT_EQ(controlName(*f, QApplication::focusWidget()), "Command1");

    std::vector<std::string> expected;
    // Of the 29, the hidden Indikator and the disabled Command4 drop out here, and Option2 below,
    // which leaves 26 stops.
    for (QWidget *c : designedTabOrder(f))
        if (c->isVisible() && c->isEnabled())
            expected.push_back(controlName(*f, c));
    // Tab visits the option group once, at its chosen button.
    std::erase(expected, "Option2");

    std::vector<std::string> visited{controlName(*f, QApplication::focusWidget())};
    // Presses Tab 26 times for 26 stops: the last press has to wrap round to Command1, which is
    // why that name is added to the expected list afterwards. The key goes to whichever widget has
    // the focus by then, so a control that keeps Tab for itself shows up as a repeated name.
    for (std::size_t i = 1; i < expected.size() + 1; ++i) {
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
    for (PictureBox *box : {f.Grafik, f.Picture1}) {
        const QImage before = box->image().copy();
        const float w = float(before.width()), h = float(before.height());
        const float NaN = std::numeric_limits<float>::quiet_NaN();
        // Fractions round to the nearest pixel: -0.6 becomes -1, and h - 0.5 becomes h, one past
        // the last row. For the rest, converting 1e30, an infinity or NaN to an int is undefined
        // in C++, so the range has to be tested on the float.
        const std::pair<float, float> outside[] = {
            {-1, 0},   {0, -1},   {w, 0},      {0, h},     {-0.6f, 5},  {5, h - 0.5f},
            {1e30f, 1e30f}, {-1e30f, 5}, {NaN, 5}, {5, NaN}, {std::numeric_limits<float>::infinity(), 5},
        };
        for (const auto &[x, y] : outside) {
            EXPECT_NO_THROW(box->canvas().pset(x, y, colours::Red));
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

class LineOverlay : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The two pixels lie under the overlay, one grey and one black, so that each raster
        // operation meets two known colours besides the background. The stored image is copied
        // after they are drawn and before the line appears, and is what the tests compare against.
        box = f.Grafik;
        box->canvas().pset(130, 136, Colour::rgb(100, 100, 100));
        box->canvas().pset(140, 136, colours::Black);
        background = pixelAt(box->image(), 0, 0);
        stored = box->image().copy();
        f.Line14->setVisible(true); // design end points (128, 136) to (152, 136), invert
    }

    LoadedForm f;
    PictureBox *box = nullptr;
    Rgb background{};
    QImage stored;
};

TEST_F(LineOverlay, NeverChangesTheStoredImage)
{
    for (int op : {6, 7, 15, 11, 6}) {
        f.Line14->setRasterOp(RasterOp(op));
        EXPECT_EQ(box->image(), stored) << "op " << op;
    }
    f.Line14->setVisible(false);
    EXPECT_EQ(box->image(), stored);
    EXPECT_EQ(box->shownImage(), stored) << "hidden: nothing over the image";
}

TEST_F(LineOverlay, ShownImageMixesEachCoveredPixel)
{
    const Rgb inverse{255 - background.r, 255 - background.g, 255 - background.b};
    // The pen is (255, 128, 0). Operation 6 inverts and ignores the pen: 255 - 100 = 155. 7 is
    // XOR: 100 ^ 255 = 155, 100 ^ 128 = 228, 100 ^ 0 = 100. 15 is OR: 100 | 255 = 255, 100 | 128 =
    // 228, 100 | 0 = 100. 11 leaves the pixel as it is.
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
        f.Line14->setRasterOp(RasterOp(c.op));
        const QImage shown = box->shownImage();
        EXPECT_EQ(pixelAt(shown, 130, 136), c.onGrey);
        EXPECT_EQ(pixelAt(shown, 140, 136), c.onBlack);
        if (c.op == 6) {
            // Both end points are covered, the pixels beyond them are not.
            EXPECT_EQ(pixelAt(shown, 128, 136), inverse);
            EXPECT_EQ(pixelAt(shown, 152, 136), inverse);
        }
        // Columns 127 and 153 lie just past the ends, rows 135 and 137 just above and below: the
        // line is one pixel thick and covers 128 to 152 only.
        EXPECT_EQ(pixelAt(shown, 127, 136), background);
        EXPECT_EQ(pixelAt(shown, 153, 136), background);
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
    // Keeps the pixels in the order of the visit, so the tests compare direction and repeats as
    // well as the set. The default size is that of the map.
    std::vector<std::pair<int, int>> pixels;
    forEachLinePixel(x1, y1, x2, y2, width, height, [&](int x, int y) { pixels.emplace_back(x, y); });
    return pixels;
}

using Pixels = std::vector<std::pair<int, int>>;

TEST(LinePixels, BothEndsIncluded)
{
    // The walk starts at the first point given: swapped ends give the same pixels in reverse.
    // Equal ends still give one pixel.
    EXPECT_EQ(walk(2, 3, 7, 3), (Pixels{{2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 3}, {7, 3}}));
    EXPECT_EQ(walk(7, 3, 2, 3), (Pixels{{7, 3}, {6, 3}, {5, 3}, {4, 3}, {3, 3}, {2, 3}}));
    EXPECT_EQ(walk(4, 9, 4, 6), (Pixels{{4, 9}, {4, 8}, {4, 7}, {4, 6}}));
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
    // Columns -2 and -1 are dropped and the walk goes on from 0. On a surface 10 pixels wide the
    // last column is 9, so the next case loses 10, 11 and 12.
    EXPECT_EQ(walk(-2, 1, 1, 1, 10, 10), (Pixels{{0, 1}, {1, 1}}));
    EXPECT_EQ(walk(8, 9, 12, 9, 10, 10), (Pixels{{8, 9}, {9, 9}}));
    EXPECT_TRUE(walk(-5, -5, -1, -1, 10, 10).empty());
    EXPECT_TRUE(walk(20, 0, 20, 9, 10, 10).empty());
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(walk(NaN, 0, 5, 5, 10, 10).empty());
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
    // The slope is one half: from (3, 10) to column 296 is 293 steps, so y is 10 + 146.5 = 156.5.
    // At 5e29 a double cannot hold the 8.5, so the far end carries no exact offset and the walk
    // has to be tied to the near one.
    const Pixels slope = walk(1e30, 5e29 + 8.5, 3, 10);
    ASSERT_FALSE(slope.empty());
    EXPECT_EQ(slope.back(), std::make_pair(3, 10));
    EXPECT_EQ(slope.front().first, 296);
    EXPECT_NEAR(slope.front().second, 157, 1);

    Pixels column;
    for (int y = 296; y >= 0; --y)
        column.emplace_back(7, y);
    EXPECT_EQ(walk(7, 1e30, 7, -1e30), column);

    Pixels diagonal;
    for (int i = 0; i < 10; ++i)
        diagonal.emplace_back(i, i);
    // Both ends lie outside, yet the line crosses the whole surface, so a check of the ends alone
    // would wrongly drop it.
    EXPECT_EQ(walk(-1e30, -1e30, 1e30, 1e30, 10, 10), diagonal);

    EXPECT_TRUE(walk(1e30, 5, 2e30, 5, 10, 10).empty());
    EXPECT_TRUE(walk(-1e30, -1e30, -1e30, 1e30, 10, 10).empty());
}

TEST(LinePixels, FarEndPointOnTheBox)
{
    // A stroke to a point far outside still draws its part on the box, with no error.
    LoadedForm f;
    const QImage before = f.Grafik->image().copy();
    EXPECT_NO_THROW(f.Grafik->canvas().line(148, 148, 1e30f, 148, colours::Black));
    EXPECT_EQ(pixelAt(f.Grafik->image(), 148, 148), (Rgb{0, 0, 0}));
    EXPECT_EQ(pixelAt(f.Grafik->image(), 296, 148), (Rgb{0, 0, 0}));
    EXPECT_EQ(pixelAt(f.Grafik->image(), 147, 148), pixelAt(before, 147, 148));
    // The point kept is the one given and not the clipped one, so a following lineTo() sets out
    // from the true end.
    EXPECT_EQ(f.Grafik->canvas().currentPoint(), QPointF(1e30f, 148));

    // And back from there to a point on the box.
    f.Grafik->canvas().lineTo(150, 150, colours::Red);
    // From 1e30 away the rise from 148 to 150 is spread so thin that the visible part is level at
    // 150; that is why (296, 150) is red too.
    EXPECT_EQ(pixelAt(f.Grafik->image(), 150, 150), (Rgb{255, 0, 0}));
    EXPECT_EQ(pixelAt(f.Grafik->image(), 296, 150), (Rgb{255, 0, 0}));
}

} // namespace
