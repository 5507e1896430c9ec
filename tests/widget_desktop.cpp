// SPDX-License-Identifier: GPL-3.0-or-later
// What the desktop and its assistive tools see of the window: the names a
// screen reader announces, the keyboard's path through the controls, and the
// program's icon.
#include "reflectance/icon.h"
#include "support.h"

#include <QAccessible>
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

namespace {

QString accessibleName(QWidget *w)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(w);
    return face ? face->text(QAccessible::Name) : QString();
}

struct NameCase {
    std::string field;
    std::function<TextField *(const Controls &)> get;
    std::function<Label *(const Controls &)> caption; // the caption that stands beside the field
    QString name;
};

std::vector<NameCase> nameCases()
{
    const QString source = QStringLiteral("Направление источника определяется углами (");
    const QString band = QStringLiteral("ф (i,e,g) =");
    std::vector<NameCase> cases{
        {"Text1", [](const Controls &f) { return f.sourceAngleA; },
         [](const Controls &f) { return f.sourceAnglesCaption; }, source},
        {"Text2", [](const Controls &f) { return f.sourceAngleB; },
         [](const Controls &f) { return f.sourceAnglesCaption; }, source},
        {"Text5", [](const Controls &f) { return f.specularShare; }, [](const Controls &f) { return f.specularShareCaption; },
         QStringLiteral("Доля зеркально отражаемого света s =")},
        {"Text6", [](const Controls &f) { return f.peakSharpness; }, [](const Controls &f) { return f.peakSharpnessCaption; },
         QStringLiteral("Степень остроты пика n =")},
        {"Text7", [](const Controls &f) { return f.scale; }, [](const Controls &f) { return f.scaleCaption; },
         QStringLiteral("Масштаб :")},
    };
    for (int k = 0; k < 7; ++k) {
        const auto caption = [k](const Controls &f) { return f.bandCaption[k]; };
        cases.push_back({"Text4_" + std::to_string(k), [k](const Controls &f) { return f.bandLevel[k]; }, caption, band});
        cases.push_back({"Text3_" + std::to_string(k), [k](const Controls &f) { return f.bandTolerance[k]; }, caption, band});
    }
    return cases;
}

class AccessibleName : public ::testing::TestWithParam<NameCase> {};

TEST_P(AccessibleName, IsTheCaptionBesideTheField)
{
    LoadedForm form;
    const NameCase &c = GetParam();
    TextField *field = c.get(form);
    Label *caption = c.caption(form);

    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(field);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::EditableText);
    EXPECT_EQ(face->text(QAccessible::Name), c.name);

    // The caption stands on the field's row, to its left, and says the name's last words.
    const QRect f = field->geometry(), l = caption->geometry();
    EXPECT_LE(l.left(), f.left());
    EXPECT_LT(l.top(), f.bottom());
    EXPECT_GT(l.bottom(), f.top());
    EXPECT_TRUE(c.name.endsWith(caption->caption()));
    // The name does not change with what the field holds.
    field->setText(QStringLiteral("0,25"));
    EXPECT_EQ(accessibleName(field), c.name);
}

INSTANTIATE_TEST_SUITE_P(Fields, AccessibleName, ::testing::ValuesIn(nameCases()),
                         [](const auto &info) { return info.param.field; });

TEST(AccessibleName, ButtonsAndOptionsAreAnnouncedByTheirCaptions)
{
    LoadedForm form;
    EXPECT_EQ(accessibleName(form.matteButton), QStringLiteral("Матовая (ламбертова) поверхность ф = cos i"));
    EXPECT_EQ(accessibleName(form.glossyButton), QStringLiteral("Глянцевая белая краска"));
    EXPECT_EQ(accessibleName(form.rockyButton), QStringLiteral("Каменистая поверхность ф = cos i / cos e"));
    EXPECT_EQ(accessibleName(form.gradientAxis), QStringLiteral("В виде пространства градиентов"));
    EXPECT_EQ(accessibleName(form.angleAxis), QStringLiteral("В виде пространства углов"));
}

// The controls the Tab key visits, from the one that has the focus.
std::vector<QWidget *> tabWalk(int presses)
{
    std::vector<QWidget *> visited{QApplication::focusWidget()};
    for (int i = 0; i < presses; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited.push_back(QApplication::focusWidget());
    }
    return visited;
}

// Once a map is on show, the level indicator beside it is a stop of its own.
std::vector<std::string> pathWithIndicator()
{
    std::vector<std::string> path{"Command1", "Grafik", "Command2", "Text1", "Text2"};
    for (int k = 0; k < 7; ++k)
        path.push_back("Text3(" + std::to_string(k) + ")");
    for (int k = 0; k < 7; ++k)
        path.push_back("Text4(" + std::to_string(k) + ")");
    // mirrorButton stays disabled and is passed over; the option group is one stop.
    path.insert(path.end(), {"Text5", "Text6", "Command3", "Indikator", "Picture1", "Text7", "Option1", "Text8",
                             "Command1"});
    return path;
}

class TabOrder : public ::testing::Test {
protected:
    void SetUp() override
    {
        form->show();
        QApplication::setActiveWindow(form.form.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.form.get()));
    }
    std::vector<std::string> walk(std::size_t stops)
    {
        std::vector<std::string> names;
        for (QWidget *w : tabWalk(int(stops) - 1))
            names.push_back(controlName(*form, w));
        return names;
    }
    LoadedForm form;
};

TEST_F(TabOrder, TakesInTheIndicatorOnceAMapIsShown)
{
    form.matteButton->click();
    ASSERT_TRUE(form.brightnessBar->isVisible());
    form.matteButton->setFocus();
    const std::vector<std::string> want = pathWithIndicator();
    EXPECT_EQ(walk(want.size()), want);
}

// The icon: a small reflectance map, a grey disc with a white highlight on
// black, light-grey axes across it, a purple self-shadowed zone at the lower
// left edged in magenta, and white axis letters from 32 pixels up.
class Icon : public ::testing::TestWithParam<int> {};

constexpr QRgb AxisGrey = 0xFFC8C8C8;      // 200, 200, 200
constexpr QRgb ShadowZone = 0xFF50003C;    // 80, 0, 60
constexpr QRgb ShadowBoundary = 0xFFDC0ADC; // 220, 10, 220
constexpr QRgb White = 0xFFFFFFFF;
constexpr QRgb Black = 0xFF000000;

bool isGrey(QRgb c) { return qRed(c) == qGreen(c) && qGreen(c) == qBlue(c); }

TEST_P(Icon, IsAReflectanceMapOnBlack)
{
    const int s = GetParam();
    const QImage icon = reflectanceIconImage(s);
    ASSERT_EQ(icon.size(), QSize(s, s));
    for (const QPoint corner : {QPoint(0, 0), QPoint(s - 1, 0), QPoint(0, s - 1), QPoint(s - 1, s - 1)})
        EXPECT_EQ(icon.pixel(corner), Black) << corner.x() << ", " << corner.y();

    // The axes run across the whole icon.
    int axisY = -1, axisX = -1;
    for (int y = 0; y < s && axisY < 0; ++y)
        if (icon.pixel(0, y) == AxisGrey)
            axisY = y;
    for (int x = 0; x < s && axisX < 0; ++x)
        if (icon.pixel(x, s - 1) == AxisGrey)
            axisX = x;
    ASSERT_GE(axisY, 0);
    ASSERT_GE(axisX, 0);
    for (int i = 0; i < s; ++i) {
        EXPECT_EQ(icon.pixel(i, axisY), AxisGrey) << "row " << axisY << " at " << i;
        EXPECT_EQ(icon.pixel(axisX, i), AxisGrey) << "column " << axisX << " at " << i;
    }
    // The axes cross inside the disc, not far from the middle.
    EXPECT_GT(axisX, s / 4);
    EXPECT_LT(axisX, 3 * s / 4);
    EXPECT_GT(axisY, s / 4);
    EXPECT_LT(axisY, 3 * s / 4);

    // Towards the upper right, where the light comes from, the grey brightens to
    // a white highlight.
    int brightest = 0;
    for (int t = 2; axisX + t < s && axisY - t >= 0 && t < s / 4; ++t) {
        const QRgb c = icon.pixel(axisX + t, axisY - t);
        ASSERT_TRUE(isGrey(c)) << "at " << t;
        brightest = std::max(brightest, qRed(c));
    }
    EXPECT_GE(brightest, 250);

    // Towards the lower left the lit grey meets the magenta edge, then the
    // purple zone, and nothing lit comes after.
    int edgeAt = -1, zoneAt = -1;
    for (int t = 2; axisX - t >= 0 && axisY + t < s; ++t) {
        const QRgb c = icon.pixel(axisX - t, axisY + t);
        if (c == ShadowBoundary && edgeAt < 0)
            edgeAt = t;
        if (c == ShadowZone && zoneAt < 0)
            zoneAt = t;
        if (edgeAt >= 0) {
            EXPECT_FALSE(isGrey(c) && qRed(c) > 0) << "lit pixel past the shadow edge at " << t;
        }
    }
    EXPECT_GT(edgeAt, 0);
    EXPECT_GT(zoneAt, edgeAt);

    // No highlight in the shadowed quarter.
    for (int y = axisY + 1; y < s; ++y)
        for (int x = 0; x < axisX; ++x)
            EXPECT_NE(icon.pixel(x, y), White) << x << ", " << y;
}

TEST_P(Icon, LettersTheAxesFrom32Pixels)
{
    const int s = GetParam();
    const QImage icon = reflectanceIconImage(s);
    const auto whiteIn = [&](const QRect &area) {
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (icon.pixel(x, y) == White)
                    return true;
        return false;
    };
    // p at the right end, above the horizontal axis; q at the upper end, right
    // of the vertical axis.
    const QRect pCorner(s - s / 5, s / 4, s / 5, s / 5);
    const QRect qCorner(s / 2, 0, s / 4, s / 8);
    EXPECT_EQ(whiteIn(pCorner), s >= 32);
    EXPECT_EQ(whiteIn(qCorner), s >= 32);
}

INSTANTIATE_TEST_SUITE_P(Sizes, Icon, ::testing::Values(16, 32, 48, 64, 128, 256));

TEST(Icon, IsTheWindowsIcon)
{
    Form1 form;
    const QIcon icon = form.windowIcon();
    EXPECT_TRUE(icon.availableSizes().contains(QSize(32, 32)));
    EXPECT_EQ(icon.pixmap(QSize(32, 32)).toImage().convertToFormat(QImage::Format_RGB32),
              reflectanceIconImage(32));
}

} // namespace
