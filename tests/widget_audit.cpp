// SPDX-License-Identifier: GPL-3.0-or-later
// Arithmetic at its edges, through the window: each failing step reports as
// the render's reports say, or the window does the sound thing and shows it.
// Expected pixels come from the shared long double oracle.
#include "oracle.h"
#include "support.h"

#include <QApplication>
#include <QMouseEvent>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

using reflectance::Model;
using reflectance::ModelGlossy;
using reflectance::ModelMatte;
using reflectance::ModelRocky;

using FieldOf = std::function<TextField *(const Controls &)>;

const FieldOf sourceAngleA = [](const Controls &f) { return f.sourceAngleA; };
const FieldOf sourceAngleB = [](const Controls &f) { return f.sourceAngleB; };
const FieldOf specularShare = [](const Controls &f) { return f.specularShare; };
const FieldOf peakSharpness = [](const Controls &f) { return f.peakSharpness; };
const FieldOf scale = [](const Controls &f) { return f.scale; };
FieldOf level(int k) { return [k](const Controls &f) { return f.bandLevel[k]; }; }
FieldOf tolerance(int k) { return [k](const Controls &f) { return f.bandTolerance[k]; }; }

const QString Overflow = QStringLiteral(" Ошибка  № 6\r\nПереполнение");
const QString DivisionByZero = QStringLiteral(" Ошибка  № 11\r\nДеление на ноль");

// tan(pi/180) with pi as 3.14159265: one point per degree is 1/this pixels per unit of gradient.
const double OneDegree = std::tan(3.14159265 / 180.0);

// The scale text that gives MapScale exactly m.
QString scaleTextFor(float m) { return QString::number(double(m) * OneDegree, 'g', 17); }

void click(const Controls &f, Model model)
{
    CommandButton *button = model == ModelMatte ? f.matteButton : model == ModelGlossy ? f.glossyButton : f.rockyButton;
    QTest::mouseClick(button, Qt::LeftButton);
}

void movePointer(const Controls &f, double x, double y)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(x, y), f.map->client()->mapToGlobal(QPointF(x, y)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(f.map->client(), &move);
}

struct Edit {
    FieldOf field;
    QString text;
};

void applyEdits(const Controls &f, const std::vector<Edit> &edits)
{
    for (const Edit &e : edits)
        e.field(f)->setText(e.text);
}

// ------------------------------------------------------------------ reports

struct ReportCase {
    std::string name;
    std::vector<Edit> edits;
    Model model;
    bool afterCompletedMap; // the fields are white from a completed render
    QString message;
    FieldOf tinted;         // null: no field is tinted
};

void PrintTo(const ReportCase &c, std::ostream *os) { *os << c.name; }

class AuditReport : public ::testing::TestWithParam<ReportCase> {};

// See docs/design-rules.md, "Each failure is reported by the field whose report is in force".
TEST_P(AuditReport, EndsTheRenderWithItsMessage)
{
    const ReportCase &c = GetParam();
    LoadedForm form;
    Form1 &f = *form;
    if (c.afterCompletedMap) {
        click(form, ModelMatte);
        ASSERT_EQ(f.state().shownModel, ModelMatte);
    }
    const int32_t shownBefore = f.state().shownModel;
    applyEdits(form, c.edits);
    ASSERT_TRUE(form.recorder.messages().empty()) << "typing showed a message";
    std::vector<Colour> backgrounds;
    std::vector<TextField *> all{form.sourceAngleA, form.sourceAngleB, form.specularShare, form.peakSharpness, form.scale};
    all.insert(all.end(), form.bandTolerance.begin(), form.bandTolerance.end());
    all.insert(all.end(), form.bandLevel.begin(), form.bandLevel.end());
    for (TextField *t : all)
        backgrounds.push_back(t->backColor());

    click(form, c.model);

    ASSERT_EQ(form.recorder.messages().size(), 1u);
    EXPECT_EQ(form.recorder.messages()[0].text, c.message);
    EXPECT_EQ(form.recorder.messages()[0].style, MessageStyle::Critical);
    EXPECT_EQ(f.state().shownModel, shownBefore) << "a failed render recorded its model";
    EXPECT_EQ(f.mousePointer(), MousePointer::Default) << "the wait pointer stayed";
    TextField *tinted = c.tinted ? c.tinted(form) : nullptr;
    for (size_t i = 0; i < all.size(); ++i) {
        const Colour expected = all[i] == tinted && backgrounds[i] == colours::White ? colours::Pink : backgrounds[i];
        EXPECT_EQ(all[i]->backColor().value(), expected.value()) << "background of field " << i;
    }
    if (tinted && c.afterCompletedMap) {
        EXPECT_EQ(tinted->backColor().value(), colours::Pink.value());
    }
}

// The scale field takes no exponent: tiny and huge scales are typed out.
QString digits(const char *lead, int zeros, const char *tail = "")
{
    return QString::fromLatin1(lead) + QString(zeros, u'0') + QString::fromLatin1(tail);
}
// 1e-39 points per degree: the pixel gradients leave the float range.
const QString TinyScale = digits("0.", 38, "1");
// 5.9e36 points per degree: a scale near the top of the float range.
const QString HugeScale = digits("59", 35);

INSTANTIATE_TEST_SUITE_P(
    Cases, AuditReport,
    ::testing::Values(
        ReportCase{"SourceAngleBeyondFloatP", {{sourceAngleA, QStringLiteral("1e39")}}, ModelMatte, false,
                   QStringLiteral("Исправьте значение P"), sourceAngleA},
        ReportCase{"SourceAngleBeyondFloatQ", {{sourceAngleB, QStringLiteral("1e39")}}, ModelRocky, false,
                   QStringLiteral("Исправьте значение Q"), sourceAngleB},
        ReportCase{"LevelBeyondFloatBeforeAnyMap", {{level(3), QStringLiteral("3.5e38")}}, ModelMatte, false,
                   QStringLiteral("Исправьте значение 3.5e38"), level(3)},
        ReportCase{"LevelBeyondFloatAfterAMap", {{level(3), QStringLiteral("3.5e38")}}, ModelGlossy, true,
                   QStringLiteral("Исправьте значение 3.5e38"), level(3)},
        ReportCase{"ToleranceBeyondFloatFirstBand", {{tolerance(0), QStringLiteral("3.5e38")}}, ModelMatte, true,
                   Overflow, nullptr},
        ReportCase{"ToleranceBeyondFloatLastBand", {{tolerance(6), QStringLiteral("-3.5e38")}}, ModelRocky, false,
                   Overflow, nullptr},
        ReportCase{"HugeNBeyondFloat", {{peakSharpness, QStringLiteral("1e39")}}, ModelGlossy, true, Overflow, nullptr},
        ReportCase{"HugeSBeyondFloat", {{specularShare, QStringLiteral("1e39")}}, ModelRocky, true, Overflow, nullptr},
        // s far above the field's range: the grey of a lit pixel leaves the
        // 16-bit range of a colour component.
        ReportCase{"GreyBeyondComponentRange", {{specularShare, QStringLiteral("200")}}, ModelGlossy, true, Overflow, nullptr},
        ReportCase{"TinyScaleMatte", {{scale, TinyScale}}, ModelMatte, true, Overflow, nullptr},
        ReportCase{"TinyScaleRocky", {{scale, TinyScale}}, ModelRocky, true, Overflow, nullptr},
        // The glossy profile is drawn under the second source field's report.
        ReportCase{"TinyScaleGlossy", {{scale, TinyScale}}, ModelGlossy, true, QStringLiteral("Исправьте значение Q"),
                   sourceAngleB}),
    [](const auto &info) { return info.param.name; });

// ------------------------------------------------------------------ a zero base to a negative power

// With the source in the viewer's direction, s = 0.5, n = -1 and this scale,
// the pixels at offsets (±45.5, ±18.5) from the centre have 2 cos i cos e - cos g
// exactly 0 in double arithmetic (found by search over half-pixel offsets).
constexpr float ZeroBaseScale = 49.1172066f;

TEST(AuditZeroBase, NegativeNAtAZeroBaseStopsTheMapWithDivisionByZero)
{
    LoadedForm form;
    Form1 &f = *form;
    form.scale->setText(scaleTextFor(ZeroBaseScale));
    ASSERT_EQ(f.state().mapScale, ZeroBaseScale);
    form.peakSharpness->setText(QStringLiteral("-1"));
    EXPECT_EQ(f.state().peakSharpness, -1.0f);
    EXPECT_TRUE(form.recorder.messages().empty()) << "the profile's failure must stay silent";

    click(form, ModelGlossy);

    ASSERT_EQ(form.recorder.messages().size(), 1u);
    EXPECT_EQ(form.recorder.messages()[0].text, DivisionByZero);
    EXPECT_EQ(f.state().shownModel, reflectance::ModelNone);
    EXPECT_EQ(form.sourceAngleB->backColor().value(), colours::White.value());
    // The walk stops at column 103 (offset -45.5), row 130 (offset -18.5).
    const QImage &map = form.map->image();
    const Rgb background = pixelAt(map, 296, 296);
    for (int y = 0; y < 297; ++y)
        EXPECT_NE(pixelAt(map, 102, y), background) << "column 102 is drawn, row " << y;
    for (int y = 0; y < 297; ++y)
        EXPECT_EQ(pixelAt(map, 104, y), background) << "column 104 is not drawn, row " << y;
    EXPECT_NE(pixelAt(map, 103, 129), background);
    EXPECT_EQ(pixelAt(map, 103, 130), background);
}

TEST(AuditZeroBase, TheProbeKeepsItsReadOutWhereTheBaseIsZero)
{
    LoadedForm form;
    Form1 &f = *form;
    form.scale->setText(scaleTextFor(50.0f));
    ASSERT_EQ(f.state().mapScale, 50.0f);
    click(form, ModelGlossy);
    ASSERT_EQ(f.state().shownModel, ModelGlossy);
    movePointer(form, 100, 100);
    const QString phi = form.brightnessReadOut->caption(), sx = form.sigmaXReadOut->caption(), sy = form.sigmaYReadOut->caption();
    const int top = form.brightnessLevel->top();
    ASSERT_FALSE(phi.isEmpty());

    // At (p, q) = (1, 0) under a source in the viewer's direction cos e and
    // cos i are both cos 45 degrees, and 2 cos i cos e - 1 comes out exactly 0.
    form.peakSharpness->setText(QStringLiteral("-1"));
    movePointer(form, 148.5 + 50, 148.5);
    EXPECT_EQ(form.brightnessReadOut->caption(), phi);
    EXPECT_EQ(form.sigmaXReadOut->caption(), sx);
    EXPECT_EQ(form.sigmaYReadOut->caption(), sy);
    EXPECT_EQ(form.brightnessLevel->top(), top);
    EXPECT_TRUE(form.recorder.messages().empty());

    // Beside it the base is not zero and the read-out follows the pointer:
    // with n = -1 the specular share is multiplied by n + 1 = 0.
    movePointer(form, 148.5 + 51, 148.5);
    const double p = 51.0 / 50.0;
    const double cosI = 1.0 / std::sqrt(1.0 + p * p);
    EXPECT_EQ(form.brightnessReadOut->caption(), QStringLiteral("ф (i,e,g) = ") + rt::formatPattern(0.5 * cosI, 4));
    EXPECT_EQ(form.sigmaXReadOut->caption(), QStringLiteral("= 45") + rt::decimalSeparator() + QStringLiteral("57°"));
}

// ------------------------------------------------------------------ completed maps

oracle::Surface surfaceOf(Model model)
{
    return model == ModelGlossy ? oracle::Surface::Glossy
           : model == ModelRocky ? oracle::Surface::Rocky
                                 : oracle::Surface::Matte;
}

// Every fifth pixel of the map, the axes among them, against the oracle.
void expectMapMatches(const Controls &f, const oracle::Scene &scene)
{
    const QImage &map = f.map->image();
    int compared = 0, mismatches = 0;
    for (int x = 4; x < 297; x += 5) {
        for (int y = 4; y < 297; y += 5) {
            const std::optional<Rgb> expected = oracle::expectedPixel(scene, x, y);
            if (!expected)
                continue;
            ++compared;
            if (pixelAt(map, x, y) != *expected && ++mismatches <= 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << pixelAt(map, x, y) << ", expected "
                              << *expected;
        }
    }
    EXPECT_GT(compared, 2000) << "too few pixels could be compared";
    EXPECT_EQ(mismatches, 0);
}

struct MapCase {
    std::string name;
    std::vector<Edit> edits;
    Model model;
    // The source gradient the window must have taken from the angles
    // (worked out by hand), or nothing to take it from the stored slopes.
    std::optional<std::pair<long double, long double>> slopes;
    std::function<void(oracle::Scene &)> adjust; // what the fields hold beyond the start-up values
    std::optional<long double> scale = std::nullopt; // the MapScale the scale field must give
};

void PrintTo(const MapCase &c, std::ostream *os) { *os << c.name; }

class AuditMap : public ::testing::TestWithParam<MapCase> {};

// tan of 90 degrees with pi as 3.14159265: the angle falls short of the pole by
// half of (pi - 3.14159265), so the slope is 1 / tan of that.
const long double NearPole = 1 / std::tan((3.14159265358979323846L - 3.14159265L) / 2);

TEST_P(AuditMap, CompletesWithTheColoursOfItsGeometry)
{
    const MapCase &c = GetParam();
    LoadedForm form;
    Form1 &f = *form;
    applyEdits(form, c.edits);
    click(form, c.model);

    ASSERT_TRUE(form.recorder.messages().empty()) << str(form.recorder.messages()[0].text);
    ASSERT_EQ(f.state().shownModel, c.model);
    if (c.scale) {
        EXPECT_NEAR(double(f.state().mapScale / *c.scale), 1.0, 1e-6);
    }
    EXPECT_TRUE(std::isfinite(f.state().sourceP) && std::isfinite(f.state().sourceQ));
    if (c.slopes) {
        const auto expectSlope = [](float slope, long double expected) {
            if (expected == 0) {
                EXPECT_EQ(slope, 0.0f);
            } else {
                EXPECT_NEAR(double(slope / expected), 1.0, 1e-6) << slope << " vs " << double(expected);
            }
        };
        expectSlope(f.state().sourceSlopeP, c.slopes->first);
        expectSlope(f.state().sourceSlopeQ, c.slopes->second);
    }
    oracle::Scene scene;
    scene.surface = surfaceOf(c.model);
    scene.scale = f.state().mapScale;
    scene.ps = f.state().sourceSlopeP;
    scene.qs = -static_cast<long double>(f.state().sourceSlopeQ);
    if (c.adjust)
        c.adjust(scene);
    expectMapMatches(form, scene);

    // A marker far off the map leaves no trace on it.
    const QImage shown = form.map->shownImage();
    const double markerX = 148.5 + double(f.state().mapScale) * double(f.state().sourceSlopeP);
    const double markerY = 148.5 - double(f.state().mapScale) * double(f.state().sourceSlopeQ);
    if (!(std::fabs(markerX - 148) < 160 && std::fabs(markerY - 148) < 160)) {
        EXPECT_EQ(shown, form.map->image()) << "a marker off the map shows on it";
    }

    // The probe reads out anywhere, also far outside.
    for (const QPointF at : {QPointF(10, 10), QPointF(250, 40), QPointF(-1e6, 3e5), QPointF(148.5, 148.5)}) {
        movePointer(form, at.x(), at.y());
        EXPECT_TRUE(form.brightnessReadOut->caption().startsWith(QStringLiteral("ф (i,e,g) = ")));
        EXPECT_GE(form.brightnessLevel->top(), 0);
    }
    EXPECT_TRUE(form.recorder.messages().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AuditMap,
    ::testing::Values(
        MapCase{"SourceAt90", {{sourceAngleA, QStringLiteral("90")}}, ModelMatte, std::pair{NearPole, 0.0L}, nullptr},
        MapCase{"SourceAtMinus90", {{sourceAngleA, QStringLiteral("-90")}}, ModelMatte, std::pair{-NearPole, 0.0L}, nullptr},
        MapCase{"SecondSourceAngle90", {{sourceAngleB, QStringLiteral("90")}}, ModelRocky, std::pair{0.0L, NearPole}, nullptr},
        MapCase{"SourceJustShortOf90", {{sourceAngleA, QStringLiteral("89,9999")}, {sourceAngleB, QStringLiteral("45")}}, ModelMatte,
                std::pair{1 / std::tan(3.14159265358979323846L / 2 - (long double)89.9999f * 3.14159265L / 180), 1.0L},
                nullptr},
        MapCase{"SourceAt270", {{sourceAngleA, QStringLiteral("270")}}, ModelRocky, std::nullopt, nullptr},
        MapCase{"SourceFarBeyond", {{sourceAngleA, QStringLiteral("1e30")}, {sourceAngleB, QStringLiteral("1e30")}}, ModelMatte,
                std::nullopt, nullptr},
        MapCase{"SourceAtFloatMax", {{sourceAngleA, QStringLiteral("-3.4e38")}}, ModelRocky, std::nullopt, nullptr},
        MapCase{"SourceFarBeyondGlossy", {{sourceAngleA, QStringLiteral("1e30")}}, ModelGlossy, std::nullopt, nullptr},
        MapCase{"ToleranceAtFloatMax", {{tolerance(0), QStringLiteral("3.4e38")}}, ModelMatte, std::nullopt,
                [](oracle::Scene &g) { g.tolerances[0] = 3.4e38f; }},
        MapCase{"ToleranceAtFloatMaxFourthBand", {{tolerance(3), QStringLiteral("3.4e38")}, {sourceAngleA, QStringLiteral("30")}},
                ModelRocky, std::nullopt, [](oracle::Scene &g) { g.tolerances[3] = 3.4e38f; }},
        MapCase{"HugeN", {{peakSharpness, QStringLiteral("1e38")}}, ModelGlossy, std::nullopt,
                [](oracle::Scene &g) { g.n = 1e38f; }},
        MapCase{"LargestN", {{peakSharpness, QStringLiteral("3.4028235e38")}, {sourceAngleA, QStringLiteral("20")}}, ModelGlossy,
                std::nullopt, [](oracle::Scene &g) { g.n = std::numeric_limits<float>::max(); }},
        MapCase{"LargestS", {{specularShare, QStringLiteral("2")}}, ModelGlossy, std::nullopt, [](oracle::Scene &g) { g.s = 2; }},
        MapCase{"HugeScale", {{scale, HugeScale}}, ModelMatte, std::nullopt, nullptr, 5.9e36L / OneDegree},
        MapCase{"HugeScaleFarSource", {{scale, HugeScale}, {sourceAngleA, QStringLiteral("89.9999999")}}, ModelMatte,
                std::pair{NearPole, 0.0L}, nullptr, 5.9e36L / OneDegree},
        MapCase{"SmallestScaleThatFits", {{scale, digits("0.", 37, "1")}}, ModelRocky, std::nullopt, nullptr,
                1e-38L / OneDegree}),
    [](const auto &info) { return info.param.name; });

// ------------------------------------------------------------------ the scale field

TEST(AuditScale, AQuotientBeyondTheFloatRangeKeepsTheScale)
{
    LoadedForm form;
    Form1 &f = *form;
    const float before = f.state().mapScale;
    // Too big for a float, too big for a double, too small for a normal float,
    // and so small that it rounds to zero.
    for (const QString &text : {digits("1", 37), digits("-1", 37), digits("1", 308), digits("1", 309),
                                digits("0.", 40, "1"), digits("-0.", 299, "1")}) {
        form.scale->setText(text);
        EXPECT_EQ(f.state().mapScale, before) << str(text);
        EXPECT_EQ(form.scale->foreColor().value(), colours::WindowText.value()) << str(text);
    }
    form.scale->setText(HugeScale);
    EXPECT_NEAR(f.state().mapScale / (5.9e36 / OneDegree), 1.0, 1e-7);
    EXPECT_TRUE(form.recorder.messages().empty());
}

TEST(AuditScale, TheProbeKeepsItsReadOutWhenTheScaleCannotMapThePointer)
{
    LoadedForm form;
    Form1 &f = *form;
    click(form, ModelRocky);
    movePointer(form, 60, 200);
    const QString phi = form.brightnessReadOut->caption(), sx = form.sigmaXReadOut->caption();
    ASSERT_FALSE(phi.isEmpty());
    form.scale->setText(TinyScale);
    ASSERT_NEAR(f.state().mapScale / (1e-39 / OneDegree), 1.0, 1e-6);
    movePointer(form, 250, 20);
    EXPECT_EQ(form.brightnessReadOut->caption(), phi);
    EXPECT_EQ(form.sigmaXReadOut->caption(), sx);
    EXPECT_TRUE(form.recorder.messages().empty());
}

// s read from the share field without its range check, far beyond 1: the
// profile runs off the panel and the bar under the pointer is empty and black.
TEST(AuditShare, AHugeShareDrawsAProfileOffThePanelAndAnEmptyBar)
{
    LoadedForm form;
    Form1 &f = *form;
    click(form, ModelGlossy);
    ASSERT_EQ(f.state().shownModel, ModelGlossy);
    form.specularShare->setText(QStringLiteral("1e36"));
    EXPECT_EQ(form.specularShare->foreColor().value(), colours::Red.value());
    form.peakSharpness->setText(QStringLiteral("8"));
    EXPECT_EQ(f.state().specularFraction, 1e36f);
    movePointer(form, 30, 30);
    EXPECT_GT(form.brightnessLevel->top(), 105);
    EXPECT_EQ(form.brightnessLevel->fillColour().value(), colours::Black.value());
    EXPECT_TRUE(form.brightnessReadOut->caption().startsWith(QStringLiteral("ф (i,e,g) = -")));
    EXPECT_TRUE(form.recorder.messages().empty());
}

} // namespace
