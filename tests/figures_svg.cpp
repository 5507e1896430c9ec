// SPDX-License-Identifier: GPL-3.0-or-later
// The profile as a vector figure: polylines through the pixels the panel
// draws, and the angle-space labels as text. Needs a QGuiApplication for fonts.
#include "figures/profilefigure.h"
#include "runtime/runtime.h"

#include <QGuiApplication>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

namespace {

struct Svg {
    std::vector<std::vector<QPointF>> polylines; // in the plot's pixels
    QStringList texts;
    bool hasImage = false;
};

// The polylines of the curve's colour, moved back into panel pixels: the
// plot lies at (16, 16) and a pixel's centre is half a pixel in.
Svg read(const QByteArray &svg, const QColor &curve)
{
    Svg out;
    QXmlStreamReader xml(svg);
    std::vector<QPointF> origins{{0, 0}};
    std::vector<QColor> strokes{QColor()};
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"g") {
            QPointF origin = origins.back();
            const QString transform = xml.attributes().value(QStringLiteral("transform")).toString();
            if (transform.startsWith(u"matrix(")) {
                const QStringList m = transform.mid(7).chopped(1).split(u',');
                origin = QPointF(m.value(4).toDouble(), m.value(5).toDouble());
            }
            origins.push_back(origin);
            const QString stroke = xml.attributes().value(QStringLiteral("stroke")).toString();
            strokes.push_back(stroke.isEmpty() ? strokes.back() : QColor(stroke));
        } else if (xml.isEndElement() && xml.name() == u"g") {
            origins.pop_back();
            strokes.pop_back();
        } else if (xml.isStartElement() && xml.name() == u"polyline") {
            if (strokes.back() != curve)
                continue;
            std::vector<QPointF> points;
            for (const QString &pair : xml.attributes().value(QStringLiteral("points")).toString().split(u' ', Qt::SkipEmptyParts)) {
                const QStringList xy = pair.split(u',');
                points.push_back(QPointF(xy[0].toDouble(), xy[1].toDouble()) + origins.back() - QPointF(16.5, 16.5));
            }
            out.polylines.push_back(points);
        } else if (xml.isStartElement() && xml.name() == u"text") {
            out.texts << xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        } else if (xml.isStartElement() && xml.name() == u"image") {
            out.hasImage = true;
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return out;
}

QColor curveColour() { return colours::WindowText.resolved(); }

// Matte over gradient space at 50 pixels per unit: column x stands for
// p = (x - 130) / 50 and plots at (1 - 1 / sqrt(1 + p^2)) * 145. Columns
// 258 to 260 lie beyond the panel's interior, as on the screen.
TEST(ProfileSvg, CurveRunsThroughTheSectionAsVectorLines)
{
    const auto inputs = figures::ProfileOf(profile::AxisGradient, profile::SectionMatte, 50, 0.5f, 16);
    const Svg svg = read(figures::ProfileSvg(inputs), curveColour());
    EXPECT_FALSE(svg.hasImage);
    ASSERT_EQ(svg.polylines.size(), 1u);
    std::map<int, double> rowAt;
    for (const QPointF &point : svg.polylines.front())
        rowAt[int(std::lround(point.x()))] = point.y();
    for (int x = 0; x < 258; ++x) {
        const double p = (x - 130) / 50.0;
        ASSERT_TRUE(rowAt.count(x)) << x;
        EXPECT_NEAR(rowAt[x], (1 - 1 / std::sqrt(1 + p * p)) * 145, 0.01) << x;
    }
    EXPECT_TRUE(svg.texts.isEmpty()) << svg.texts.join(u' ').toStdString();
}

TEST(ProfileSvg, AngleSpaceHasItsFiveLabels)
{
    const auto inputs = figures::ProfileOf(profile::AxisAngle, profile::SectionGlossy, 50, 0.5f, 16);
    const Svg svg = read(figures::ProfileSvg(inputs), curveColour());
    EXPECT_FALSE(svg.hasImage);
    ASSERT_FALSE(svg.polylines.empty());
    EXPECT_EQ(svg.texts, (QStringList{u"-90°"_qs, u"-30°"_qs, u"0°"_qs, u"30°"_qs, u"90°"_qs}));
    // The glossy section is on the top edge in the middle: cos 0 gives 1.
    bool top = false;
    for (const QPointF &point : svg.polylines.back())
        top = top || (std::lround(point.x()) == 130 && std::fabs(point.y()) < 0.01);
    EXPECT_TRUE(top);
}

TEST(ProfileImage, IsThePanelsInterior)
{
    const auto inputs = figures::ProfileOf(profile::AxisGradient, profile::SectionGlossy, 50, 0.5f, 16);
    const QImage image = figures::ProfileImage(inputs);
    EXPECT_EQ(image.size(), QSize(258, 143));
    // Column 130 stands for p = 0, where the glossy section is 1: the top row.
    EXPECT_EQ(image.pixel(130, 0), curveColour().rgb());
}

TEST(ProfileSvg, RaisesWhereTheProfileFails)
{
    const auto inputs = figures::ProfileOf(profile::AxisGradient, profile::SectionGlossy, 50, 0.5f, -1000);
    EXPECT_THROW(figures::ProfileSvg(inputs), rt::RuntimeError);
    EXPECT_THROW(figures::ProfileImage(inputs), rt::RuntimeError);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
