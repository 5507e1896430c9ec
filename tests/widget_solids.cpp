// SPDX-License-Identifier: GPL-3.0-or-later
// The solids where OpenGL cannot be had (the offscreen platform): one line
// says so, and the QPainter solids draw the shapes as before.
#include "heights/integrate.h"
#include "surface/surface.h"
#include "ui/shapeview.h"
#include "ui/solidsview.h"
#include "ui/surfaceview.h"

#include <QLabel>
#include <gtest/gtest.h>

using namespace recovery;

TEST(Solids, WithoutOpenGLOneLineSaysSoOverTheQPainterSolids)
{
    ASSERT_FALSE(SurfaceView::available());
    SolidsView solids(nullptr);
    solids.resize(560, 274);
    EXPECT_EQ(solids.view(0), nullptr);
    EXPECT_EQ(solids.view(1), nullptr);
    ASSERT_NE(solids.fallback(), nullptr);
    EXPECT_EQ(solids.findChild<ShapeView *>(QStringLiteral("shapes")), solids.fallback());
    auto *note = solids.findChild<QLabel *>(QStringLiteral("noOpenGL"));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), QString::fromUtf8("OpenGL недоступен: формы нарисованы упрощённо."));

    const HeightMap truth = TrueHeights(surface::BuiltInField(surface::Shape::Vase, 64, 1));
    solids.setShapes(truth, truth, reflectance::Lighting::of(reflectance::ModelMatte, 0.2, 0.1, 0.5f, 16));
    solids.setWireframe(true);
    EXPECT_TRUE(solids.fallback()->wireframe());
    // The shapes are drawn: something besides the white ground.
    const QImage image = solids.fallback()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int drawn = 0;
    for (int r = 0; r < image.height(); ++r)
        for (int c = 0; c < image.width(); ++c)
            drawn += image.pixel(c, r) != qRgb(255, 255, 255);
    EXPECT_GT(drawn, 1000);
}
