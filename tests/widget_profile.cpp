// SPDX-License-Identifier: GPL-3.0-or-later
// The brightness section in the side panel, checked as the pixels of
// profilePlot: the curve over gradient and angle space, the grid, the option
// buttons and their labels, and what a redraw leaves alone.
#include "support.h"

#include "app/profilepanel.h"
#include "app/mapdrawing.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// profilePlot is 260 x 145 outside; its stored interior is 258 x 143.
constexpr int Width = 260, Height = 145;
constexpr int InteriorWidth = 258, InteriorHeight = 143;
constexpr double Pi = 3.14159265;

QRgb resolved(Colour c) { return c.toQColor(QApplication::palette()).rgb(); }
QRgb curveColour() { return resolved(colours::WindowText); }
QRgb backgroundColour() { return resolved(colours::WindowBackground); }
const QRgb GridColour = qRgb(150, 150, 210);

QRgb at(const QImage &image, int x, int y) { return image.pixel(x, y) | 0xFF000000u; }

// The panel row of a brightness, and whether it lies too near a half pixel
// for a second formula to decide its rounding.
double ordinate(double phi) { return (1.0 - phi) * Height; }
int rowOf(double phi) { return int(std::floor(ordinate(phi) + 0.5)); }
bool nearHalf(double y) { return std::fabs(y - std::floor(y) - 0.5) < 1e-4; }

// The sections written out independently: cos i = 1 / sqrt(1 + p^2) at
// gradient p, and the glossy paint with cos e = cos g = 1.
double matteAtGradient(double p) { return 1.0 / std::sqrt(1.0 + p * p); }
double glossyAtCosine(double c, double s, double n)
{
    const double base = 2 * c - 1;
    const double phi = base >= 0 ? std::pow(base, n) * s * (n + 1) / 2 + (1 - s) * c : (1 - s) * c;
    return std::min(phi, 1.0);
}
double angleOfColumn(int x) { return (x - Width / 2.0) * Pi / Width; }

void redraw(Form1 &f, profile::Axis axis, int16_t model, float scale = 50)
{
    f.setProfileAxis(axis);
    f.setProfileSection(model);
    f.setMapScale(scale);
    f.profilePanel()->drawProfile();
}

// Every pixel of the panel is background, grid or curve, and each column's
// own point of the curve is drawn where the section puts it.
void expectCurve(const QImage &image, const std::function<double(int)> &phiOfColumn, bool grid)
{
    ASSERT_EQ(image.size(), QSize(InteriorWidth, InteriorHeight));
    for (int x = 0; x < InteriorWidth; ++x) {
        const double y = ordinate(phiOfColumn(x));
        const int row = rowOf(phiOfColumn(x));
        if (!nearHalf(y) && row >= 0 && row < InteriorHeight) {
            EXPECT_EQ(at(image, x, row), curveColour()) << "column " << x << " row " << row;
        }
        for (int r = 0; r < InteriorHeight; ++r) {
            const QRgb p = at(image, x, r);
            if (p == backgroundColour() || p == curveColour() || (grid && p == GridColour))
                continue;
            ADD_FAILURE() << "pixel (" << x << ", " << r << ") is " << pixelAt(image, x, r);
            return;
        }
    }
}

std::set<int> columnsWith(const QImage &image, int row, QRgb colour)
{
    std::set<int> columns;
    for (int x = 0; x < image.width(); ++x)
        if (at(image, x, row) == colour)
            columns.insert(x);
    return columns;
}

std::set<int> inside(std::initializer_list<int> columns)
{
    std::set<int> kept;
    for (int x : columns)
        if (x < InteriorWidth)
            kept.insert(x);
    return kept;
}

// ---------------------------------------------------------------- gradient space

TEST(ProfileGradientSpace, MatteSectionAtScaleFifty)
{
    LoadedForm f;
    redraw(*f, profile::AxisGradient, profile::SectionMatte);
    const QImage &image = f.profilePlot->image();
    expectCurve(image, [](int x) { return matteAtGradient((x - 130) / 50.0); }, false);

    // p = 0 in the middle: phi = 1 on the top row.
    EXPECT_EQ(at(image, 130, 0), curveColour());
    // p = -2.6 at x = 0: phi = 1 / sqrt(7.76) = 0.35898, row 92.95.
    EXPECT_EQ(at(image, 0, 93), curveColour());
    EXPECT_EQ(at(image, 0, 92), backgroundColour());
    EXPECT_EQ(at(image, 0, 94), backgroundColour());
    // The last column, x = W = 260, lies outside the interior; the curve's
    // current point shows that the walk reached it: 261 columns.
    EXPECT_EQ(f.profilePlot->canvas().currentPoint().x(), 260.0);
    EXPECT_NEAR(f.profilePlot->canvas().currentPoint().y(), (1 - 0.3589791) * 145, 1e-4);
}

TEST(ProfileGradientSpace, GlossySectionFlatOnTopThenFalling)
{
    LoadedForm f;
    redraw(*f, profile::AxisGradient, profile::SectionGlossy);
    const QImage &image = f.profilePlot->image();
    expectCurve(image, [](int x) { return glossyAtCosine(matteAtGradient((x - 130) / 50.0), 0.5, 16); }, false);

    // Flat on the top row for |x - 130| <= 18.3, that is columns 112 to 148.
    for (int x = 112; x <= 148; ++x)
        EXPECT_EQ(at(image, x, 0), curveColour()) << "column " << x;
    for (int x : {111, 149})
        EXPECT_EQ(at(image, x, 0), backgroundColour()) << "column " << x;
    // At the ends phi = 0.5 / sqrt(7.76) = 0.17949, row 118.97.
    EXPECT_EQ(at(image, 0, 119), curveColour());
    EXPECT_EQ(f.profilePlot->canvas().currentPoint().x(), 260.0);
    EXPECT_NEAR(f.profilePlot->canvas().currentPoint().y(), (1 - 0.17948955) * 145, 1e-4);
}

TEST(ProfileGradientSpace, WindowOpensWithTheGlossySection)
{
    LoadedForm f;
    const double scale = 50.014137;
    expectCurve(f.profilePlot->image(),
                [&](int x) { return glossyAtCosine(matteAtGradient((x - 130) / scale), 0.5, 16); }, false);
    EXPECT_TRUE(f.angleCaptionMinus90->isHidden());
}

// ---------------------------------------------------------------- angle space

// See docs/design-rules.md, "The profile's grid is counted in floored half degrees".
TEST(ProfileAngleSpace, GridTicksAndLongLinesForWidth260)
{
    for (int16_t model : {profile::SectionMatte, profile::SectionGlossy}) {
        SCOPED_TRACE(model == profile::SectionMatte ? "matte" : "glossy");
        LoadedForm f;
        redraw(*f, profile::AxisAngle, model);
        const QImage &image = f.profilePlot->image();

        // Ticks run from row 145 up to 135 (rows 135 to 142 inside), long
        // lines on from there up to 145 - 96.67, row 48.
        const std::set<int> ticks = inside({0, 15, 29, 44, 58, 87, 116, 130, 145, 159, 174, 188, 217, 246});
        const std::set<int> longLines = inside({0, 44, 87, 130, 174, 217});
        for (int row : {135, 138, 142})
            EXPECT_EQ(columnsWith(image, row, GridColour), ticks) << "row " << row;
        for (int row : {48, 55, 65, 100, 134})
            EXPECT_EQ(columnsWith(image, row, GridColour), longLines) << "row " << row;
        // Nothing of the grid above row 48.
        for (int row = 0; row < 48; ++row)
            EXPECT_TRUE(columnsWith(image, row, GridColour).empty()) << "row " << row;
    }
}

TEST(ProfileAngleSpace, CurvesOverTheAngle)
{
    struct Case {
        const char *name;
        int16_t model;
        std::function<double(int)> phi;
    };
    const std::vector<Case> cases{
        {"matte: cos a", profile::SectionMatte, [](int x) { return std::cos(angleOfColumn(x)); }},
        {"glossy: the angle as i", profile::SectionGlossy,
         [](int x) { return glossyAtCosine(std::cos(angleOfColumn(x)), 0.5, 16); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LoadedForm f;
        redraw(*f, profile::AxisAngle, c.model);
        const QImage &image = f.profilePlot->image();
        expectCurve(image, c.phi, true);
        EXPECT_EQ(at(image, 130, 0), curveColour()) << "phi = 1 in the middle";
        // cos(-pi/2) = 1.8e-9 puts column 0 on the bottom edge, outside.
        for (int r = 0; r < 120; ++r)
            EXPECT_NE(at(image, 0, r), curveColour()) << "row " << r;
        EXPECT_EQ(f.profilePlot->canvas().currentPoint().x(), 260.0);
    }
}

// ---------------------------------------------------------------- option buttons

// Records what profilePlot shows at the moment a label is shown or hidden.
class LabelWatch : public QObject {
public:
    explicit LabelWatch(PictureBox *box) : box_(box) {}
    std::vector<std::pair<QEvent::Type, bool>> seen; // event, grid on the panel then

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show || event->type() == QEvent::Hide)
            seen.emplace_back(event->type(), !columnsWith(box_->image(), 140, GridColour).empty());
        return false;
    }

private:
    PictureBox *box_;
};

TEST(ProfileOptions, RedrawFirstThenTheLabels)
{
    LoadedForm f;
    f->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.form.get()));
    LabelWatch watch(f.profilePlot);
    f.angleCaptionMinus90->installEventFilter(&watch);

    QTest::mouseClick(f.angleAxis, Qt::LeftButton);
    EXPECT_EQ(f->state().profileAxis, profile::AxisAngle);
    for (Label *label : angleLabels(*f))
        EXPECT_FALSE(label->isHidden()) << controlName(*f, label);
    ASSERT_EQ(watch.seen.size(), 1u);
    EXPECT_EQ(watch.seen[0], std::make_pair(QEvent::Show, true)) << "the grid is drawn before the labels appear";

    QTest::mouseClick(f.gradientAxis, Qt::LeftButton);
    EXPECT_EQ(f->state().profileAxis, profile::AxisGradient);
    for (Label *label : angleLabels(*f))
        EXPECT_TRUE(label->isHidden()) << controlName(*f, label);
    ASSERT_EQ(watch.seen.size(), 2u);
    EXPECT_EQ(watch.seen[1], std::make_pair(QEvent::Hide, false)) << "the grid is gone before the labels go";
}

TEST(ProfileOptions, TheRedrawItselfNeverTouchesTheLabels)
{
    for (profile::Axis axis : {profile::AxisGradient, profile::AxisAngle}) {
        for (bool shown : {false, true}) {
            SCOPED_TRACE(std::string(axis == profile::AxisAngle ? "angle" : "gradient") + (shown ? ", shown" : ", hidden"));
            LoadedForm f;
            for (Label *label : angleLabels(*f))
                label->setVisible(shown);
            redraw(*f, axis, profile::SectionGlossy);
            for (Label *label : angleLabels(*f))
                EXPECT_EQ(label->isHidden(), !shown) << controlName(*f, label);
        }
    }
}

// ---------------------------------------------------------------- the form state

// Every window-level value, to compare before and after.
std::vector<std::pair<std::string, double>> stateOf(const FormState &st)
{
    std::vector<std::pair<std::string, double>> values{
        {"MapScale", st.mapScale},           {"SpecularFraction", st.specularFraction},
        {"PeakSharpness", st.peakSharpness}, {"ShownModel", st.shownModel},
        {"ProfileAxisMode", st.profileAxis}, {"ProfileModel", st.profileSection},
        {"SourceSlopeP", st.sourceSlopeP},   {"SourceSlopeQ", st.sourceSlopeQ},
        {"SourceP", st.sourceP},             {"SourceQ", st.sourceQ},
        {"SourceZ", st.sourceZ},             {"NormalZ", st.normalZ},
    };
    for (int k = 0; k < 7; ++k) {
        values.emplace_back("IsoLevel(" + std::to_string(k) + ")", st.isoLevel[k]);
        values.emplace_back("IsoTolerance(" + std::to_string(k) + ")", st.isoTolerance[k]);
    }
    return values;
}

TEST(ProfileState, RedrawLeavesTheMapSourceAndEverythingElse)
{
    struct Case {
        const char *name;
        std::function<void(LoadedForm &)> act;
        std::set<std::string> written; // what the action itself stores
    };
    const std::vector<Case> cases{
        {"the redraw", [](LoadedForm &f) { f->profilePanel()->drawProfile(); }, {}},
        {"Option2", [](LoadedForm &f) { f.angleAxis->click(); }, {"ProfileAxisMode"}},
        {"Option1", [](LoadedForm &f) { f.gradientAxis->click(); }, {}},
        {"an edit of s", [](LoadedForm &f) { f.specularShare->setText(QStringLiteral("0.25")); }, {"SpecularFraction"}},
        {"an edit of n", [](LoadedForm &f) { f.peakSharpness->setText(QStringLiteral("8")); }, {"PeakSharpness"}},
    };
    for (reflectance::Model model : {reflectance::ModelMatte, reflectance::ModelGlossy}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (model == reflectance::ModelMatte ? " after a matte map" : " after a glossy map"));
            LoadedForm f;
            f.sourceAngleA->setText(QStringLiteral("30"));
            f.sourceAngleB->setText(QStringLiteral("20"));
            f->mapDrawing()->draw(model);
            ASSERT_TRUE(f.recorder.messages().empty());
            // The source away from the viewer: tan 30 deg and -tan 20 deg.
            ASSERT_NEAR(f->state().sourceP, 0.57735027, 1e-7);
            ASSERT_NEAR(f->state().sourceQ, -0.36397023, 1e-7);

            const auto before = stateOf(f->state());
            f.profilePlot->image().fill(qRgb(255, 0, 255));
            c.act(f);
            const auto after = stateOf(f->state());
            for (std::size_t i = 0; i < before.size(); ++i)
                if (!c.written.count(before[i].first)) {
                    EXPECT_EQ(after[i].second, before[i].second) << before[i].first;
                }
            EXPECT_EQ(at(f.profilePlot->image(), 0, 0), backgroundColour()) << "the panel is redrawn";
            EXPECT_TRUE(f.recorder.messages().empty());
        }
    }
}

// ---------------------------------------------------------------- failures

// With n = -1000 the glossy power overflows from the first column whose
// base 2 cos i - 1 is not negative: |x - 130| <= 86.6, column 44. The drawing
// stops there, silently, whoever started it.
// See docs/design-rules.md, "A failing profile stops silently".
TEST(ProfileFailure, LargeNegativeSharpnessStopsTheDrawingSilently)
{
    struct Case {
        const char *name;
        profile::Axis axis;
        std::function<void(const Controls &)> start;
    };
    const std::vector<Case> cases{
        {"Option1", profile::AxisGradient, [](const Controls &f) { f.gradientAxis->click(); }},
        {"Option2", profile::AxisAngle, [](const Controls &f) { f.angleAxis->click(); }},
        {"Text6", profile::AxisGradient, [](const Controls &f) { f.peakSharpness->setText(QStringLiteral("-1000")); }},
        {"Text5", profile::AxisAngle, [](const Controls &f) { f.specularShare->setText(QStringLiteral("0.25")); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LoadedForm f;
        f->setMapScale(50);
        f->setProfileAxis(c.axis);
        if (std::string(c.name) != "Text6")
            f.peakSharpness->setText(QStringLiteral("-1000"));
        f.profilePlot->image().fill(qRgb(255, 0, 255));
        c.start(f);
        EXPECT_TRUE(f.recorder.messages().empty());
        EXPECT_EQ(f->state().peakSharpness, -1000.0f);

        const QImage &image = f.profilePlot->image();
        const double s = f->state().specularFraction;
        for (int x = 0; x < InteriorWidth; ++x) {
            bool curve = false;
            for (int r = 0; r < InteriorHeight; ++r) {
                ASSERT_NE(at(image, x, r), qRgb(255, 0, 255)) << "the panel was cleared";
                curve = curve || at(image, x, r) == curveColour();
            }
            if (x >= 44) {
                EXPECT_FALSE(curve) << "column " << x << " drawn past the failure";
                continue;
            }
            // Before the failure the base is negative: phi = (1 - s) cos i.
            const double cosI = c.axis == profile::AxisGradient ? matteAtGradient((x - 130) / 50.0)
                                                                : std::cos(angleOfColumn(x));
            const double phi = (1 - s) * cosI;
            if (!nearHalf(ordinate(phi)) && rowOf(phi) < InteriorHeight) {
                EXPECT_EQ(at(image, x, rowOf(phi)), curveColour()) << "column " << x;
            }
        }
        if (c.axis == profile::AxisAngle) {
            EXPECT_EQ(columnsWith(image, 140, GridColour), inside({0, 15, 29, 44, 58, 87, 116, 130, 145, 159, 174, 188, 217, 246}))
                << "the grid comes before the curve";
        }
    }
}

} // namespace
