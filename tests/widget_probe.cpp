// SPDX-License-Identifier: GPL-3.0-or-later
// The read-out under the pointer: the brightness caption, the slope angles
// and the bar, for each model, from the first map on.
#include "support.h"

#include "app/probepanel.h"
#include "app/mapdrawing.h"

#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

void render(LoadedForm &f, reflectance::Model model, const char *first = "0", const char *second = "0",
            float scale = 50)
{
    renderWithSource(f, model, first, second, scale);
}

// What the read-out shows.
struct Readout {
    std::string phi, sigmaX, sigmaY;
    int top;
    int grey;
};

Readout readout(const Controls &f)
{
    const Colour fill = f.brightnessLevel->fillColour();
    EXPECT_FALSE(fill.isSystem());
    EXPECT_EQ(fill.red(), fill.green());
    EXPECT_EQ(fill.green(), fill.blue());
    return {str(f.brightnessReadOut->caption()), str(f.sigmaXReadOut->caption()), str(f.sigmaYReadOut->caption()),
            f.brightnessLevel->top(), fill.red()};
}

void expectReadout(const Controls &f, const Readout &want)
{
    const Readout got = readout(f);
    EXPECT_EQ(got.phi, want.phi);
    if (!want.sigmaX.empty()) {
        EXPECT_EQ(got.sigmaX, want.sigmaX);
        EXPECT_EQ(got.sigmaY, want.sigmaY);
    }
    EXPECT_EQ(got.top, want.top) << "bar top";
    EXPECT_EQ(got.grey, want.grey) << "bar grey";
}

// Worked out by hand: at pointer (X, Y) the gradient is ((X - 148.5) / S,
// (Y - 148.5) / S). For the source in the viewer's direction cos i = cos e =
// 1 / sqrt(1 + p^2 + q^2); the bar top is (1 - phi) 105 and the grey phi 255,
// both to the nearest, halves to even.
struct Case {
    const char *name;
    reflectance::Model model;
    const char *first, *second; // source angles
    float x, y;                 // pointer
    Readout want;
    std::function<void(const Controls &)> after = {}; // edits after the render
    float scale = 50;
};

// See docs/design-rules.md, "The rocky surface folds instead of clamping".
TEST(PointerProbe, ReadOutPerModel)
{
    const std::vector<Case> cases{
        // (-0.01, -0.01): 1 / sqrt(1.0002) = 0.99990, atan 0.01 = 0.5729 deg.
        {"matte near the centre", reflectance::ModelMatte, "0", "0", 148, 148,
         {"ф (i,e,g) = 0.9999", "= -0.57°", "= 0.57°", 0, 255}},
        // (-2.97, -2.97): 1 / sqrt(18.6418) = 0.23161, atan 2.97 = 71.3916 deg;
        // top 105 * 0.76839 = 80.68, grey 59.06.
        {"matte at the corner", reflectance::ModelMatte, "0", "0", 0, 0,
         {"ф (i,e,g) = 0.2316", "= -71.39°", "= 71.39°", 81, 59}},
        // The same corner under glossy paint: base 2 * 0.23161^2 - 1 < 0, so
        // phi = 0.5 * 0.23161 = 0.11580; top 92.84, grey 29.53.
        {"glossy with a negative base", reflectance::ModelGlossy, "0", "0", 0, 0,
         {"ф (i,e,g) = 0.1158", "= -71.39°", "= 71.39°", 93, 30}},
        // At the centre 1 * 0.5 * 17 / 2 + 0.5 = 4.75, clamped to 1.
        {"glossy at the centre", reflectance::ModelGlossy, "0", "0", 148.5, 148.5,
         {"ф (i,e,g) = 1", "= 0°", "= 0°", 0, 255}},
        // s = 1, n = 0: phi = 1 * 1 / 2 + 0 = 0.5 exactly wherever the base is
        // not negative. 52.5 rounds to 52 and 127.5 to 128, both even.
        {"phi exactly one half", reflectance::ModelGlossy, "0", "0", 148.5, 148.5,
         {"ф (i,e,g) = 0.5", "= 0°", "= 0°", 52, 128},
         [](const Controls &f) {
             f.specularShare->setText(QStringLiteral("1"));
             f.peakSharpness->setText(QStringLiteral("0"));
         }},
        // s = 3 (a red specularShare, taken in by the edit of n): phi = (1 - 3) 0.23161
        // = -0.46322, below the box (153.64) and black.
        {"glossy with s above 1", reflectance::ModelGlossy, "0", "0", 0, 0,
         {"ф (i,e,g) = -0.4632", "= -71.39°", "= 71.39°", 154, 0},
         [](const Controls &f) {
             f.specularShare->setText(QStringLiteral("3"));
             f.peakSharpness->setText(QStringLiteral("16.0"));
         }},
        // Source tan 30 deg = 0.57735 at the start-up scale 50.014137; pointer
        // 28.5 px right: p = 0.56984, q = 0. cos i / cos e = (1 + p ps) /
        // sqrt(1 + ps^2) = 1.15094 folds to 0.86885; top 13.77, grey 221.56.
        {"rocky folded below 1", reflectance::ModelRocky, "30", "0", 177, 148.5,
         {"ф (i,e,g) = 0.8689", "= 29.68°", "= 0°", 14, 222}, {}, 50.014137f},
        // Source tan 31 deg = 0.6008606; at this pointer p equals it and cos i
        // rounds to 1 + 2.2e-16: i = 0. cos e = cos g = 1 / sqrt(1 + p^2) =
        // 0.85717, a rocky 1 / cos e folds to it; the glossy base is cos e and
        // phi = 0.85717^16 * 4.25 + 0.5 = 0.86094.
        {"matte where cos i rounds above 1", reflectance::ModelMatte, "31", "0", 178.54303f, 148.5,
         {"ф (i,e,g) = 1", "= 31°", "= 0°", 0, 255}},
        {"rocky where cos i rounds above 1", reflectance::ModelRocky, "31", "0", 178.54303f, 148.5,
         {"ф (i,e,g) = 0.8572", "= 31°", "= 0°", 15, 219}},
        {"glossy where cos i rounds above 1", reflectance::ModelGlossy, "31", "0", 178.54303f, 148.5,
         {"ф (i,e,g) = 0.8609", "= 31°", "= 0°", 15, 220}},
        // Rocky near the centre with the source overhead: cos i / cos e = 1.
        {"rocky overhead", reflectance::ModelRocky, "0", "0", 148.5, 148.5, {"ф (i,e,g) = 1", "= 0°", "= 0°", 0, 255}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LoadedForm f;
        render(f, c.model, c.first, c.second, c.scale);
        if (c.after)
            c.after(f);
        f->probePanel()->readOutAt(c.x, c.y);
        expectReadout(f, c.want);
        EXPECT_TRUE(f.recorder.messages().empty());
    }
}

// Where cos i <= 0 the probe takes i = 1.570796325, cos i = 1.8e-9: 0 on
// the caption, an empty black bar, for every model.
// See docs/design-rules.md, "π is 3.14159265".
TEST(PointerProbe, SelfShadowedZoneReadsZero)
{
    for (reflectance::Model model : {reflectance::ModelMatte, reflectance::ModelGlossy, reflectance::ModelRocky}) {
        SCOPED_TRACE("model " + std::to_string(model));
        LoadedForm f;
        // Source tan 60 deg = 1.732 to the right; at the left edge p = -2.97:
        // 1 + p ps = -4.14 < 0.
        render(f, model, "60", "0");
        f->probePanel()->readOutAt(0, 148.5);
        expectReadout(f, {"ф (i,e,g) = 0", "= -71.39°", "= 0°", 105, 0});
        // The map shows that pixel in its shadow colours, not as a grey level.
        const Rgb map = pixelAt(f.map->image(), 0, 148);
        EXPECT_FALSE(map.r == map.g && map.g == map.b) << map;
    }
}

// Over the source pixel the slope angles are the source angles and the
// matte brightness is 1.
TEST(PointerProbe, OverTheSourcePixel)
{
    LoadedForm f;
    render(f, reflectance::ModelMatte, "30", "20");
    // The cross's centre: 148.5 + 50 tan 30 deg, 148.5 - 50 tan 20 deg.
    f->probePanel()->readOutAt(f.markerUp->x1(), f.markerLeft->y1());
    expectReadout(f, {"ф (i,e,g) = 1", "= 30°", "= 20°", 0, 255});
}

TEST(PointerProbe, NothingBeforeTheFirstMap)
{
    LoadedForm f;
    const int top = f.brightnessLevel->top();
    const Colour fill = f.brightnessLevel->fillColour();
    for (const QPointF &p : {QPointF(148, 148), QPointF(0, 0), QPointF(296, 10)})
        f->probePanel()->readOutAt(float(p.x()), float(p.y()));
    EXPECT_TRUE(f.brightnessReadOut->caption().isEmpty());
    EXPECT_TRUE(f.sigmaXReadOut->caption().isEmpty());
    EXPECT_TRUE(f.sigmaYReadOut->caption().isEmpty());
    EXPECT_EQ(f.brightnessLevel->top(), top);
    EXPECT_EQ(f.brightnessLevel->fillColour().value(), fill.value());
    EXPECT_TRUE(f.brightnessBar->isHidden());
}

// The pointer over the shown window drives the same read-out.
TEST(PointerProbe, RealPointerMoves)
{
    LoadedForm f;
    f->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.form.get()));
    QTest::mouseMove(f.map->client(), QPoint(10, 10));
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.brightnessReadOut->caption().isEmpty()) << "no read-out before a map";

    render(f, reflectance::ModelMatte);
    f.blinkTimer->setInterval(0);
    QTest::mouseMove(f.map->client(), QPoint(148, 148));
    QCoreApplication::processEvents();
    expectReadout(f, {"ф (i,e,g) = 0.9999", "= -0.57°", "= 0.57°", 0, 255});
    // (1, 1), as QTest takes (0, 0) for the widget's centre: gradient
    // (-2.95, -2.95), 1 / sqrt(18.405) = 0.23309, atan 2.95 = 71.274 deg.
    QTest::mouseMove(f.map->client(), QPoint(1, 1));
    QCoreApplication::processEvents();
    expectReadout(f, {"ф (i,e,g) = 0.2331", "= -71.27°", "= 71.27°", 81, 59});
}

// A scale edit changes the next read-out at once; the map stays as drawn.
// See docs/design-rules.md, "What the fields store reaches only what reads it next".
TEST(PointerProbe, ScaleEditChangesTheNextReadOutWithoutARedraw)
{
    LoadedForm f;
    render(f, reflectance::ModelMatte);
    const QImage map = f.map->image().copy();
    f->probePanel()->readOutAt(0, 0);
    expectReadout(f, {"ф (i,e,g) = 0.2316", "= -71.39°", "= 71.39°", 81, 59});

    // One point per degree: scale 57.28996, gradient -148.5 / 57.28996 =
    // -2.59208 on both axes, 1 / sqrt(1 + 2 * 6.71888) = 0.26318, atan 2.59208
    // = 68.904 deg; top 77.37, grey 67.11.
    f.scale->setText(QStringLiteral("1"));
    f->probePanel()->readOutAt(0, 0);
    expectReadout(f, {"ф (i,e,g) = 0.2632", "= -68.9°", "= 68.9°", 77, 67});
    EXPECT_EQ(f.map->image(), map);
}

// A render leaves the read-out as it was until the next move.
// See docs/design-rules.md, "What the fields store reaches only what reads it next".
TEST(PointerProbe, RenderKeepsTheLastReadOut)
{
    LoadedForm f;
    render(f, reflectance::ModelMatte);
    f->probePanel()->readOutAt(148, 148);
    render(f, reflectance::ModelRocky, "40", "0");
    expectReadout(f, {"ф (i,e,g) = 0.9999", "= -0.57°", "= 0.57°", 0, 255});
}

// Where the glossy power fails (a zero or small base to a negative n) the
// probe raises nothing and the read-out keeps its last values.
TEST(PointerProbe, FailingPowerKeepsTheReadOut)
{
    struct Case {
        const char *name;
        const char *sharpness;
        float x, y;
    };
    // At (148.5, 198.5) q = 50 / 50 = 1: cos i = cos e = 1 / sqrt 2 and the
    // base 2 cos i cos e - 1 comes out exactly 0; 0^-3 divides by zero. At
    // (148.5, 190) the base is 0.179 and 0.179^-1000 overflows.
    const std::vector<Case> cases{
        {"a zero base to n = -3", "-3", 148.5f, 198.5f},
        {"a small base to n = -1000", "-1000", 148.5f, 190.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LoadedForm f;
        render(f, reflectance::ModelGlossy);
        f->probePanel()->readOutAt(148, 148);
        const Readout before = readout(f);
        f.peakSharpness->setText(QString::fromUtf8(c.sharpness));
        f->probePanel()->readOutAt(c.x, c.y);
        const Readout after = readout(f);
        EXPECT_EQ(after.phi, before.phi);
        EXPECT_EQ(after.sigmaX, before.sigmaX);
        EXPECT_EQ(after.sigmaY, before.sigmaY);
        EXPECT_EQ(after.top, before.top);
        EXPECT_EQ(after.grey, before.grey);
        EXPECT_TRUE(f.recorder.messages().empty());
    }
}

// With n = 16 the same zero base takes the power branch: 0^16 = 0 and
// phi = 0.5 / sqrt 2 = 0.35355.
TEST(PointerProbe, ZeroBaseWithPositiveSharpness)
{
    LoadedForm f;
    render(f, reflectance::ModelGlossy);
    f->probePanel()->readOutAt(148.5f, 198.5f);
    // q = 1: sigma y = -45 deg; top 105 * 0.64645 = 67.88, grey 90.16.
    expectReadout(f, {"ф (i,e,g) = 0.3536", "= 0°", "= -45°", 68, 90});
}

} // namespace
