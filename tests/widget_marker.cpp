// SPDX-License-Identifier: GPL-3.0-or-later
// The blinking cross at the source's gradient: where its strokes go, the
// blink cycle with the ";" label, the looks of the overlay on the map, and
// what a tick repaints.
#include "support.h"

#include "app/probepanel.h"
#include "app/mapdrawing.h"

#include <QPaintEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace {

std::array<LineControl *, 4> strokes(const Controls &f) { return f.marker(); }

// A window that has drawn a map for the source angles given, at the scale given.
void render(LoadedForm &f, const char *first, const char *second, reflectance::Model model = reflectance::ModelMatte,
            float scale = 50)
{
    renderWithSource(f, model, first, second, scale);
}

// The pixels of an axis-parallel stroke: its ends rounded to the nearest pixel,
// both included.
std::vector<QPoint> pixelsOf(const LineControl &line)
{
    const auto nearest = [](float v) { return int(std::floor(double(v) + 0.5)); };
    const int x1 = nearest(line.x1()), x2 = nearest(line.x2()), y1 = nearest(line.y1()), y2 = nearest(line.y2());
    std::vector<QPoint> pixels;
    for (int x = std::min(x1, x2); x <= std::max(x1, x2); ++x)
        for (int y = std::min(y1, y2); y <= std::max(y1, y2); ++y)
            pixels.emplace_back(x, y);
    return pixels;
}

// ---------------------------------------------------------------- placement

TEST(SourceMarker, EndPointsForTheViewersDirectionAtScaleFifty)
{
    struct Ends {
        const char *name;
        float x1, y1, x2, y2;
    };
    const std::array<Ends, 4> expected{{
        {"Line14", 146.5f, 148.5f, 142.5f, 148.5f},
        {"Line15", 150.5f, 148.5f, 154.5f, 148.5f},
        {"Line16", 148.5f, 146.5f, 148.5f, 142.5f},
        {"Line17", 148.5f, 150.5f, 148.5f, 154.5f},
    }};
    for (reflectance::Model model : {reflectance::ModelMatte, reflectance::ModelGlossy, reflectance::ModelRocky}) {
        SCOPED_TRACE("model " + std::to_string(model));
        LoadedForm f;
        EXPECT_EQ(f.blinkTimer->interval(), 0) << "no ticks before the first map";
        for (LineControl *line : strokes(f))
            EXPECT_FALSE(line->isVisible());
        render(f, "0", "0", model);
        EXPECT_EQ(f.blinkTimer->interval(), 500);
        for (int k = 0; k < 4; ++k) {
            const LineControl &line = *strokes(f)[k];
            SCOPED_TRACE(expected[k].name);
            EXPECT_TRUE(line.isVisible());
            EXPECT_EQ(line.x1(), expected[k].x1);
            EXPECT_EQ(line.y1(), expected[k].y1);
            EXPECT_EQ(line.x2(), expected[k].x2);
            EXPECT_EQ(line.y2(), expected[k].y2);
            EXPECT_EQ(line.rasterOp(), 6);
        }
    }
}

// A positive first angle puts the cross right of the centre, a positive
// second angle above it: the centre is (148.5 + 50 tan a, 148.5 - 50 tan b).
TEST(SourceMarker, AnglesCountRightAndUp)
{
    struct Case {
        const char *first, *second;
        double centreX, centreY;
    };
    // 50 tan 10 deg = 8.8163490, 50 tan 30 deg = 28.867513.
    const std::vector<Case> cases{
        {"10", "0", 148.5 + 8.8163490, 148.5},
        {"-10", "0", 148.5 - 8.8163490, 148.5},
        {"0", "10", 148.5, 148.5 - 8.8163490},
        {"30", "10", 148.5 + 28.867513, 148.5 - 8.8163490},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.first) + ", " + c.second);
        LoadedForm f;
        render(f, c.first, c.second);
        EXPECT_NEAR(f.markerLeft->x1(), c.centreX - 2, 1e-4);
        EXPECT_NEAR(f.markerLeft->x2(), c.centreX - 6, 1e-4);
        EXPECT_NEAR(f.markerRight->x1(), c.centreX + 2, 1e-4);
        EXPECT_NEAR(f.markerUp->x1(), c.centreX, 1e-4);
        EXPECT_NEAR(f.markerLeft->y1(), c.centreY, 1e-4);
        EXPECT_NEAR(f.markerUp->y1(), c.centreY - 2, 1e-4);
        EXPECT_NEAR(f.markerDown->y2(), c.centreY + 6, 1e-4);
    }
}

// A source near the horizon puts the cross far off the map, even beyond the
// float range with a huge scale: accepted, nothing of it seen.
// See docs/design-rules.md, "The source cross blinks through four raster operations".
TEST(SourceMarker, FarEndPointsAreAccepted)
{
    struct Case {
        const char *first, *second;
        const char *scaleText; // scale, or none
    };
    const std::vector<Case> cases{
        {"89.9999", "0", nullptr},
        {"0", "89.9999", nullptr},
        {"-89.9999", "-89.9999", nullptr},
        {"90", "0", nullptr},
        {"89.9999", "0", "100000000000000000000000000000000000"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.first) + ", " + c.second + (c.scaleText ? " at a huge scale" : ""));
        LoadedForm f;
        float scale = 50;
        if (c.scaleText) {
            f.scale->setText(QString::fromUtf8(c.scaleText));
            scale = f->state().mapScale;
            ASSERT_GT(scale, 1e36f);
        }
        render(f, c.first, c.second, reflectance::ModelMatte, scale);
        for (LineControl *line : strokes(f)) {
            EXPECT_TRUE(line->isVisible());
            for (float v : {line->x1(), line->y1(), line->x2(), line->y2()})
                EXPECT_FALSE(std::isnan(v));
            const bool off = std::fabs(line->x1()) > 1e4f || std::fabs(line->y1()) > 1e4f;
            EXPECT_TRUE(off) << line->x1() << ", " << line->y1();
        }
        EXPECT_EQ(f.map->shownImage(), f.map->image()) << "nothing of the cross on the map";
        for (int tick = 0; tick < 4; ++tick)
            f->probePanel()->blink();
        EXPECT_EQ(f.map->shownImage(), f.map->image());
        EXPECT_TRUE(f.recorder.messages().empty());
    }
}

// ---------------------------------------------------------------- the blink

// See docs/design-rules.md, "The source cross blinks through four raster operations".
TEST(SourceMarker, TickCycleWithTheSeparator)
{
    LoadedForm f;
    render(f, "0", "0");
    EXPECT_FALSE(f.sourceSeparator->isHidden());
    struct Step {
        int op;
        bool labelShown;
    };
    // Two full periods: 6 -> 11 hides ";", 15 -> 7 shows it again.
    const std::array<Step, 8> steps{{
        {11, false}, {15, false}, {7, true}, {6, true}, {11, false}, {15, false}, {7, true}, {6, true},
    }};
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE("tick " + std::to_string(i + 1));
        f->probePanel()->blink();
        for (LineControl *line : strokes(f))
            EXPECT_EQ(line->rasterOp(), steps[i].op);
        EXPECT_EQ(!f.sourceSeparator->isHidden(), steps[i].labelShown);
    }
}

// See docs/design-rules.md, "The source cross blinks through four raster operations".
TEST(SourceMarker, TickLeavesAnyOtherPhaseAlone)
{
    for (bool labelShown : {true, false}) {
        LoadedForm f;
        render(f, "0", "0");
        for (LineControl *line : strokes(f))
            line->setRasterOp(RasterOp(13));
        f.sourceSeparator->setVisible(labelShown);
        f->probePanel()->blink();
        for (LineControl *line : strokes(f))
            EXPECT_EQ(line->rasterOp(), 13);
        EXPECT_EQ(!f.sourceSeparator->isHidden(), labelShown);
    }
}

// A render keeps the phase: during 11 the moved cross stays invisible, and
// ";" stays hidden until the tick from 15 to 7.
// See docs/design-rules.md, "The source cross blinks through four raster operations".
TEST(SourceMarker, RenderDuringTheInvisiblePhase)
{
    LoadedForm f;
    render(f, "0", "0");
    f->probePanel()->blink();
    ASSERT_EQ(f.markerLeft->rasterOp(), 11);
    render(f, "20", "20");
    EXPECT_NEAR(f.markerUp->x1(), 148.5 + 18.198512, 1e-4) << "moved to 50 tan 20 deg right";
    for (LineControl *line : strokes(f))
        EXPECT_EQ(line->rasterOp(), 11);
    EXPECT_EQ(f.map->shownImage(), f.map->image()) << "the moved cross is invisible";
    EXPECT_TRUE(f.sourceSeparator->isHidden());

    f->probePanel()->blink();
    EXPECT_NE(f.map->shownImage(), f.map->image()) << "seen again at 15";
    EXPECT_TRUE(f.sourceSeparator->isHidden());
    f->probePanel()->blink();
    EXPECT_FALSE(f.sourceSeparator->isHidden());
}

// ---------------------------------------------------------------- the looks

// The shown pixel for each phase on a stored pixel (r, g, b) under the
// orange (255, 128, 0), written out per channel.
Rgb look(int op, Rgb p)
{
    switch (op) {
    case 6: return {255 - p.r, 255 - p.g, 255 - p.b};
    case 15: return {p.r | 255, p.g | 128, p.b | 0};
    case 7: return {p.r ^ 255, p.g ^ 128, p.b ^ 0};
    default: return p;
    }
}

// See docs/design-rules.md, "The source cross blinks through four raster operations".
TEST(SourceMarker, OverlayLooksPerPixelOnTheMap)
{
    struct Case {
        const char *first, *second;
        reflectance::Model model;
    };
    // At the centre the cross lies on the axes; at 20, 20 on the grey map.
    const std::vector<Case> cases{
        {"0", "0", reflectance::ModelMatte},
        {"20", "20", reflectance::ModelMatte},
        {"-35", "10", reflectance::ModelGlossy},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.first) + ", " + c.second);
        LoadedForm f;
        render(f, c.first, c.second, c.model);
        const QImage stored = f.map->image().copy();

        std::vector<QPoint> covered;
        for (LineControl *line : strokes(f))
            for (const QPoint &p : pixelsOf(*line))
                covered.push_back(p);
        ASSERT_EQ(covered.size(), 20u);

        // Phases 6, 11, 15 and 7 in the order the ticks bring them.
        for (int phase = 0; phase < 4; ++phase) {
            const int op = f.markerLeft->rasterOp();
            SCOPED_TRACE("raster operation " + std::to_string(op));
            QImage expected = stored.copy();
            for (const QPoint &p : covered) {
                const Rgb want = look(op, pixelAt(stored, p.x(), p.y()));
                expected.setPixel(p, qRgb(want.r, want.g, want.b));
                EXPECT_EQ(applyRasterOp(RasterOp(op), stored.pixel(p), 0xFFFF8000u) | 0xFF000000u, expected.pixel(p));
            }
            const QImage shown = f.map->shownImage();
            EXPECT_EQ(shown, expected);
            if (shown != expected) {
                for (const QPoint &p : covered)
                    EXPECT_EQ(pixelAt(shown, p.x(), p.y()), pixelAt(expected, p.x(), p.y())) << p.x() << ", " << p.y();
            }
            EXPECT_EQ(f.map->image(), stored) << "the overlay never reaches the stored map";
            f->probePanel()->blink();
        }
    }
}

TEST(SourceMarker, OnGreyTheLooksAreInverseNothingOrangeAzure)
{
    // The looks on black and white as a person sees them.
    EXPECT_EQ(look(6, {0, 0, 0}), (Rgb{255, 255, 255}));
    EXPECT_EQ(look(15, {0, 0, 0}), (Rgb{255, 128, 0}));
    EXPECT_EQ(look(15, {255, 255, 255}), (Rgb{255, 255, 255}));
    EXPECT_EQ(look(7, {0, 0, 0}), (Rgb{255, 128, 0}));
    EXPECT_EQ(look(7, {255, 255, 255}), (Rgb{0, 127, 255}));
    for (const auto &[op, rgb] : std::vector<std::pair<int, Rgb>>{{6, {255, 255, 255}}, {15, {255, 128, 0}}, {7, {255, 128, 0}}, {11, {0, 0, 0}}}) {
        const uint32_t shown = applyRasterOp(RasterOp(op), 0xFF000000u, 0xFFFF8000u);
        EXPECT_EQ((Rgb{int(shown >> 16 & 0xFF), int(shown >> 8 & 0xFF), int(shown & 0xFF)}), rgb) << "op " << op;
    }
}

// ---------------------------------------------------------------- repainting

// Collects the regions painted on a widget.
class PaintWatch : public QObject {
public:
    QRegion painted;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent *>(event)->region();
        return false;
    }
};

TEST(SourceMarker, TickRepaintsOnlyTheStrokesAndTheSeparator)
{
    LoadedForm f;
    f->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.form.get()));
    render(f, "20", "20");
    // Ticks are driven by hand here.
    f.blinkTimer->setInterval(0);
    QCoreApplication::processEvents();
    QTest::qWait(20);

    QRect strokesArea;
    for (LineControl *line : strokes(f))
        for (const QPoint &p : pixelsOf(*line))
            strokesArea |= QRect(p, QSize(1, 1));
    // 50 tan 20 deg = 18.1985: centre (166.70, 130.30), pixels 161 to 173 and 124 to 136.
    ASSERT_EQ(strokesArea, QRect(161, 124, 13, 13));

    for (int tick = 0; tick < 4; ++tick) {
        SCOPED_TRACE("tick " + std::to_string(tick + 1));
        PaintWatch onMap, onWindow;
        f.map->client()->installEventFilter(&onMap);
        f->installEventFilter(&onWindow);
        f->probePanel()->blink();
        QCoreApplication::processEvents();
        QTest::qWait(20);
        f.map->client()->removeEventFilter(&onMap);
        f->removeEventFilter(&onWindow);

        EXPECT_FALSE(onMap.painted.isEmpty()) << "the strokes are repainted";
        EXPECT_TRUE((onMap.painted - QRegion(strokesArea)).isEmpty())
            << "painted " << onMap.painted.boundingRect().x() << ", " << onMap.painted.boundingRect().y() << " "
            << onMap.painted.boundingRect().width() << " x " << onMap.painted.boundingRect().height();
        // On the window itself only the separator's place, when it changes
        // (at the first and third tick).
        EXPECT_EQ(onWindow.painted.isEmpty(), tick % 2 == 1);
        EXPECT_TRUE((onWindow.painted - QRegion(f.sourceSeparator->geometry())).isEmpty())
            << "window painted " << onWindow.painted.boundingRect().x() << ", " << onWindow.painted.boundingRect().y()
            << " " << onWindow.painted.boundingRect().width() << " x " << onWindow.painted.boundingRect().height();
    }
}

} // namespace
