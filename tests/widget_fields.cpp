// SPDX-License-Identifier: GPL-3.0-or-later
// The live checks of the five parameter fields: the text colour a change
// leaves, the values it stores, whether it redraws the profile, and that it
// never shows a message.
#include "support.h"

#include "app/mapdrawing.h"

#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

enum class Field { SourceAngleA, SourceAngleB, SpecularShare, PeakSharpness, Scale };

TextField *fieldOf(const Controls &f, Field field)
{
    switch (field) {
    case Field::SourceAngleA: return f.sourceAngleA;
    case Field::SourceAngleB: return f.sourceAngleB;
    case Field::SpecularShare: return f.specularShare;
    case Field::PeakSharpness: return f.peakSharpness;
    case Field::Scale: return f.scale;
    }
    return nullptr;
}

const char *nameOf(Field field)
{
    switch (field) {
    case Field::SourceAngleA: return "Text1";
    case Field::SourceAngleB: return "Text2";
    case Field::SpecularShare: return "Text5";
    case Field::PeakSharpness: return "Text6";
    case Field::Scale: return "Text7";
    }
    return "";
}

// The values after start-up: 0.873 points per degree read back as
// 0.873 / tan(1 deg) = 50.014137.
constexpr float StartShare = 0.5f, StartSharpness = 16.0f, StartScale = 50.014137f;
// One point per degree: 1 / tan(3.14159265 / 180) = 57.2899617, whose nearest
// float is 57.2899628 (57.28996f would be the float below it).
constexpr float OnePointPerDegree = 57.289963f;

const Colour Red = colours::Red;
const Colour WindowText = colours::WindowText;

struct Case {
    std::string name;
    Field field;
    QString text;
    Colour colour; // of the edited field afterwards
    float share = StartShare, sharpness = StartSharpness, scale = StartScale;
    bool redrawn = false;
    std::function<void(Form1 &)> before = {}; // earlier edits and stored values
    QChar separator = u'.';
};

void typeInto(Form1 &f, Field field, const QString &text) { fieldOf(Controls(f), field)->setText(text); }
auto typed(Field field, const QString &text)
{
    return [=](Form1 &f) { typeInto(f, field, text); };
}
QString q(const char *utf8) { return QString::fromUtf8(utf8); }

std::vector<Case> cases()
{
    std::vector<Case> c{
        {"-15 in Text1", Field::SourceAngleA, q("-15"), WindowText},
        {"-15 in Text2: no minus there", Field::SourceAngleB, q("-15"), Red},
        {"15 in Text2", Field::SourceAngleB, q("15"), WindowText},
        {"Text1 emptied", Field::SourceAngleA, q(""), WindowText},
        {"Text2 emptied", Field::SourceAngleB, q(""), WindowText},

        {"Text5 2: the top of the range", Field::SpecularShare, q("2"), WindowText, 2.0f, StartSharpness, StartScale, true,
         typed(Field::SpecularShare, q("x"))},
        {"Text5 2.01: above the range", Field::SpecularShare, q("2.01"), Red},
        {"Text5 -0.1: below the range", Field::SpecularShare, q("-0.1"), Red},
        {"Text5 0", Field::SpecularShare, q("0"), WindowText, 0.0f, StartSharpness, StartScale, true, typed(Field::SpecularShare, q("x"))},
        {"Text5 0.25 reads n again", Field::SpecularShare, q("0.25"), WindowText, 0.25f, StartSharpness, StartScale, true,
         [](Form1 &f) { f.setPeakSharpness(7); }},
        {"Text5 a lone minus", Field::SpecularShare, q("-"), Red, StartShare, 7.0f, StartScale, false,
         [](Form1 &f) {
             typeInto(f, Field::SpecularShare, q("x"));
             f.setPeakSharpness(7);
         }},
        {"Text5 a lone point", Field::SpecularShare, q("."), Red, StartShare, 7.0f, StartScale, false,
         [](Form1 &f) {
             typeInto(f, Field::SpecularShare, q("x"));
             f.setPeakSharpness(7);
         }},
        {"Text5 a lone point, accepted before", Field::SpecularShare, q("."), WindowText},
        {"Text5 emptied: colour kept, n read again", Field::SpecularShare, q(""), Red, StartShare, StartSharpness, StartScale,
         true,
         [](Form1 &f) {
             typeInto(f, Field::SpecularShare, q("x"));
             f.setPeakSharpness(7);
         }},
        {"Text5 beyond the float range", Field::SpecularShare, q("1") + QString(40, u'0'), Red},
        {"Text5 with Text6 unreadable", Field::SpecularShare, q("0.25"), WindowText, 0.25f, StartSharpness, StartScale, false,
         typed(Field::PeakSharpness, q("-"))},

        {"Text6 -3", Field::PeakSharpness, q("-3"), WindowText, StartShare, -3.0f, StartScale, true, typed(Field::PeakSharpness, q("x"))},
        {"Text6 0", Field::PeakSharpness, q("0"), WindowText, StartShare, 0.0f, StartScale, true},
        {"Text6 emptied: s read again, n kept", Field::PeakSharpness, q(""), Red, StartShare, 7.0f, StartScale, true,
         [](Form1 &f) {
             typeInto(f, Field::PeakSharpness, q("x"));
             f.setSpecularFraction(0.25f);
             f.setPeakSharpness(7);
         }},
        {"Text6 a lone minus: s read again stays", Field::PeakSharpness, q("-"), WindowText, StartShare, 7.0f, StartScale,
         false,
         [](Form1 &f) {
             typeInto(f, Field::PeakSharpness, q("x"));
             f.setSpecularFraction(0.25f);
             f.setPeakSharpness(7);
         }},
        {"Text6 after a red 3 in Text5: s becomes 3", Field::PeakSharpness, q("8"), WindowText, 3.0f, 8.0f, StartScale, true,
         typed(Field::SpecularShare, q("3"))},
        {"Text6 with Text5 unreadable", Field::PeakSharpness, q("8"), Red, StartShare, StartSharpness, StartScale, false,
         [](Form1 &f) {
             typeInto(f, Field::PeakSharpness, q("x"));
             typeInto(f, Field::SpecularShare, q("-"));
         }},

        {"Text7 0", Field::Scale, q("0"), WindowText, StartShare, StartSharpness, StartScale, false,
         typed(Field::Scale, q("x"))},
        {"Text7 0.0", Field::Scale, q("0.0"), WindowText, StartShare, StartSharpness, StartScale, false,
         typed(Field::Scale, q("x"))},
        {"Text7 -0", Field::Scale, q("-0"), WindowText, StartShare, StartSharpness, StartScale, false,
         typed(Field::Scale, q("x"))},
        {"Text7 1", Field::Scale, q("1"), WindowText, StartShare, StartSharpness, OnePointPerDegree},
        {"Text7 -1", Field::Scale, q("-1"), WindowText, StartShare, StartSharpness, -OnePointPerDegree},
        {"Text7 emptied", Field::Scale, q(""), WindowText, StartShare, StartSharpness, StartScale, false,
         typed(Field::Scale, q("x"))},
        {"Text7 a quotient beyond the float range", Field::Scale, q("1") + QString(40, u'0'), WindowText},
        {"Text7 beyond the double range", Field::Scale, q("1") + QString(400, u'0'), WindowText},
        // 1e-50 points per degree would be a scale of 0 as a float: every map,
        // profile and probe would divide by it.
        {"Text7 a quotient below the float range", Field::Scale, q("0.") + QString(49, u'0') + q("1"), WindowText},

        {"0,5 in Text5 under a decimal comma", Field::SpecularShare, q("0,5"), WindowText, 0.5f, StartSharpness, StartScale,
         true, typed(Field::SpecularShare, q("2")), u','},
        {"2,5 in Text5 under a decimal comma", Field::SpecularShare, q("2,5"), Red, 2.0f, StartSharpness, StartScale, false,
         typed(Field::SpecularShare, q("2")), u','},
        {"0,25 in Text7 under a decimal comma", Field::Scale, q("0,25"), WindowText, StartShare, StartSharpness,
         OnePointPerDegree / 4, false, {}, u','},
    };

    // Characters that belong in no number turn every field red and change
    // nothing else.
    for (const char *text : {"1e3", "+5", " 5", "пять", "5ф"}) {
        for (Field field : {Field::SourceAngleA, Field::SourceAngleB, Field::SpecularShare, Field::PeakSharpness, Field::Scale}) {
            Case bad{std::string("«") + text + "» in " + nameOf(field), field, q(text), Red};
            c.push_back(bad);
        }
    }
    return c;
}

// See docs/design-rules.md, "A bad character turns the text red, nothing more".
TEST(ParameterFields, ColourValuesAndRedrawPerEdit)
{
    for (const Case &c : cases()) {
        SCOPED_TRACE(c.name);
        DecimalSeparator separator(c.separator);
        LoadedForm f;
        if (c.before)
            c.before(*f);
        // A marker colour on the panel shows whether the edit redraws it.
        const QRgb marker = qRgb(255, 0, 255);
        f.profilePlot->image().fill(marker);
        QImage untouched = f.profilePlot->image().copy();

        typeInto(*f, c.field, c.text);

        EXPECT_EQ(fieldOf(f, c.field)->foreColor().value(), c.colour.value());
        EXPECT_EQ(f->state().specularFraction, c.share);
        EXPECT_EQ(f->state().peakSharpness, c.sharpness);
        EXPECT_EQ(f->state().mapScale, c.scale);
        const QImage &panel = f.profilePlot->image();
        if (c.redrawn) {
            EXPECT_NE(panel.pixel(0, 0), marker) << "the profile is redrawn";
        } else {
            EXPECT_EQ(panel, untouched) << "the profile is left alone";
        }
        EXPECT_TRUE(f.recorder.messages().empty()) << str(f.recorder.messages().front().text);
    }
}

// The redraw draws the section for the values just stored: with s = 0 the
// glossy paint is matte, phi = 1 / sqrt(1 + p^2), 0.359 at both ends (row 93).
TEST(ParameterFields, RedrawUsesTheStoredShare)
{
    LoadedForm f;
    f.specularShare->setText(QStringLiteral("0"));
    const QImage &panel = f.profilePlot->image();
    const QRgb curve = colours::WindowText.toQColor(QApplication::palette()).rgb();
    // p = -130 / 50.014137 = -2.5993, 1 / sqrt(1 + p^2) = 0.35906, row 92.94.
    EXPECT_EQ(panel.pixel(0, 93) | 0xFF000000u, curve);
    EXPECT_EQ(panel.pixel(130, 0) | 0xFF000000u, curve);
}

// Typing goes through the same handling at every keystroke.
// See docs/design-rules.md, "A bad character turns the text red, nothing more".
TEST(ParameterFields, TypingKeyByKey)
{
    LoadedForm f;
    f.scale->selectAll();
    QTest::keyClicks(f.scale, QStringLiteral("1"));
    EXPECT_EQ(f.scale->text(), QStringLiteral("1"));
    EXPECT_EQ(f->state().mapScale, OnePointPerDegree);

    // "2", "2." and "2.0" are accepted as s = 2; "2.01" turns red and keeps it.
    f.specularShare->selectAll();
    QTest::keyClicks(f.specularShare, QStringLiteral("2.01"));
    EXPECT_EQ(f->state().specularFraction, 2.0f);
    EXPECT_EQ(f.specularShare->foreColor().value(), colours::Red.value());

    // A minus in sourceAngleB turns it red at once and it stays red after the digits.
    f.sourceAngleB->selectAll();
    QTest::keyClicks(f.sourceAngleB, QStringLiteral("-15"));
    EXPECT_EQ(f.sourceAngleB->foreColor().value(), colours::Red.value());
    QTest::keyClick(f.sourceAngleB, Qt::Key_Home);
    QTest::keyClick(f.sourceAngleB, Qt::Key_Delete);
    EXPECT_EQ(f.sourceAngleB->text(), QStringLiteral("15"));
    EXPECT_EQ(f.sourceAngleB->foreColor().value(), colours::WindowText.value());
    EXPECT_TRUE(f.recorder.messages().empty());
}

// A red source field does not stop a render: it reads -15 from both.
// See docs/design-rules.md, "A bad character turns the text red, nothing more".
TEST(ParameterFields, RenderStillReadsARedSourceField)
{
    LoadedForm f;
    f.sourceAngleA->setText(QStringLiteral("-15"));
    f.sourceAngleB->setText(QStringLiteral("-15"));
    ASSERT_EQ(f.sourceAngleB->foreColor().value(), colours::Red.value());
    f->mapDrawing()->draw(reflectance::ModelMatte);
    EXPECT_TRUE(f.recorder.messages().empty());
    EXPECT_EQ(f->state().shownModel, reflectance::ModelMatte);
    // tan(-15 deg) = -(2 - sqrt 3) = -0.26794919.
    EXPECT_FLOAT_EQ(f->state().sourceSlopeP, -0.26794919f);
    EXPECT_FLOAT_EQ(f->state().sourceSlopeQ, -0.26794919f);
    EXPECT_EQ(f.sourceAngleB->foreColor().value(), colours::Red.value());
}

} // namespace
