// SPDX-License-Identifier: GPL-3.0-or-later
// The window after its start-up: the fields, the state they were read into,
// the swatches, the bar and the first profile, under both decimal separators.
#include "support.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

namespace {

// The text with every '.' written as the given separator.
std::string localised(std::string text, QChar separator)
{
    // The separator is narrowed to one byte, which is enough for '.' and ','; one beyond that
    // range would be cut. The text is a copy, so the caller's string stays as it was, and a text
    // without '.' comes back unchanged.
    for (char &c : text)
        if (c == '.')
            c = char(separator.unicode());
    return text;
}

// The colour shown in the middle of a widget.
Rgb shownAtCentre(QWidget *w)
{
    const QImage image = w->grab().toImage();
    return pixelAt(image, image.width() / 2, image.height() / 2);
}

// Stops at the first pixel that differs. An image without pixels gives false, the same answer as
// an image of one colour, so false alone does not show that there was something to look at.
bool hasPixelOtherThan(const QImage &image, Rgb background)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (!(pixelAt(image, x, y) == background))
                return true;
    return false;
}

// Runs each test of the fixture once for '.' and once for ','. The separator has to be in force
// before the form starts up and writes its fields, and members are built in declaration order, so
// guard must stay above f. On the way out the form goes first and the guard last.
class StartUp : public ::testing::TestWithParam<char> {
protected:
    QChar separator() const { return QChar::fromLatin1(GetParam()); }
    std::string shown(const char *text) const { return localised(text, separator()); }

    DecimalSeparator guard{separator()};
    LoadedForm f;
};

TEST_P(StartUp, FieldsShowTheDefaults)
{
    EXPECT_EQ(str(f.scale->text()), shown("0.873"));
    EXPECT_EQ(str(f.specularShare->text()), shown("0.5"));
    EXPECT_EQ(str(f.peakSharpness->text()), "16");
    EXPECT_EQ(str(f.sourceAngleA->text()), "0");
    EXPECT_EQ(str(f.sourceAngleB->text()), "0");
    const std::array<const char *, 7> levels{"0.9", "0.8", "0.7", "0.6", "0.5", "0.4", "0.3"};
    for (int k = 0; k < 7; ++k) {
        EXPECT_EQ(str(f.bandLevel[k]->text()), shown(levels[k])) << "Text4(" << k << ")";
        EXPECT_EQ(str(f.bandTolerance[k]->text()), shown("0.005")) << "Text3(" << k << ")";
        EXPECT_EQ(str(f.bandPlusMinus[k]->text()), "± ") << "Label2(" << k << ")";
    }
    // The scale and s fields passed their checks: window-text colour, not red.
    EXPECT_EQ(f.scale->foreColor(), colours::WindowText);
    EXPECT_EQ(f.specularShare->foreColor(), colours::WindowText);
    EXPECT_TRUE(f.recorder.messages().empty());
}

// See docs/design-rules.md, "The scale reads back what it shows".
TEST_P(StartUp, StateHoldsTheDefaults)
{
    const FormState &st = f->state();
    // 0.873 read back from the field and divided by tan(1 degree), not the 50 it started from.
    EXPECT_EQ(st.mapScale, 50.014137f);
    EXPECT_EQ(st.specularFraction, 0.5f);
    EXPECT_EQ(st.peakSharpness, 16.0f);
    const std::array<float, 7> levels{0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.4f, 0.3f};
    for (int k = 0; k < 7; ++k) {
        EXPECT_EQ(st.isoLevel[k], levels[k]) << k;
        EXPECT_EQ(st.isoTolerance[k], 0.005f) << k;
    }
    EXPECT_EQ(st.shownModel, 0);
    EXPECT_EQ(st.profileAxis, 0);
    EXPECT_EQ(st.profileSection, 0);
    EXPECT_EQ(st.sourceP, 0.0);
    EXPECT_EQ(st.sourceQ, 0.0);
    EXPECT_EQ(st.sourceSlopeP, 0.0f);
    EXPECT_EQ(st.sourceSlopeQ, 0.0f);
}

TEST_P(StartUp, FieldsReadBackAsTheSameValues)
{
    const FormState &st = f->state();
    for (int k = 0; k < 7; ++k) {
        EXPECT_EQ(rt::toFloat(f.bandLevel[k]->text()), st.isoLevel[k]) << k;
        EXPECT_EQ(rt::toFloat(f.bandTolerance[k]->text()), st.isoTolerance[k]) << k;
    }
    EXPECT_EQ(rt::toFloat(f.specularShare->text()), st.specularFraction);
    EXPECT_EQ(rt::toFloat(f.peakSharpness->text()), st.peakSharpness);
    // tan(1 degree) with pi as 3.14159265 is 0.017455064908268...
    EXPECT_EQ(static_cast<float>(rt::toDouble(f.scale->text()) / 0.017455064908268217), st.mapScale);
}

TEST_P(StartUp, ProfileIsDrawn)
{
    MessageRecorder recorder;
    Form1 blank;
    const Controls blankUi(blank);
    const Rgb background = pixelAt(blankUi.profilePlot->image(), 0, 0);
    EXPECT_FALSE(hasPixelOtherThan(blankUi.profilePlot->image(), background)) << "empty before the start-up";

    EXPECT_TRUE(hasPixelOtherThan(f.profilePlot->image(), background));
    EXPECT_TRUE(hasPixelOtherThan(f.profilePlot->shownImage(), background));
    // The panel shows the plot while its heading and angle labels stay hidden.
    f->show();
    EXPECT_TRUE(f.profilePlot->isVisible());
    for (Label *label : {f.readOutHeading, f.angleCaptionMinus90, f.angleCaption0, f.angleCaption90,
                         f.angleCaptionMinus30, f.angleCaption30})
        EXPECT_FALSE(label->isVisible()) << str(label->text());
}

// gtest allows only letters, digits and underscores in the name of a case, so '.' and ',' are
// spelt out as Point and Comma.
INSTANTIATE_TEST_SUITE_P(BothSeparators, StartUp, ::testing::Values('.', ','),
                         [](const auto &info) { return info.param == '.' ? "Point" : "Comma"; });

TEST(StartUpColours, SourceFieldsWhiteOnBlackComposed)
{
    MessageRecorder recorder;
    Form1 f;
    const Controls ui(f);
    // As designed the fields show the window colours, which are not composed ones
    // even where they look white and black.
    for (TextField *field : ui.sourceAngles()) {
        EXPECT_EQ(field->backColor(), colours::WindowBackground);
        EXPECT_FALSE(field->backColor() == colours::White);
        EXPECT_FALSE(field->foreColor() == colours::Black);
    }
    f.load();
    for (TextField *field : ui.sourceAngles()) {
        EXPECT_EQ(field->backColor(), Colour::rgb(255, 255, 255));
        EXPECT_EQ(field->foreColor(), Colour::rgb(0, 0, 0));
        EXPECT_FALSE(field->backColor().isSystem());
        EXPECT_FALSE(field->foreColor().isSystem());
        EXPECT_EQ(field->palette().color(QPalette::Base), QColor(255, 255, 255));
        EXPECT_EQ(field->palette().color(QPalette::Text), QColor(0, 0, 0));
    }
}

// See docs/design-rules.md, "Two swatches change at start".
TEST(StartUpSwatches, TwoFillsChangeTheOthersKeepTheirs)
{
    LoadedForm f;
    const std::array<Rgb, 7> fills{{
        {255, 128, 128},
        {255, 192, 128},
        {255, 255, 0},
        {0, 192, 0},
        {0, 190, 240}, // designed (0, 176, 240)
        {0, 0, 255},
        {89, 0, 136}, // designed (96, 0, 128)
    }};
    const std::array<Rgb, 7> borders{{
        {128, 128, 128},
        {128, 128, 128},
        {128, 128, 128},
        {64, 64, 64},
        {64, 64, 64},
        {64, 64, 64},
        {64, 64, 64},
    }};
    for (int k = 0; k < 7; ++k) {
        const Colour fill = f.bandSwatch[k]->fillColour();
        EXPECT_EQ(fill, Colour::rgb(fills[k].r, fills[k].g, fills[k].b)) << "Shape1(" << k << ")";
        EXPECT_EQ(shownAtCentre(f.bandSwatch[k]), fills[k]) << "Shape1(" << k << ")";
        EXPECT_EQ(pixelAt(f.bandSwatch[k]->grab().toImage(), 0, 0), borders[k]) << "Shape1(" << k << ") border";
    }
    EXPECT_EQ(f.bandSwatch[4]->fillColour().value(), 0x00F0BE00u);
    EXPECT_EQ(f.bandSwatch[6]->fillColour().value(), 0x00880059u);
}

TEST(StartUpBar, AsHighAsItsBox)
{
    LoadedForm f;
    EXPECT_EQ(f.brightnessBar->pixelHeight(), 105.0f);
    EXPECT_EQ(f.brightnessLevel->height(), 105);
    EXPECT_EQ(f.brightnessLevel->top(), 32);
    EXPECT_EQ(f.brightnessLevel->width(), 7);
    EXPECT_EQ(f.brightnessLevel->fillColour(), Colour::rgb(192, 192, 192));
}

// See docs/design-rules.md, "The scale reads back what it shows".
TEST(StartUpOrder, ChangeHandlingRunsInsideTheAssignments)
{
    MessageRecorder recorder;
    Form1 f;
    const Controls ui(f);
    QSignalSpy scale(ui.scale, &TextField::change);
    QSignalSpy share(ui.specularShare, &TextField::change);
    QSignalSpy sharpness(ui.peakSharpness, &TextField::change);
    // What the state holds at the moment each field changes.
    float shareWhenScaleShown = -1, scaleWhenShareShown = -1;
    QString levelWhenShareShown = QStringLiteral("unset");
    QObject::connect(ui.scale, &TextField::change, [&] { shareWhenScaleShown = f.state().specularFraction; });
    QObject::connect(ui.specularShare, &TextField::change, [&] {
        scaleWhenShareShown = f.state().mapScale;
        levelWhenShareShown = ui.bandLevel[0]->text();
    });
    f.load();
    EXPECT_EQ(scale.count(), 1);
    EXPECT_EQ(share.count(), 1);
    EXPECT_EQ(sharpness.count(), 0) << "n keeps its designed text";
    EXPECT_EQ(shareWhenScaleShown, 0.0f) << "the scale comes before s";
    EXPECT_EQ(scaleWhenShareShown, 50.014137f) << "the scale's handling is done before s is shown";
    EXPECT_EQ(str(levelWhenShareShown), "") << "the levels come after s";
}

} // namespace
