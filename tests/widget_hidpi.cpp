// SPDX-License-Identifier: GPL-3.0-or-later
// The window on a high-density screen. The widgets_hidpi test runs these with
// QT_SCALE_FACTOR=2; in the plain widget run the ratio is 1 and the same
// checks hold with 1 x 1 blocks.
#include "support.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPixmap>
#include <QSet>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

int expectedRatio()
{
    bool ok = false;
    const double factor = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&ok);
    return ok ? int(std::lround(factor)) : 1;
}

// The window as the screen shows it, in device pixels.
QImage shot(Form1 &form)
{
    const QPixmap pixmap = form.grab();
    EXPECT_EQ(pixmap.devicePixelRatio(), double(expectedRatio()));
    return pixmap.toImage().convertToFormat(QImage::Format_RGB32);
}

// Whether every r x r block of `image` whose top left is a multiple of r inside
// `area` (device pixels) is of one colour.
bool allBlocksUniform(const QImage &image, const QRect &area, int r)
{
    for (int y = area.top(); y + r <= area.bottom() + 1; y += r)
        for (int x = area.left(); x + r <= area.right() + 1; x += r)
            for (int j = 0; j < r; ++j)
                for (int i = 0; i < r; ++i)
                    if (image.pixel(x + i, y + j) != image.pixel(x, y))
                        return false;
    return true;
}

class HiDpi : public ::testing::Test {
protected:
    void SetUp() override
    {
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.form.get()));
        ASSERT_EQ(form->devicePixelRatio(), expectedRatio());
    }
    LoadedForm form;
};

// See docs/design-rules.md, "The fixed layout and its fonts".
TEST_F(HiDpi, WindowIsItsDesignedSizeInDevicePixels)
{
    const int r = expectedRatio();
    EXPECT_EQ(form->size(), QSize(802, 485));
    EXPECT_EQ(shot(*form).size(), QSize(802 * r, 485 * r));
}

// Every map pixel is an r x r block of exactly the colour the map stores, for
// each model and with the shadow zone, bands and marker in the picture.
struct MapCase {
    const char *name;
    CommandButton *Controls::*button;
    const char *first, *second;
};

class HiDpiMap : public HiDpi, public ::testing::WithParamInterface<MapCase> {};

TEST_P(HiDpiMap, EveryMapPixelIsOneBlockOfItsColour)
{
    const MapCase &c = GetParam();
    form.sourceAngleA->setText(QString::fromLatin1(c.first));
    form.sourceAngleB->setText(QString::fromLatin1(c.second));
    (form.*(c.button))->click();
    ASSERT_TRUE(form.recorder.messages().empty());

    const int r = expectedRatio();
    const QImage stored = form.map->shownImage();
    ASSERT_EQ(stored.size(), QSize(297, 297));
    const QImage screen = shot(*form);
    const QPoint origin = form.map->client()->mapTo(form.form.get(), QPoint(0, 0)) * r;
    int wrong = 0;
    for (int y = 0; y < 297; ++y)
        for (int x = 0; x < 297; ++x)
            for (int j = 0; j < r; ++j)
                for (int i = 0; i < r; ++i) {
                    const Rgb want = pixelAt(stored, x, y);
                    const Rgb got = pixelAt(screen, origin.x() + x * r + i, origin.y() + y * r + j);
                    if (got != want && wrong++ < 5)
                        ADD_FAILURE() << "map pixel (" << x << ", " << y << ") device (" << i << ", " << j
                                      << ") is " << got << ", stored " << want;
                }
    EXPECT_EQ(wrong, 0);

    // The picture has detail to lose: more than a handful of colours.
    QSet<QRgb> colours;
    for (int y = 0; y < 297; y += 3)
        for (int x = 0; x < 297; x += 3)
            colours.insert(stored.pixel(x, y));
    EXPECT_GT(colours.size(), 20);
}

INSTANTIATE_TEST_SUITE_P(Models, HiDpiMap,
                         ::testing::Values(MapCase{"Matte", &Controls::matteButton, "30", "20"},
                                           MapCase{"Glossy", &Controls::glossyButton, "10", "15"},
                                           MapCase{"Rocky", &Controls::rockyButton, "-25", "35"}),
                         [](const auto &info) { return std::string(info.param.name); });

// Text is drawn at the screen's own resolution. An enlarged low-resolution
// picture gives either r x r blocks of one colour (nearest neighbour) or soft
// edges no steeper than half the contrast (interpolation); text drawn for the
// screen has neither.
struct Contrast {
    int steepestStep = 0; // the largest grey difference between neighbours
    int span = 0;         // darkest to lightest
};

Contrast contrastIn(const QImage &image, const QRect &area)
{
    Contrast c;
    int low = 255, high = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const int g = qGray(image.pixel(x, y));
            low = std::min(low, g);
            high = std::max(high, g);
            if (x > area.left())
                c.steepestStep = std::max(c.steepestStep, std::abs(g - qGray(image.pixel(x - 1, y))));
            if (y > area.top())
                c.steepestStep = std::max(c.steepestStep, std::abs(g - qGray(image.pixel(x, y - 1))));
        }
    c.span = high - low;
    return c;
}

// Nothing is cut off: each caption, laid out as its control lays it out and
// drawn at the screen's ratio without a clip, leaves no ink outside its box.
bool inkOutside(const QFont &font, const QSize &box, int flags, const QString &text, int r)
{
    constexpr int Room = 40;
    QImage canvas((box + QSize(2 * Room, 2 * Room)) * r, QImage::Format_RGB32);
    canvas.setDevicePixelRatio(r);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(QPoint(Room, Room), box), flags | Qt::TextDontClip, text);
    painter.end();
    const QRect inside(QPoint(Room, Room) * r, box * r);
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
            if (!inside.contains(x, y) && canvas.pixel(x, y) != qRgb(255, 255, 255))
                return true;
    return false;
}

TEST(HiDpiCheck, TellsEnlargedPicturesFromSharpOnes)
{
    // A two-pixel black stroke on white, first drawn for a ratio-2 screen, then
    // drawn at ratio 1 and enlarged both ways.
    QImage sharp(20, 20, QImage::Format_RGB32);
    sharp.fill(Qt::white);
    for (int y = 0; y < 20; ++y)
        for (int x = 9; x < 11; ++x)
            sharp.setPixel(x, y, qRgb(0, 0, 0));
    QImage low(10, 10, QImage::Format_RGB32);
    low.fill(Qt::white);
    for (int y = 0; y < 10; ++y)
        low.setPixel(5, y, qRgb(0, 0, 0));
    const QImage blocky = low.scaled(20, 20, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    const QImage soft = low.scaled(20, 20, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QRect all(0, 0, 20, 20);

    EXPECT_FALSE(allBlocksUniform(sharp, all, 2));
    EXPECT_TRUE(allBlocksUniform(blocky, all, 2));
    EXPECT_FALSE(allBlocksUniform(soft, all, 2));
    const auto steep = [](const Contrast &c) { return 4 * c.steepestStep >= 3 * c.span; };
    EXPECT_TRUE(steep(contrastIn(sharp, all)));
    EXPECT_FALSE(steep(contrastIn(soft, all)));
}

TEST(HiDpiCheck, FindsCaptionsTooBigForTheirBox)
{
    const QString caption = QStringLiteral("ИЗОЛИНИИ ОСВЕЩЁННОСТИ");
    const QFont font = fonts::regular();
    const int r = expectedRatio();
    EXPECT_FALSE(inkOutside(font, QSize(200, 17), Qt::AlignLeft, caption, r));
    EXPECT_TRUE(inkOutside(font, QSize(100, 17), Qt::AlignLeft, caption, r));
    EXPECT_TRUE(inkOutside(font, QSize(100, 17), Qt::AlignRight, caption, r));
    EXPECT_TRUE(inkOutside(font, QSize(100, 17), Qt::AlignLeft | Qt::TextWordWrap, caption, r));
    EXPECT_FALSE(inkOutside(font, QSize(100, 30), Qt::AlignLeft | Qt::TextWordWrap, caption, r));
}

// A control and the part of it that holds only its text (logical pixels).
struct TextCase {
    const char *name;
    QWidget *(*widget)(const Controls &);
    QMargins frame;
};

class HiDpiText : public HiDpi, public ::testing::WithParamInterface<TextCase> {};

TEST_P(HiDpiText, IsDrawnAtDeviceResolution)
{
    const int r = expectedRatio();
    if (r == 1)
        GTEST_SKIP() << "needs a device pixel ratio above 1";
    const TextCase &c = GetParam();
    QWidget *w = c.widget(form);
    const QImage screen = shot(*form);
    const QRect logical = QRect(w->mapTo(form.form.get(), QPoint(0, 0)), w->size()).marginsRemoved(c.frame);
    const QRect area(logical.topLeft() * r, logical.size() * r);
    EXPECT_FALSE(allBlocksUniform(screen, area, r));
    const Contrast contrast = contrastIn(screen, area);
    EXPECT_GT(contrast.span, 128);
    EXPECT_GE(4 * contrast.steepestStep, 3 * contrast.span)
        << "steepest step " << contrast.steepestStep << " of " << contrast.span;
}

QWidget *label5(const Controls &f) { return f.legendHeading; }
QWidget *label6(const Controls &f) { return f.sourceCaption; }
QWidget *label7(const Controls &f) { return f.specularShareCaption; }
QWidget *label9(const Controls &f) { return f.shadowCaption; }
QWidget *label10(const Controls &f) { return f.qAxisLetter; }
QWidget *label18(const Controls &f) { return f.scaleCaption; }
QWidget *text7(const Controls &f) { return f.scale; }
QWidget *command1(const Controls &f) { return f.matteButton; }
QWidget *option1(const Controls &f) { return f.gradientAxis; }
QWidget *text8(const Controls &f) { return f.profileHeading; }

INSTANTIATE_TEST_SUITE_P(Captions, HiDpiText,
                         ::testing::Values(TextCase{"Label5", label5, {}}, TextCase{"Label6", label6, {}},
                                           TextCase{"Label7", label7, {}}, TextCase{"Label9", label9, {}},
                                           TextCase{"Label10", label10, {0, 0, 0, 2}},
                                           TextCase{"Label18", label18, {}}, TextCase{"Text7", text7, {3, 3, 3, 3}},
                                           TextCase{"Command1", command1, {5, 5, 5, 5}},
                                           TextCase{"Option1", option1, {20, 0, 0, 0}},
                                           TextCase{"Text8", text8, {}}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(HiDpi, NoCaptionIsCutOff)
{
    const int r = expectedRatio();
    const QList<Label *> labels = form->findChildren<Label *>();
    ASSERT_TRUE(labels.contains(form.readOutHeading));
    for (Label *label : labels) {
        if (label->caption().trimmed().isEmpty())
            continue;
        const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
        EXPECT_FALSE(inkOutside(label->font(), label->contentsRect().size(), flags, label->caption(), r))
            << str(label->caption()) << " in " << label->width() << " x " << label->height();
    }
    // Command buttons draw their caption wrapped, centred, 3 pixels in at the sides and 1 at top and bottom.
    for (CommandButton *button : {form.matteButton, form.glossyButton, form.rockyButton, form.mirrorButton})
        EXPECT_FALSE(inkOutside(button->font(), button->size() - QSize(6, 2), Qt::AlignCenter | Qt::TextWordWrap,
                                button->text(), r))
            << str(button->text());
    for (OptionButton *option : {form.gradientAxis, form.angleAxis})
        EXPECT_LE(option->sizeHint().width(), option->width()) << str(option->text());
    // The heading's last line break leaves an empty paragraph below its three lines.
    QTextDocument *heading = form.profileHeading->document();
    for (QTextBlock block = heading->begin(); block.isValid(); block = block.next())
        if (!block.text().isEmpty()) {
            EXPECT_LE(heading->documentLayout()->blockBoundingRect(block).bottom(), form.profileHeading->viewport()->height())
                << str(block.text());
        }
}

} // namespace
