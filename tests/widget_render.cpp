// SPDX-License-Identifier: GPL-3.0-or-later
// The three model buttons: what a click leaves in the window, the map it has
// the core draw, and every report a render can end with. The map's colours
// themselves are checked in the core's tests.
#include "support.h"

#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using reflectance::Model;
using reflectance::ModelGlossy;
using reflectance::ModelMatte;
using reflectance::ModelRocky;

namespace {

// The start of the report for an unreadable field. A source field adds P or Q, the other fields
// add their text as it stands, so an empty level field leaves just this prefix with its trailing
// space.
const QString CorrectTheValue = QStringLiteral("Исправьте значение ");
// Compared character for character, including the leading space, the doubled space and the CR LF.
const QString OverflowMessage = QStringLiteral(" Ошибка  № 6\r\nПереполнение");
const QString DivisionMessage = QStringLiteral(" Ошибка  № 11\r\nДеление на ноль");

CommandButton *buttonOf(const Controls &form, Model model)
{
    return model == ModelMatte ? form.matteButton : model == ModelGlossy ? form.glossyButton : form.rockyButton;
}

// The text of message i that the window showed.
std::string said(const LoadedForm &form, size_t i) { return str(form.recorder.messages().at(i).text); }

// The tests read state, colours and messages right after this call, so a render has to finish
// within the click.
void press(const Controls &form, Model model) { QTest::mouseClick(buttonOf(form, model), Qt::LeftButton); }

// Also used as the suffix of parameterised test names, which googletest limits to letters, digits
// and underscores.
const char *nameOf(Model model) { return model == ModelMatte ? "Matte" : model == ModelGlossy ? "Glossy" : "Rocky"; }

std::vector<TextField *> bandFields(const Controls &form)
{
    std::vector<TextField *> fields;
    for (int k = 0; k < 7; ++k) {
        fields.push_back(form.bandLevel[k]);
        fields.push_back(form.bandTolerance[k]);
    }
    return fields;
}

// The fields a completed render gives a white background.
std::vector<TextField *> renderedFields(const Controls &form)
{
    std::vector<TextField *> fields{form.sourceAngleA, form.sourceAngleB};
    for (TextField *f : bandFields(form))
        fields.push_back(f);
    return fields;
}

std::vector<QWidget *> readOuts(const Controls &form)
{
    return {form.sigmaLetter[0],    form.sigmaLetter[1],    form.sigmaSubscript[0],
            form.sigmaSubscript[1], form.readOutHeading, form.brightnessBar};
}

std::vector<LineControl *> strokes(const Controls &form)
{
    const auto marker = form.marker();
    return {marker.begin(), marker.end()};
}

// A completed render to start from: every band field white, ShownModel 1.
void renderOnce(LoadedForm &form)
{
    press(form, ModelMatte);
    ASSERT_TRUE(form.recorder.messages().empty());
    ASSERT_EQ(form->state().shownModel, ModelMatte);
    form.recorder.clear();
}

// --- completed renders -------------------------------------------------------

struct ModelCase {
    // withProfile tells whether the model has a profile beside its map. Without one, the render
    // hides Picture1 and disables both options.
    Model model;
    bool withProfile;
};

// googletest prints the parameter of a failing test through this operator; otherwise it would show
// raw bytes.
std::ostream &operator<<(std::ostream &os, const ModelCase &c) { return os << nameOf(c.model); }

// Source 30 and 20 degrees at the start-up state: the inputs of the core's
// hand-worked pixels.
const ModelCase ModelCases[] = {{ModelMatte, true}, {ModelGlossy, true}, {ModelRocky, false}};

class MapRenderCompletes : public ::testing::TestWithParam<ModelCase> {};

TEST_P(MapRenderCompletes, WindowAndMap)
{
    const ModelCase &c = GetParam();
    LoadedForm form;
    form.sourceAngleA->setText(QStringLiteral("30"));
    form.sourceAngleB->setText(QStringLiteral("20"));
    form.gradientAxis->setEnabled(!c.withProfile); // the render sets them
    form.angleAxis->setEnabled(!c.withProfile);
    form.profilePlot->setVisible(!c.withProfile);
    form->setProfileSection(c.model == ModelMatte ? 0 : 1);

    press(form, c.model);

    EXPECT_TRUE(form.recorder.messages().empty());
    EXPECT_EQ(form->state().shownModel, c.model);
    EXPECT_EQ(form->mousePointer(), MousePointer::Default);
    for (TextField *f : renderedFields(form))
        EXPECT_EQ(f->backColor(), colours::White) << controlName(*form, f);
    for (QWidget *w : readOuts(form))
        EXPECT_FALSE(w->isHidden()) << controlName(*form, w);
    for (LineControl *line : strokes(form))
        EXPECT_TRUE(line->isVisible()) << controlName(*form, line);
    EXPECT_EQ(form.blinkTimer->interval(), 500);

    EXPECT_EQ(!form.profilePlot->isHidden(), c.withProfile);
    EXPECT_EQ(form.gradientAxis->isEnabled(), c.withProfile);
    EXPECT_EQ(form.angleAxis->isEnabled(), c.withProfile);
    EXPECT_EQ(form->state().profileSection, c.model == ModelMatte ? 1 : c.model == ModelGlossy ? 0 : 1);

    EXPECT_EQ(form->state().sourceSlopeP, 0.57735026f);
    EXPECT_EQ(form->state().sourceSlopeQ, 0.36397022f);
    EXPECT_EQ(form->state().sourceP, double(0.57735026f));
    EXPECT_EQ(form->state().sourceQ, -double(0.36397022f));

    // The bands the map was drawn with are the fields as the conversion reads them.
    for (int k = 0; k < 7; ++k) {
        EXPECT_EQ(form->state().isoLevel[k], rt::toFloat(form.bandLevel[k]->text())) << "level " << k;
        EXPECT_EQ(form->state().isoTolerance[k], rt::toFloat(form.bandTolerance[k]->text())) << "tolerance " << k;
    }
    ASSERT_EQ(form.map->image().size(), QSize(297, 297));
    expectMapFromCore(*form, c.model);
}

INSTANTIATE_TEST_SUITE_P(Models, MapRenderCompletes, ::testing::ValuesIn(ModelCases),
                         [](const auto &info) { return std::string(nameOf(info.param.model)); });

TEST(MapRender, OverheadSourceRightAfterStartUp)
{
    // Source 0, 0 at the scale read back from 0.873.
    LoadedForm form;
    ASSERT_EQ(form->state().mapScale, 50.014137f);
    press(form, ModelMatte);
    expectMapFromCore(*form, ModelMatte);
    EXPECT_EQ(form->state().sourceP, 0.0);
    EXPECT_EQ(form->state().sourceQ, 0.0);
}

TEST(MapRender, PositiveSecondAngleIsANegativeQ)
{
    LoadedForm form;
    form.sourceAngleB->setText(QStringLiteral("30"));
    press(form, ModelMatte);
    // q grows downward on the map.
    EXPECT_EQ(form->state().sourceQ, -double(0.57735026f));
    expectMapFromCore(*form, ModelMatte);
}

// slopeP and slopeQ are the slopes before the sign change; the test derives SourceQ by negating
// slopeQ.
struct SlopeCase {
    const char *first, *second;
    float slopeP, slopeQ;
};

// See docs/design-rules.md, "π is 3.14159265".
TEST(MapRender, SourceAnglesWithThePiOfTheProgram)
{
    // tan(a * 3.14159265 / 180) to a float, worked out in high precision; at
    // 90 degrees 1 / (pi/2 - 1.570796325) = 5.5714e8 rather than 1.6e16.
    const SlopeCase cases[] = {
        {"0", "0", 0.0f, 0.0f},
        {"45", "30", 1.0f, 0.57735026f},
        {"30", "20", 0.57735026f, 0.36397022f},
        {"90", "-89.5", 557135104.0f, -114.588623046875f},
        {"-75.3", "60", -3.8117740154266357f, 1.7320507764816284f},
    };
    for (const SlopeCase &c : cases) {
        LoadedForm form;
        form.sourceAngleA->setText(QString::fromLatin1(c.first));
        form.sourceAngleB->setText(QString::fromLatin1(c.second));
        press(form, ModelMatte);
        EXPECT_TRUE(form.recorder.messages().empty());
        EXPECT_EQ(form->state().sourceSlopeP, c.slopeP) << c.first;
        EXPECT_EQ(form->state().sourceSlopeQ, c.slopeQ) << c.second;
        EXPECT_EQ(form->state().sourceP, double(c.slopeP));
        EXPECT_EQ(form->state().sourceQ, -double(c.slopeQ));
        EXPECT_EQ(form->state().sourceZ, 1.0);
        EXPECT_EQ(form->state().normalZ, 1.0);
    }
}

struct LabelCase {
    const char *name;
    profile::Axis axis;
    Model model;
    bool shownBefore;
    bool shownAfter;
};

std::ostream &operator<<(std::ostream &os, const LabelCase &c) { return os << c.name; }

const LabelCase LabelCases[] = {
    {"AngleModeMatteShows", profile::AxisAngle, ModelMatte, false, true},
    {"AngleModeGlossyShows", profile::AxisAngle, ModelGlossy, false, true},
    {"AngleModeRockyHides", profile::AxisAngle, ModelRocky, true, false},
    {"GradientModeMatteLeavesShown", profile::AxisGradient, ModelMatte, true, true},
    {"GradientModeMatteLeavesHidden", profile::AxisGradient, ModelMatte, false, false},
    {"GradientModeGlossyLeavesShown", profile::AxisGradient, ModelGlossy, true, true},
    {"GradientModeRockyHides", profile::AxisGradient, ModelRocky, true, false},
};

class MapRenderAngleLabels : public ::testing::TestWithParam<LabelCase> {};

TEST_P(MapRenderAngleLabels, ByModelAndAxisMode)
{
    const LabelCase &c = GetParam();
    LoadedForm form;
    form->setProfileAxis(c.axis);
    for (Label *l : angleLabels(*form))
        l->setVisible(c.shownBefore);
    press(form, c.model);
    for (Label *l : angleLabels(*form))
        EXPECT_EQ(!l->isHidden(), c.shownAfter) << controlName(*form, l);
}

INSTANTIATE_TEST_SUITE_P(Table, MapRenderAngleLabels, ::testing::ValuesIn(LabelCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(MapRender, AngleLabelsComeBackAfterARockyMap)
{
    LoadedForm form;
    QTest::mouseClick(form.angleAxis, Qt::LeftButton);
    ASSERT_EQ(form->state().profileAxis, 1);
    press(form, ModelRocky);
    for (Label *l : angleLabels(*form))
        EXPECT_TRUE(l->isHidden()) << controlName(*form, l);
    EXPECT_FALSE(form.angleAxis->isEnabled());
    press(form, ModelGlossy);
    for (Label *l : angleLabels(*form))
        EXPECT_FALSE(l->isHidden()) << controlName(*form, l);
    EXPECT_TRUE(form.angleAxis->isEnabled());
    EXPECT_FALSE(form.profilePlot->isHidden());
}

TEST(MapRender, SecondRenderOverwritesEveryPixel)
{
    LoadedForm twice;
    twice.sourceAngleA->setText(QStringLiteral("30"));
    twice.sourceAngleB->setText(QStringLiteral("20"));
    press(twice, ModelGlossy);
    twice.sourceAngleA->setText(QStringLiteral("-40"));
    twice.sourceAngleB->setText(QStringLiteral("60"));
    press(twice, ModelRocky);
    EXPECT_EQ(twice->state().shownModel, ModelRocky);

    LoadedForm once;
    once.sourceAngleA->setText(QStringLiteral("-40"));
    once.sourceAngleB->setText(QStringLiteral("60"));
    press(once, ModelRocky);
    EXPECT_TRUE(twice.map->image() == once.map->image());
    EXPECT_TRUE(twice.recorder.messages().empty());
}

TEST(MapRender, DecimalCommaFieldsRenderTheSameMap)
{
    LoadedForm point;
    point.sourceAngleA->setText(QStringLiteral("30.5"));
    point.bandLevel[2]->setText(QStringLiteral("0.75"));
    press(point, ModelGlossy);

    DecimalSeparator comma(u',');
    LoadedForm withComma;
    ASSERT_EQ(withComma.bandLevel[0]->text(), QStringLiteral("0,9"));
    withComma.sourceAngleA->setText(QStringLiteral("30,5"));
    withComma.bandLevel[2]->setText(QStringLiteral("0,75"));
    press(withComma, ModelGlossy);
    EXPECT_TRUE(withComma.recorder.messages().empty());
    EXPECT_EQ(withComma->state().isoLevel[2], 0.75f);
    EXPECT_TRUE(point.map->image() == withComma.map->image());
}

// --- reports at the fields ---------------------------------------------------

struct ReportCase {
    // The field is given as a function because the table is built before any form exists; each
    // test applies it to its own form.
    const char *name;
    Model model;
    std::function<TextField *(const Controls &)> field; // the field that gets the bad text
    QString text;
    QString message;
    bool tintedWhenWhite; // the field turns pink if its background is white
};

std::ostream &operator<<(std::ostream &os, const ReportCase &c) { return os << c.name; }

TextField *firstAngle(const Controls &f) { return f.sourceAngleA; }
TextField *secondAngle(const Controls &f) { return f.sourceAngleB; }
TextField *share(const Controls &f) { return f.specularShare; }
TextField *sharpness(const Controls &f) { return f.peakSharpness; }
std::function<TextField *(const Controls &)> level(int k) { return [k](const Controls &f) { return f.bandLevel[k]; }; }
std::function<TextField *(const Controls &)> tolerance(int k) { return [k](const Controls &f) { return f.bandTolerance[k]; }; }

// Both depend on CorrectTheValue, and the table below depends on both. Within one source file such
// objects are initialised in the order they are defined, so this order has to stay.
const QString P = CorrectTheValue + u'P', Q = CorrectTheValue + u'Q';

const ReportCase ReportCases[] = {
    {"EmptyP", ModelMatte, firstAngle, QString(), P, true},
    {"UnreadableP", ModelGlossy, firstAngle, QStringLiteral("3a"), P, true},
    {"LoneMinusP", ModelRocky, firstAngle, QStringLiteral("-"), P, true},
    {"TooLargeP", ModelMatte, firstAngle, QStringLiteral("1e39"), P, true},
    {"EmptyQ", ModelRocky, secondAngle, QString(), Q, true},
    {"UnreadableQ", ModelGlossy, secondAngle, QStringLiteral("1,2,3"), Q, true},
    {"TooLargeQ", ModelMatte, secondAngle, QStringLiteral("4e38"), Q, true},
    {"UnreadableLevel3", ModelMatte, level(3), QStringLiteral("0,5x"), CorrectTheValue + "0,5x", true},
    {"EmptyLevel0", ModelGlossy, level(0), QString(), CorrectTheValue, true},
    {"TooLargeLevel6", ModelRocky, level(6), QStringLiteral("1e39"), CorrectTheValue + "1e39", true},
    {"UnreadableTolerance2", ModelMatte, tolerance(2), QStringLiteral("abc"), CorrectTheValue + "abc", true},
    {"UnreadableTolerance6", ModelGlossy, tolerance(6), QStringLiteral("."), CorrectTheValue + ".", true},
    // A number too large for a float while a tolerance is read: the general message, no tint.
    {"TooLargeTolerance2", ModelMatte, tolerance(2), QStringLiteral("1e39"), OverflowMessage, false},
    {"TooLargeTolerance0", ModelRocky, tolerance(0), QStringLiteral("-5e38"), OverflowMessage, false},
    {"UnreadableShareGlossy", ModelGlossy, share, QStringLiteral("abc"), CorrectTheValue + "abc", true},
    {"UnreadableShareRocky", ModelRocky, share, QStringLiteral("0..5"), CorrectTheValue + "0..5", true},
    {"EmptySharpnessGlossy", ModelGlossy, sharpness, QString(), CorrectTheValue, true},
    {"UnreadableSharpnessRocky", ModelRocky, sharpness, QStringLiteral("1-6"), CorrectTheValue + "1-6", true},
    {"TooLargeSharpness", ModelGlossy, sharpness, QStringLiteral("1e39"), OverflowMessage, false},
};

// Run before any map was completed (the band fields keep the system
// background and get no tint) and after one (everything white).
class MapRenderFieldReport : public ::testing::TestWithParam<std::tuple<ReportCase, bool>> {};

// See docs/design-rules.md, "Each failure is reported by the field whose report is in force".
// See docs/design-rules.md, "Numbered run-time errors and their texts".
TEST_P(MapRenderFieldReport, MessageAndTint)
{
    const auto &[c, afterARender] = GetParam();
    LoadedForm form;
    if (afterARender)
        renderOnce(form);
    const int shownBefore = form->state().shownModel;
    TextField *field = c.field(form);
    field->setText(c.text);
    const Colour background = field->backColor();
    std::vector<std::pair<TextField *, Colour>> others;
    for (TextField *f : renderedFields(form))
        if (f != field)
            others.push_back({f, f->backColor()});
    const QImage mapBefore = form.map->image();

    press(form, c.model);

    ASSERT_EQ(form.recorder.messages().size(), 1u);
    EXPECT_EQ(said(form, 0), str(c.message));
    EXPECT_EQ(form.recorder.messages()[0].style, MessageStyle::Critical);
    const bool pink = c.tintedWhenWhite && background == colours::White;
    EXPECT_EQ(field->backColor(), pink ? colours::Pink : background);
    for (const auto &[f, colour] : others)
        EXPECT_EQ(f->backColor(), colour) << controlName(*form, f);
    EXPECT_EQ(form->state().shownModel, shownBefore);
    EXPECT_EQ(form->mousePointer(), MousePointer::Default);
    EXPECT_TRUE(form.map->image() == mapBefore);
}

// Combine() pairs the 19 cases with false and true, which gives 38 tests.
INSTANTIATE_TEST_SUITE_P(Table, MapRenderFieldReport,
                         ::testing::Combine(::testing::ValuesIn(ReportCases), ::testing::Bool()),
                         [](const auto &info) {
                             // The flag goes into the name to keep it unique: EmptyP becomes
                             // EmptyPFirstThing and EmptyPAfterARender.
                             return std::string(std::get<0>(info.param).name)
                                    + (std::get<1>(info.param) ? "AfterARender" : "FirstThing");
                         });

// See docs/design-rules.md, "Only a white field is tinted".
TEST(MapRenderReport, SourceFieldsAreTintedAtTheirFirstFailure)
{
    LoadedForm form;
    ASSERT_EQ(form.sourceAngleA->backColor(), colours::White);
    form.sourceAngleA->clear();
    press(form, ModelMatte);
    EXPECT_EQ(form.sourceAngleA->backColor(), colours::Pink);
    // Level fields still show the system background.
    EXPECT_EQ(form.bandLevel[3]->backColor(), colours::WindowBackground);
}

// See docs/design-rules.md, "Only a white field is tinted".
TEST(MapRenderReport, LevelFieldTintedOnlyOnceItWasWhite)
{
    LoadedForm form;
    form.bandLevel[3]->setText(QStringLiteral("0,5x"));
    press(form, ModelMatte);
    EXPECT_EQ(form.bandLevel[3]->backColor(), colours::WindowBackground);

    form.bandLevel[3]->setText(QStringLiteral("0.6"));
    press(form, ModelMatte);
    ASSERT_EQ(form->state().shownModel, ModelMatte);
    EXPECT_EQ(form.bandLevel[3]->backColor(), colours::White);

    form.bandLevel[3]->setText(QStringLiteral("0,5x"));
    press(form, ModelMatte);
    EXPECT_EQ(form.bandLevel[3]->backColor(), colours::Pink);
    ASSERT_EQ(form.recorder.messages().size(), 2u);
    EXPECT_EQ(said(form, 0), str(CorrectTheValue + "0,5x"));
    EXPECT_EQ(said(form, 1), str(CorrectTheValue + "0,5x"));
}

// See docs/design-rules.md, "Only a white field is tinted".
TEST(MapRenderReport, ShareFieldTintedWhenWhite)
{
    // Nothing makes specularShare white by itself; once it is, the rule tints it.
    LoadedForm form;
    form.specularShare->setBackColor(colours::White);
    form.specularShare->setText(QStringLiteral("x"));
    press(form, ModelRocky);
    ASSERT_EQ(form.recorder.messages().size(), 1u);
    EXPECT_EQ(said(form, 0), str(CorrectTheValue + "x"));
    EXPECT_EQ(form.specularShare->backColor(), colours::Pink);
    // The matte map does not read s or n.
    form.recorder.clear();
    press(form, ModelMatte);
    EXPECT_TRUE(form.recorder.messages().empty());
    EXPECT_EQ(form->state().shownModel, ModelMatte);
    EXPECT_EQ(form.specularShare->backColor(), colours::Pink); // not among the fields a render whitens
}

// See docs/design-rules.md, "Only a white field is tinted".
TEST(MapRenderReport, PinkStaysPinkOnASecondFailure)
{
    LoadedForm form;
    renderOnce(form);
    form.sourceAngleB->setText(QStringLiteral("x"));
    press(form, ModelGlossy);
    press(form, ModelRocky);
    EXPECT_EQ(form.sourceAngleB->backColor(), colours::Pink);
    form.bandTolerance[5]->setText(QStringLiteral("y"));
    form.sourceAngleB->setText(QStringLiteral("10"));
    press(form, ModelMatte);
    press(form, ModelMatte);
    EXPECT_EQ(form.bandTolerance[5]->backColor(), colours::Pink);
    EXPECT_EQ(form.sourceAngleB->backColor(), colours::Pink); // only a completed render clears it
    ASSERT_EQ(form.recorder.messages().size(), 4u);
    EXPECT_EQ(said(form, 0), str(Q));
    EXPECT_EQ(said(form, 1), str(Q));
    EXPECT_EQ(said(form, 2), str(CorrectTheValue + "y"));
    EXPECT_EQ(said(form, 3), str(CorrectTheValue + "y"));
}

// See docs/design-rules.md, "Only a white field is tinted".
TEST(MapRenderReport, CompletedRenderAfterFailuresWhitensEveryField)
{
    LoadedForm form;
    renderOnce(form);
    form.sourceAngleA->setText(QStringLiteral("a"));
    press(form, ModelMatte);
    form.sourceAngleA->setText(QStringLiteral("30"));
    form.bandLevel[3]->setText(QStringLiteral("b"));
    press(form, ModelMatte);
    form.bandLevel[3]->setText(QStringLiteral("0.6"));
    form.bandTolerance[6]->setText(QStringLiteral("c"));
    press(form, ModelMatte);
    form.bandTolerance[6]->setText(QStringLiteral("0.005"));
    ASSERT_EQ(form.sourceAngleA->backColor(), colours::Pink);
    ASSERT_EQ(form.bandLevel[3]->backColor(), colours::Pink);
    ASSERT_EQ(form.bandTolerance[6]->backColor(), colours::Pink);

    form.recorder.clear();
    press(form, ModelGlossy);
    EXPECT_TRUE(form.recorder.messages().empty());
    EXPECT_EQ(form->state().shownModel, ModelGlossy);
    for (TextField *f : renderedFields(form))
        EXPECT_EQ(f->backColor(), colours::White) << controlName(*form, f);
}

// --- what a failed render leaves ---------------------------------------------

// A failing source field ends the render before the levels are read: the
// window is prepared for the model, the first slope stored when the second
// field failed, and nothing after that.
struct SourceFieldCase {
    const char *name;
    Model model;
    const char *first, *second; // the texts of the two source fields
    bool firstFails;            // else the second
    float slopeP;               // stored before the failure
};

// See docs/design-rules.md, "The render reads its fields in a fixed order, glossy before matte".
TEST(MapRenderSurvives, FailingSourceField)
{
    const SourceFieldCase cases[] = {
        // The second field is not read: no second message, no tint.
        {"first field, rocky map", ModelRocky, "x", "y", true, 0.0f},
        {"second field, glossy map", ModelGlossy, "30", "y", false, 0.57735026f},
    };
    for (const SourceFieldCase &c : cases) {
        SCOPED_TRACE(c.name);
        LoadedForm form;
        form->setProfileSection(profile::SectionMatte);
        form.sourceAngleA->setText(QString::fromUtf8(c.first));
        form.sourceAngleB->setText(QString::fromUtf8(c.second));
        form.bandLevel[0]->setText(QStringLiteral("0.95"));
        press(form, c.model);
        ASSERT_EQ(form.recorder.messages().size(), 1u);
        EXPECT_EQ(said(form, 0), str(c.firstFails ? P : Q));
        EXPECT_EQ((c.firstFails ? form.sourceAngleA : form.sourceAngleB)->backColor(), colours::Pink);
        EXPECT_EQ((c.firstFails ? form.sourceAngleB : form.sourceAngleA)->backColor(), colours::White);
        EXPECT_EQ(form->state().isoLevel[0], 0.9f);
        EXPECT_EQ(form->state().sourceSlopeP, c.slopeP);
        EXPECT_EQ(form->state().sourceSlopeQ, 0.0f);
        EXPECT_EQ(form->state().sourceP, 0.0);
        // The glossy map sets the profile's section only after the second field was read.
        EXPECT_EQ(form->state().profileSection, profile::SectionMatte);
        // The window was prepared for the model already, and nothing of the end was done.
        const bool withProfile = c.model != ModelRocky;
        EXPECT_EQ(form.profilePlot->isHidden(), !withProfile);
        EXPECT_EQ(form.gradientAxis->isEnabled(), withProfile);
        EXPECT_EQ(form.angleAxis->isEnabled(), withProfile);
        EXPECT_TRUE(form.brightnessBar->isHidden());
        EXPECT_FALSE(form.markerLeft->isVisible());
    }
}

// Selects which of the two fields of band 3 gets the bad text. The level is read before the
// tolerance, so the choice decides whether the new level of that band is stored.
struct PassCase {
    const char *name;
    Model model;
    bool toleranceFails; // else the level field of pass 3
};

// See docs/design-rules.md, "The render reads its fields in a fixed order, glossy before matte".
TEST(MapRenderSurvives, FailingPassKeepsTheEarlierPasses)
{
    const PassCase cases[] = {
        {"matte level", ModelMatte, false},
        {"glossy level", ModelGlossy, false},
        {"rocky tolerance", ModelRocky, true},
        {"glossy tolerance", ModelGlossy, true},
    };
    const char *levels[] = {"0.15", "0.25", "0.35", "0.45", "0.55", "0.65", "0.75"};
    const float newLevels[] = {0.15f, 0.25f, 0.35f, 0.45f};
    for (const PassCase &c : cases) {
        SCOPED_TRACE(c.name);
        LoadedForm form;
        // The glossy render sets 0 before the levels; the matte one would set 1 after them.
        form->setProfileSection(c.model == ModelGlossy ? 1 : 0);
        for (int k = 0; k < 7; ++k) {
            form.bandLevel[k]->setText(QString::fromLatin1(levels[k]));
            form.bandTolerance[k]->setText(QStringLiteral("0.0125"));
        }
        (c.toleranceFails ? form.bandTolerance[3] : form.bandLevel[3])->setText(QStringLiteral("?"));
        press(form, c.model);
        ASSERT_EQ(form.recorder.messages().size(), 1u);
        EXPECT_EQ(said(form, 0), str(CorrectTheValue + "?"));
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(form->state().isoLevel[k], newLevels[k]) << k;
            EXPECT_EQ(form->state().isoTolerance[k], 0.0125f) << k;
        }
        EXPECT_EQ(form->state().isoLevel[3], c.toleranceFails ? newLevels[3] : 0.6f);
        EXPECT_EQ(form->state().isoTolerance[3], 0.005f);
        for (int k = 4; k < 7; ++k) {
            EXPECT_EQ(form->state().isoLevel[k], float(0.9 - k * 0.1)) << k;
            EXPECT_EQ(form->state().isoTolerance[k], 0.005f) << k;
        }
        EXPECT_EQ(form->state().profileSection, 0);
    }
}

// See docs/design-rules.md, "The render reads its fields in a fixed order, glossy before matte".
TEST(MapRenderSurvives, MatteProfileNotDrawnWhenALevelFails)
{
    LoadedForm form;
    ASSERT_EQ(form->state().profileSection, 0);
    form.bandLevel[6]->setText(QStringLiteral("?"));
    press(form, ModelMatte);
    EXPECT_EQ(form->state().profileSection, 0);
    form.bandLevel[6]->setText(QStringLiteral("0.3"));
    form.recorder.clear();
    press(form, ModelMatte);
    EXPECT_EQ(form->state().profileSection, 1);
}

// See docs/design-rules.md, "The render reads its fields in a fixed order, glossy before matte".
TEST(MapRenderSurvives, FailingSharpnessKeepsTheShareItRead)
{
    LoadedForm form;
    form.specularShare->setText(QStringLiteral("0.25"));
    form.peakSharpness->setText(QStringLiteral("-"));
    form->setSpecularFraction(0.75f); // as if the fields had not stored it
    form.bandLevel[6]->setText(QStringLiteral("0.35"));
    press(form, ModelGlossy);
    ASSERT_EQ(form.recorder.messages().size(), 1u);
    EXPECT_EQ(said(form, 0), str(CorrectTheValue + "-"));
    EXPECT_EQ(form->state().specularFraction, 0.25f);
    EXPECT_EQ(form->state().peakSharpness, 16.0f);
    EXPECT_EQ(form->state().isoLevel[6], 0.35f);
    EXPECT_EQ(form->state().shownModel, 0);
}

// See docs/design-rules.md, "The render reads its fields in a fixed order, glossy before matte".
// See docs/design-rules.md, "A failing profile stops silently".
TEST(MapRenderReport, GlossyProfileFailureReportsTheSecondSourceField)
{
    // n = -1e30 stored by the field's change handling: the profile drawn in
    // the glossy render overflows while the second source field's report is
    // in force.
    LoadedForm form;
    form.peakSharpness->setText(QStringLiteral("-1000000000000000000000000000000"));
    ASSERT_EQ(form->state().peakSharpness, -1e30f);
    form.bandLevel[0]->setText(QStringLiteral("0.95"));
    press(form, ModelGlossy);
    ASSERT_EQ(form.recorder.messages().size(), 1u);
    EXPECT_EQ(said(form, 0), str(Q));
    EXPECT_EQ(form.sourceAngleB->backColor(), colours::Pink);
    EXPECT_EQ(form->state().isoLevel[0], 0.9f);
    EXPECT_EQ(form->mousePointer(), MousePointer::Default);
    // The rocky map neither draws the profile nor uses n.
    form.recorder.clear();
    press(form, ModelRocky);
    EXPECT_TRUE(form.recorder.messages().empty());
    EXPECT_EQ(form->state().shownModel, ModelRocky);
    EXPECT_EQ(form.sourceAngleB->backColor(), colours::White);
}

// secondFieldPink marks the one model whose failure falls while the second source field's report
// is in force; the others give the general message and tint nothing.
struct TinyScaleCase {
    Model model;
    QString message;
    bool secondFieldPink;
};

// See docs/design-rules.md, "Each failure is reported by the field whose report is in force".
TEST(MapRenderReport, ScaleTooSmallForTheGradients)
{
    // 1e-39 points per degree: a scale of 5.7e-38, and 130 / 5.7e-38 is
    // beyond the float range. The glossy profile fails under the second
    // source field's report, the matte one after the levels, and the rocky
    // map at its first pixel.
    const TinyScaleCase cases[] = {
        {ModelMatte, OverflowMessage, false},
        {ModelGlossy, Q, true},
        {ModelRocky, OverflowMessage, false},
    };
    for (const TinyScaleCase &c : cases) {
        SCOPED_TRACE(nameOf(c.model));
        LoadedForm form;
        form.scale->setText(QStringLiteral("0.000000000000000000000000000000000000001"));
        ASSERT_LT(form->state().mapScale, 1e-37f);
        const QImage blank = form.map->image();
        press(form, c.model);
        ASSERT_EQ(form.recorder.messages().size(), 1u);
        EXPECT_EQ(said(form, 0), str(c.message));
        EXPECT_EQ(form.sourceAngleB->backColor(), c.secondFieldPink ? colours::Pink : colours::White);
        EXPECT_TRUE(form.map->image() == blank);
        EXPECT_EQ(form->state().shownModel, 0);
        EXPECT_EQ(form->mousePointer(), MousePointer::Default);
    }
}

// --- arithmetic failures in the pixel loop -----------------------------------

struct Position {
    int x, y;
};

// The order of the pixel loop: columns from left to right, and down each column. For a failure at
// (103, 130), both (102, 296) and (103, 129) come before it, while (103, 130) itself and (104, 0)
// do not.
bool before(int x, int y, Position at) { return x < at.x || (x == at.x && y < at.y); }

// Every pixel before `failing` in column order holds a map colour, every
// other one still the colour `blank` it had.
void expectDrawnUpTo(const QImage &map, const Rgb &blank, Position failing)
{
    // Counts the mismatches but reports just the first five in detail, since a wrong stopping
    // point could otherwise print tens of thousands of lines.
    int wrong = 0;
    for (int x = 0; x < 297; ++x)
        for (int y = 0; y < 297; ++y) {
            // A pixel counts as drawn when it differs from blank, so the caller has to make sure
            // that blank is no map colour.
            const bool drawn = !(pixelAt(map, x, y) == blank);
            if (drawn != before(x, y, failing) && ++wrong <= 5)
                ADD_FAILURE() << "(" << x << ", " << y << ") " << (drawn ? "drawn" : "not drawn");
        }
    EXPECT_EQ(wrong, 0);
}

struct LoopFailure {
    const char *name;
    QString scale;     // scale
    QString sharpness; // peakSharpness
    Position failing;
    QString message;
};

std::ostream &operator<<(std::ostream &os, const LoopFailure &c) { return os << c.name; }

// The source is overhead and offsets count from 148.5. In the first case r equals the scale, so
// cos i = cos e = 1/sqrt(2) and 2 * 1/2 - 1 = 0. In the second, column 98 has offset -50.5,
// already outside the radius of 50.014. Column 99 has -49.5, which leaves 2501.41 - 2450.25 =
// 51.16 for the square of the row offset: -7.5 is too far, -6.5 fits, and that is row 142.
const LoopFailure LoopFailures[] = {
    // 0.857344 points per degree give the scale 49.117207, the radius of
    // position (103, 130), offsets (-45.5, -18.5): there 2 cos i cos e - 1 is
    // exactly 0, and 0 to the power -1 divides by zero.
    {"ZeroBaseToMinusOne", QStringLiteral("0.857344"), QStringLiteral("-1"), {103, 130}, DivisionMessage},
    // n = -1e30: every base in (0, 1) overflows. The first position inside
    // the unit circle of gradients is (99, 142), r^2 = 0.99644. The exponent
    // letter turns the field red, so its change handling keeps n = 16 for the
    // profile, while the map reads the text as it stands.
    {"HugeNegativeSharpness", QStringLiteral("0.873"), QStringLiteral("-1e30"), {99, 142}, OverflowMessage},
};

class MapRenderLoopFailure : public ::testing::TestWithParam<LoopFailure> {};

// See docs/design-rules.md, "A failure leaves what the walk in column order leaves".
TEST_P(MapRenderLoopFailure, MapDrawnUpToThere)
{
    const LoopFailure &c = GetParam();
    LoadedForm form;
    // At most half bright, no map pixel here has a component above 168.
    const QImage blankMap = form.map->image().copy();
    const Rgb blank = pixelAt(blankMap, 0, 0);
    ASSERT_TRUE(blank.r > 168 || blank.g > 168 || blank.b > 168) << blank;

    form.scale->setText(c.scale);
    form.peakSharpness->setText(c.sharpness);
    form.bandLevel[0]->setText(QStringLiteral("0.95"));
    press(form, ModelGlossy);

    ASSERT_EQ(form.recorder.messages().size(), 1u);
    EXPECT_EQ(said(form, 0), str(c.message));
    EXPECT_EQ(form.recorder.messages()[0].style, MessageStyle::Critical);
    EXPECT_EQ(form->mousePointer(), MousePointer::Default);
    EXPECT_EQ(form->state().shownModel, 0);
    EXPECT_EQ(form->state().isoLevel[0], 0.95f);
    EXPECT_EQ(form->state().peakSharpness, c.sharpness.toFloat());
    EXPECT_EQ(form.sourceAngleB->backColor(), colours::White);
    EXPECT_EQ(form->state().profileSection, 0);
    // Nothing after the pixel loop: no white fields, no marker, no read-outs.
    for (TextField *f : bandFields(form))
        EXPECT_EQ(f->backColor(), colours::WindowBackground) << controlName(*form, f);
    for (QWidget *w : readOuts(form))
        EXPECT_TRUE(w->isHidden()) << controlName(*form, w);
    for (LineControl *line : strokes(form))
        EXPECT_FALSE(line->isVisible()) << controlName(*form, line);

    expectDrawnUpTo(form.map->image(), blank, c.failing);
    expectMapFromCore(*form, ModelGlossy, blankMap);
}

INSTANTIATE_TEST_SUITE_P(Table, MapRenderLoopFailure, ::testing::ValuesIn(LoopFailures),
                         [](const auto &info) { return std::string(info.param.name); });

// See docs/design-rules.md, "A failure leaves what the walk in column order leaves".
TEST(MapRenderLoopFailureAfterAMap, ShownModelAndPinkFieldsStay)
{
    LoadedForm form;
    form.sourceAngleA->setText(QStringLiteral("30"));
    form.sourceAngleB->setText(QStringLiteral("20"));
    press(form, ModelRocky);
    const QImage rocky = form.map->image();
    const float markerX = form.markerLeft->x1(), markerY = form.markerLeft->y1();
    form.sourceAngleA->setText(QStringLiteral("x"));
    press(form, ModelRocky);
    ASSERT_EQ(form.sourceAngleA->backColor(), colours::Pink);

    form.sourceAngleA->setText(QStringLiteral("0"));
    form.sourceAngleB->setText(QStringLiteral("0"));
    form.peakSharpness->setText(QStringLiteral("-1e30"));
    form.recorder.clear();
    press(form, ModelGlossy);

    ASSERT_EQ(form.recorder.messages().size(), 1u);
    EXPECT_EQ(said(form, 0), str(OverflowMessage));
    EXPECT_EQ(form->state().shownModel, ModelRocky);
    EXPECT_EQ(form.sourceAngleA->backColor(), colours::Pink);
    EXPECT_EQ(form->mousePointer(), MousePointer::Default);
    // The new source is in place, the marker stays where the rocky map put it.
    EXPECT_EQ(form->state().sourceP, 0.0);
    EXPECT_EQ(form->state().sourceSlopeP, 0.0f);
    EXPECT_EQ(form.markerLeft->x1(), markerX);
    EXPECT_EQ(form.markerLeft->y1(), markerY);
    // The glossy walk up to its failure over the rocky map.
    expectMapFromCore(*form, ModelGlossy, rocky);
    const QImage &map = form.map->image();
    EXPECT_NE(pixelAt(map, 0, 0), pixelAt(rocky, 0, 0));
    EXPECT_EQ(pixelAt(map, 99, 142), pixelAt(rocky, 99, 142));
    EXPECT_EQ(pixelAt(map, 296, 296), pixelAt(rocky, 296, 296));
}

} // namespace
