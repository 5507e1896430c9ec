// SPDX-License-Identifier: GPL-3.0-or-later
// The surface view on a real OpenGL context: the xcb platform under Xvfb
// with Mesa's software renderer. Known fields drawn into a framebuffer from
// above against their reliefs, a dome from the side against its outline,
// pictures saved at their sizes, and the camera under the keys and the mouse.
#include "app/heightswindow.h"
#include "heights/mesh.h"
#include "keepdrivers.h"
#include "heights/relief.h"
#include "surface/surface.h"
#include "ui/controls.h"
#include "ui/shapeview.h"
#include "ui/solidsview.h"
#include "ui/surfaceview.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QMenu>
#include <QStandardItemModel>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <tuple>

using namespace recovery;
using reflectance::Lighting;
using reflectance::ModelMatte;

namespace {

// Draws known height fields with the real renderer and compares the pixels with values worked out
// apart from it. sampled turns a formula into heights over a unit square, and View puts their mesh
// into a shown window, whose fromAbove lines picture pixels up with field pixels. The tests then
// set light, shading or camera and read the rendered image, or send keys, mouse events and menu
// entries and read the camera and files. Later tests do the same with two views side by side and
// with the heights window. main chooses the platform before the application exists.
HeightMap sampled(int side, const std::function<double(double, double)> &z,
                  const std::function<bool(double, double)> &inside = {})
{
    HeightMap h{side, side, 1.0 / side, {}, {}};
    for (int r = 0; r < side; ++r) {
        for (int c = 0; c < side; ++c) {
            // Heights are taken at pixel centres: with a side of 64 the first is at 0.5 / 64 =
            // 0.0078125.
            const double x = (c + 0.5) * h.pitch, y = (r + 0.5) * h.pitch;
            const bool in = !inside || inside(x, y);
            h.inside.push_back(in);
            // Heights outside are stored as 0 only to keep both lists the same length; readers
            // have to go by inside.
            h.z.push_back(in ? z(x, y) : 0.0);
        }
    }
    return h;
}

// A shown view with the mesh of heights about their middle.
struct View {
    SurfaceView view{nullptr};
    SurfaceMesh mesh;

    explicit View(const HeightMap &heights, const QSize &size = QSize(300, 240))
    {
        // Only pixels inside count. The zeros stored outside would pull the range, and with it the
        // middle the mesh is placed about. At least one pixel has to be inside, or the middle is
        // not a number.
        double low = INFINITY, high = -INFINITY;
        for (std::size_t i = 0; i < heights.size(); ++i) {
            if (heights.inside[i]) {
                low = std::min(low, heights.z[i]);
                high = std::max(high, heights.z[i]);
            }
        }
        mesh = MeshOf(heights, (low + high) / 2);
        view.setMesh(mesh);
        view.resize(size);
        view.show();
        // A constructor cannot use the ASSERT macros, so a window that never appears is reported
        // here and the test goes on.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
        QApplication::processEvents();
    }
    // From above, each pixel of a side × side picture on a pixel of the field.
    QImage fromAbove(int side)
    {
        Camera camera;
        camera.azimuth = 0;
        camera.elevation = 90;
        // The view is 2.1 radii high at zoom 1, and this zoom brings that down to the field's own
        // side. With a radius of 0.7 and a field of side 1 the zoom is 1.47, and 2.1 · 0.7 / 1.47
        // = 1.
        camera.zoom = 2 * 1.05 * mesh.radius / (side * mesh.pitch);
        view.camera()->setCamera(camera);
        return view.render(QSize(side, side));
    }
};

// One channel stands for the grey; the plane test below checks that red and blue equal it.
int greyOf(QRgb pixel) { return qGreen(pixel); }

TEST(SurfaceView, IsAvailableUnderXvfbWithMesa)
{
    // A missing context is a failure and not a skip, so a broken set-up cannot pass unnoticed.
    ASSERT_TRUE(SurfaceView::available()) << "no OpenGL 3.3 core or ES 3.0 context on " << qPrintable(
        QGuiApplication::platformName());
}

TEST(SurfaceView, APlaneFromAboveIsTheGreyOfItsCosineOfIncidence)
{
    struct Case {
        double a, b;   // z = a·x + b·y, y down
        double ps, qs; // the source
    };
    // The cases go from a flat plane under a source overhead to planes and sources both tilted. In
    // the last the slopes equal the source's, so the cosine of incidence is (0.36 + 0.01 + 1) /
    // 1.37 = 1.
    for (const Case &k : {Case{0, 0, 0, 0}, Case{0.3, -0.2, 0, 0}, Case{0, 0, 0.5, 0.4}, Case{-0.8, 0.5, -0.7, 0.2},
                          Case{0.6, 0.1, 0.6, 0.1}}) {
        View v(sampled(64, [&](double x, double y) { return k.a * x + k.b * y; }));
        const Lighting light = Lighting::of(ModelMatte, k.ps, k.qs, 0.5f, 16);
        v.view.setLight(light);
        const QImage image = v.fromAbove(64);
        ASSERT_EQ(image.size(), QSize(64, 64));
        // A plane has one slope, so a single grey is expected over the whole picture.
        const int expected = ShadeGrey(MatteShade(light, k.a, k.b));
        // The outermost ring of pixels is left out, as the mesh ends there. ASSERT stops at the
        // first wrong pixel; otherwise a wrong shade could print thousands of failures.
        for (int r = 1; r < 63; ++r) {
            for (int c = 1; c < 63; ++c) {
                const QRgb pixel = image.pixel(c, r);
                ASSERT_NEAR(greyOf(pixel), expected, 2) << k.a << " " << k.b << " at " << c << ", " << r;
                ASSERT_EQ(qRed(pixel), qGreen(pixel));
                ASSERT_EQ(qBlue(pixel), qGreen(pixel));
            }
        }
    }
}

TEST(SurfaceView, AZoomedViewDrawsTheTilesInSightAndNoHoleBetweenThem)
{
    const double a = 0.3, b = -0.2;
    View v(sampled(512, [&](double x, double y) { return a * x + b * y; }));
    const Lighting light = Lighting::of(ModelMatte, 0.2, 0.3, 0.5f, 16);
    v.view.setLight(light);
    // Worked out once for all cameras: the light is fixed to the surface, so turning, zooming and
    // panning must not change the grey.
    const int grey = ShadeGrey(MatteShade(light, a, b));
    Camera camera;
    camera.azimuth = 10;
    camera.elevation = 90;
    for (const auto &[zoom, x, y] : {std::tuple{1.0, 0.0, 0.0}, {6.0, 0.3, -0.2}, {12.0, -0.5, 0.45}}) {
        camera.zoom = zoom;
        camera.panX = x;
        camera.panY = y;
        v.view.camera()->setCamera(camera);
        const QImage image = v.view.render(QSize(300, 240));
        // The view's middle lies on the plane: not one pixel of it missing.
        const int from = zoom > 1 ? 0 : 60;
        // At zoom 1 the field does not fill the view, so only rows 60 to 179 and columns 90 to 209
        // are checked. Zoomed in, all rows and columns 30 to 269 are.
        for (int r = from; r < 240 - from; ++r)
            for (int c = from + 30; c < 270 - from; ++c)
                ASSERT_NEAR(qGreen(image.pixel(c, r)), grey, 2) << zoom << " at " << c << ", " << r;
        // The whole field in sight: all of its level; zoomed, the tiles of
        // about 1/8 of the field each way around the part in sight.
        const int all = int(LevelOf(v.mesh, v.view.level()).indices.size() / 3);
        // The bound tightens with the zoom: at 6 less than about 42% of the level's triangles may
        // be drawn, at 12 less than about 21%.
        if (zoom == 1)
            EXPECT_EQ(v.view.trianglesDrawn(), all);
        else
            EXPECT_LT(v.view.trianglesDrawn(), all * 2.5 / zoom) << zoom;
    }
}

TEST(SurfaceView, KnownFieldsFromAboveAreTheirReliefs)
{
    const Lighting light = Lighting::of(ModelMatte, 0.4, -0.3, 0.5f, 16);
    struct Case {
        const char *name;
        HeightMap heights;
    };
    const Case cases[] = {
        {"bowl", sampled(96, [](double x, double y) { return (x - 0.5) * (x - 0.5) + (y - 0.5) * (y - 0.5); },
                         [](double x, double y) { return (x - 0.5) * (x - 0.5) + (y - 0.5) * (y - 0.5) < 0.2; })},
        {"vase", TrueHeights(surface::BuiltInField(surface::Shape::Vase, 96, 1))},
        {"hills", TrueHeights(surface::BuiltInField(surface::Shape::Hills, 96, 1))},
    };
    for (const Case &k : cases) {
        View v(k.heights);
        v.view.setLight(light);
        const QImage image = v.fromAbove(k.heights.columns);
        const QImage relief = ShadedRelief(k.heights, light, SurfaceView::Background);
        const HeightMap &h = k.heights;
        // The bounds are tested before the mask is read, so a neighbour beyond the field counts as
        // outside.
        const auto in = [&](int c, int r) { return c >= 0 && r >= 0 && c < h.columns && r < h.rows && h.inside[h.at(c, r)]; };
        int compared = 0, worst = 0;
        double sum = 0;
        for (int r = 0; r < h.rows; ++r) {
            for (int c = 0; c < h.columns; ++c) {
                // Inner pixels have all nine of their 3 × 3 block inside, outer ones none. Pixels
                // on the rim are neither and are not compared, since the mesh's edge and the
                // relief's need not agree there.
                bool inner = true, outer = true;
                for (int dr = -1; dr <= 1; ++dr) {
                    for (int dc = -1; dc <= 1; ++dc) {
                        inner = inner && in(c + dc, r + dr);
                        outer = outer && !in(c + dc, r + dr);
                    }
                }
                // Away from the surface the background must be exact, with no tolerance. The
                // picture's own border is left out.
                if (outer && c > 0 && r > 0 && c + 1 < h.columns && r + 1 < h.rows) {
                    EXPECT_EQ(image.pixel(c, r), SurfaceView::Background) << k.name << " at " << c << ", " << r;
                }
                if (!inner)
                    continue;
                const int difference = std::abs(greyOf(image.pixel(c, r)) - greyOf(relief.pixel(c, r)));
                worst = std::max(worst, difference);
                sum += difference;
                ++compared;
            }
        }
        // Guards against a comparison of nearly nothing: at 96 × 96 more than 1152 pixels must
        // have been compared.
        EXPECT_GT(compared, h.columns * h.rows / 8) << k.name;
        // Saved pictures are multisampled: each pixel mixes a little of its neighbours'.
        EXPECT_LE(worst, 6) << k.name;
        // The worst pixel may be 6 levels off, but the mean has to stay below one, so a slight
        // shift of the whole picture fails too.
        EXPECT_LT(sum / compared, 1.0) << k.name;
    }
}

TEST(SurfaceView, ADomeFromTheSideShowsItsHalfDisc)
{
    // z = √(ρ² − d²) over the disc d < ρ about the middle, in the normals'
    // colours: no unit normal's is the background's white.
    constexpr double Rho = 0.45;
    // The clamp keeps rounding near the rim from giving the root a negative number.
    const HeightMap dome = sampled(128, [](double x, double y) {
        return std::sqrt(std::max(0.0, Rho * Rho - (x - 0.5) * (x - 0.5) - (y - 0.5) * (y - 0.5)));
    }, [](double x, double y) { return (x - 0.5) * (x - 0.5) + (y - 0.5) * (y - 0.5) < Rho * Rho; });
    View v(dome);
    v.view.setShading(SurfaceView::Shading::NormalColours);
    Camera side;
    side.azimuth = 0;
    // At elevation 0 the eye is level with the ground: x runs across the picture and height runs
    // up it.
    side.elevation = 0;
    v.view.camera()->setCamera(side);
    constexpr int Side = 200;
    const QImage image = v.view.render(QSize(Side, Side));
    ASSERT_EQ(image.size(), QSize(Side, Side));
    const double perPixel = side.unitsPerPixel(v.mesh.radius, Side);
    // The mesh stands about the middle of the heights' range.
    double low = INFINITY, high = -INFINITY;
    // The same middle as View takes for the mesh, from the sampled heights. The highest and lowest
    // samples lie near the top and the rim, not on them, so the formula's own 0 and ρ would be
    // slightly off.
    for (std::size_t i = 0; i < dome.size(); ++i) {
        if (dome.inside[i]) {
            low = std::min(low, dome.z[i]);
            high = std::max(high, dome.z[i]);
        }
    }
    const double middle = (low + high) / 2;
    for (const double x : {-0.4, -0.3, -0.15, 0.0, 0.2, 0.35}) {
        // Here x is measured from the middle of the field, which lies at the picture's centre
        // column. At x = 0.2 the dome stands √(0.2025 − 0.04) ≈ 0.403 high.
        const int column = int(std::floor(Side / 2.0 + x / perPixel));
        int top = -1;
        // Walks down from the top edge to the first pixel that is not background. A column without
        // any leaves top at -1, which fails the check below.
        for (int r = 0; r < Side && top < 0; ++r) {
            if (image.pixel(column, r) != SurfaceView::Background)
                top = r;
        }
        // Screen row of height z: Side/2 − (z − middle)/perPixel.
        EXPECT_NEAR(top, Side / 2.0 - (std::sqrt(Rho * Rho - x * x) - middle) / perPixel, 2.5) << x;
    }
    // Nothing beside the disc.
    for (const double x : {-0.47, 0.47}) {
        for (int r = 0; r < Side; ++r)
            EXPECT_EQ(image.pixel(int(Side / 2.0 + x / perPixel), r), SurfaceView::Background) << x << " " << r;
    }
}

TEST(SurfaceView, SavedPicturesHaveTheAskedSizeAndTheScreensContent)
{
    View v(TrueHeights(surface::BuiltInField(surface::Shape::Vase, 128, 1)), QSize(240, 180));
    v.view.setLight(Lighting::of(ModelMatte, 0.3, 0.2, 0.5f, 16));
    // The picture at the window's own size is the measure for the others. Factor 1 in the loop
    // checks that a second render gives nearly the same.
    const QImage one = v.view.render(v.view.size());
    for (const int factor : {1, 2, 4}) {
        const QImage image = v.view.render(v.view.size() * factor);
        ASSERT_EQ(image.size(), v.view.size() * factor) << factor;
        // The same picture, finer: its average over each factor × factor block is the one at ×1.
        const QImage back = image.scaled(one.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        double sum = 0;
        for (int r = 0; r < one.height(); ++r)
            for (int c = 0; c < one.width(); ++c)
                sum += std::abs(greyOf(back.pixel(c, r)) - greyOf(one.pixel(c, r)));
        // A mean difference, so edges that come out sharper at a larger size are allowed while a
        // shifted or differently framed picture is not.
        EXPECT_LT(sum / (one.width() * one.height()), 4.0) << factor;
    }

    // Through the menu: ×2 written as PNG of twice the size.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shape.png"));
    // Answers the file dialog with a fixed path, so that no dialog opens and waits for a user.
    const auto previous = fileDialogs::replace([&](QWidget *, const QString &, const QString &, const QString &) { return path; });
    QAction *twice = nullptr;
    // The entry is found by its text, so the string must match the menu's to the last character,
    // the ellipsis included.
    for (QAction *action : v.view.menu()->actions()) {
        if (action->text() == QString::fromUtf8("Сохранить изображение ×2…"))
            twice = action;
    }
    ASSERT_NE(twice, nullptr);
    twice->trigger();
    fileDialogs::replace(previous);
    const QImage saved(path);
    EXPECT_EQ(saved.size(), v.view.size() * 2);

    // Larger than a framebuffer can be: said so, and no file.
    GLint largest = 0;
    // OpenGL can be asked only while the view's context is current, and the context is released
    // again before the view draws itself.
    v.view.makeCurrent();
    v.view.context()->functions()->glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &largest);
    v.view.doneCurrent();
    // One pixel more than a quarter of the limit, so that ×4 just passes it: with a limit of 16384
    // the width is 4097, and 4 × 4097 = 16388.
    v.view.resize(largest / 4 + 1, 50);
    QApplication::processEvents();
    EXPECT_TRUE(v.view.render(v.view.size() * 4).isNull());
    QStringList shown;
    // Both the message and the dialog are replaced, whichever the entry reaches first; an actual
    // box would block the test.
    const auto before = messages::replace([&](QWidget *, const QString &text, MessageStyle) { shown << text; });
    const QString other = dir.filePath(QStringLiteral("large.png"));
    const auto asker = fileDialogs::replace([&](QWidget *, const QString &, const QString &, const QString &) { return other; });
    // Taken by position, so the fourth entry has to remain the one for ×4. The size in the message
    // below, 4 × 50 = 200 high, confirms it.
    v.view.menu()->actions().at(3)->trigger();
    // Put back before the ASSERT that follows: it can leave the test, and the replacements refer
    // to its local variables.
    messages::replace(before);
    fileDialogs::replace(asker);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("Изображение %1 × 200 пикселей").arg((largest / 4 + 1) * 4))) << qPrintable(shown[0]);
    EXPECT_FALSE(QFile::exists(other));
}

TEST(SurfaceView, KeysAndTheMouseMoveTheCameraAndHomeResetsIt)
{
    View v(TrueHeights(surface::BuiltInField(surface::Shape::Hills, 64, 1)));
    v.view.activateWindow();
    // Key events and focus need an active window; without this wait the focus check could run too
    // early.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&v.view));
    v.view.setFocus();
    EXPECT_TRUE(v.view.hasFocus());
    EXPECT_EQ(v.view.focusPolicy(), Qt::StrongFocus);
    const QImage first = v.view.render(v.view.size());
    // Reads the camera afresh on every call, so each check sees the state after the latest event.
    const auto camera = [&] { return v.view.camera()->camera(); };
    struct Step {
        int key;
        Qt::KeyboardModifiers modifiers;
        std::function<bool(const Camera &)> moved;
    };
    const Camera start;
    // Each step is checked from the starting camera. Arrows turn by 5°, or by 1° with Shift; plus
    // multiplies the zoom by 1.25 and minus divides by it, giving 0.8; Ctrl with an arrow pans
    // along one axis only.
    const Step steps[] = {
        {Qt::Key_Left, {}, [&](const Camera &c) { return c.azimuth == start.azimuth - 5; }},
        {Qt::Key_Right, {}, [&](const Camera &c) { return c.azimuth == start.azimuth + 5; }},
        {Qt::Key_Right, Qt::ShiftModifier, [&](const Camera &c) { return c.azimuth == start.azimuth + 1; }},
        {Qt::Key_Up, {}, [&](const Camera &c) { return c.elevation == start.elevation + 5; }},
        {Qt::Key_Down, {}, [&](const Camera &c) { return c.elevation == start.elevation - 5; }},
        {Qt::Key_Plus, {}, [&](const Camera &c) { return c.zoom == 1.25; }},
        {Qt::Key_Minus, {}, [&](const Camera &c) { return c.zoom == 0.8; }},
        {Qt::Key_Right, Qt::ControlModifier, [&](const Camera &c) { return c.panX > 0 && c.panY == 0; }},
        {Qt::Key_Up, Qt::ControlModifier, [&](const Camera &c) { return c.panY > 0 && c.panX == 0; }},
    };
    for (const Step &s : steps) {
        // Without the reset the steps would add up and the exact comparisons above would fail.
        v.view.camera()->setCamera(Camera());
        QTest::keyClick(&v.view, Qt::Key(s.key), s.modifiers);
        EXPECT_TRUE(s.moved(camera())) << s.key << " " << camera().azimuth << " " << camera().elevation << " "
                                       << camera().zoom;
        // The camera's figures could change without the view using them, so the picture has to
        // differ as well.
        EXPECT_NE(v.view.render(v.view.size()), first) << s.key;
        QTest::keyClick(&v.view, Qt::Key_Home);
        EXPECT_EQ(camera(), Camera()) << s.key;
    }
    // After every step and reset the picture is the first one again, pixel for pixel.
    EXPECT_EQ(v.view.render(v.view.size()), first);

    // Dragging orbits half a degree a pixel; Shift+drag and the middle button pan.
    const QPoint from(150, 120);
    // The pointer goes 40 pixels right and 20 up, which makes +20° of azimuth and −10° of
    // elevation.
    QTest::mousePress(&v.view, Qt::LeftButton, {}, from);
    QTest::mouseMove(&v.view, from + QPoint(40, -20));
    QTest::mouseRelease(&v.view, Qt::LeftButton, {}, from + QPoint(40, -20));
    EXPECT_EQ(camera().azimuth, start.azimuth + 20);
    EXPECT_EQ(camera().elevation, start.elevation - 10);
    for (const auto &[button, modifiers] : {std::pair{Qt::LeftButton, Qt::KeyboardModifiers(Qt::ShiftModifier)},
                                            {Qt::MiddleButton, Qt::KeyboardModifiers()}}) {
        v.view.camera()->setCamera(Camera());
        QTest::mousePress(&v.view, button, modifiers, from);
        // QTest::mouseMove takes no modifiers, so the move with Shift is built by hand. In a move
        // event the held button belongs in the set of buttons, while the button that caused the
        // event is none.
        QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(24, 12)), v.view.mapToGlobal(QPointF(from + QPoint(24, 12))),
                         Qt::NoButton, button, modifiers);
        QApplication::sendEvent(&v.view, &move);
        QTest::mouseRelease(&v.view, button, modifiers, from + QPoint(24, 12));
        // A pixel of the view is 2.1 radii over its height.
        EXPECT_NEAR(camera().panX, 24 * 2.1 / 240, 1e-12);
        EXPECT_NEAR(camera().panY, -12 * 2.1 / 240, 1e-12);
        // A pan must not turn the surface too.
        EXPECT_EQ(camera().azimuth, start.azimuth);
    }
    // The wheel zooms a notch by a tenth, about the point under the pointer.
    v.view.camera()->setCamera(Camera());
    // An angle of 120 is one notch of a usual wheel. The pointer is at the centre of the 300 × 240
    // view, so zooming about it must leave the pan at zero.
    QWheelEvent wheel(QPointF(150, 120), v.view.mapToGlobal(QPointF(150, 120)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&v.view, &wheel);
    EXPECT_DOUBLE_EQ(camera().zoom, 1.1);
    EXPECT_DOUBLE_EQ(camera().panX, 0);
    QTest::mouseDClick(&v.view, Qt::LeftButton, {}, from);
    EXPECT_EQ(camera(), Camera());
}

TEST(SurfaceView, TwoViewsOfOneCameraTurnTogetherUntilParted)
{
    SolidsView solids(nullptr);
    const HeightMap truth = TrueHeights(surface::BuiltInField(surface::Shape::Vase, 64, 1));
    // Both solids get the same heights, so any difference between the two pictures comes from the
    // views themselves.
    solids.setShapes(truth, truth, Lighting::of(ModelMatte, 0.2, 0.1, 0.5f, 16));
    solids.resize(560, 274);
    solids.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&solids));
    SurfaceView *left = solids.view(0), *right = solids.view(1);
    ASSERT_NE(left, nullptr);
    auto *oneCamera = solids.findChild<QCheckBox *>(QStringLiteral("oneCamera"));
    ASSERT_NE(oneCamera, nullptr);
    EXPECT_TRUE(oneCamera->isChecked());
    // Compares pointers: while joined, the views hold one camera object, not two with equal
    // figures.
    EXPECT_EQ(left->camera(), right->camera());

    QTest::keyClick(left, Qt::Key_Left);
    EXPECT_EQ(right->camera()->camera().azimuth, Camera::StartAzimuth - 5);
    oneCamera->click();
    // Once parted, each view has a camera of its own, and a key in one must leave the other where
    // it was.
    EXPECT_NE(left->camera(), right->camera());
    QTest::keyClick(right, Qt::Key_Up);
    EXPECT_EQ(right->camera()->camera().elevation, Camera::StartElevation + 5);
    EXPECT_EQ(left->camera()->camera().elevation, Camera::StartElevation);
    // The turn made while joined is kept after parting.
    EXPECT_EQ(left->camera()->camera().azimuth, Camera::StartAzimuth - 5);
    // Joined again, both take the true view's place.
    oneCamera->click();
    EXPECT_EQ(left->camera(), right->camera());
    // The right view's own elevation is given up on joining, and it returns to the left view's
    // starting one.
    EXPECT_EQ(right->camera()->camera().elevation, Camera::StartElevation);

    // The same heights in both: the same picture; the error colours the recovered one's.
    EXPECT_EQ(left->render(left->size()).copy(0, 30, left->width(), left->height() - 30),
              right->render(right->size()).copy(0, 30, right->width(), right->height() - 30));
    auto *shading = solids.findChild<QComboBox *>(QStringLiteral("shading"));
    ASSERT_NE(shading, nullptr);
    // The list's index is the enum's value cast to int, so the entries have to stay in the enum's
    // order.
    shading->setCurrentIndex(int(SurfaceView::Shading::NormalColours));
    EXPECT_EQ(left->shading(), SurfaceView::Shading::NormalColours);
    EXPECT_EQ(right->shading(), SurfaceView::Shading::NormalColours);

    // A new recovery of the same surface keeps the true mesh; another surface does not.
    const recovery::MeshVertex *kept = left->mesh().vertices.data();
    solids.setShapes(truth, truth, Lighting::of(ModelMatte, -0.2, 0.1, 0.5f, 16));
    EXPECT_EQ(left->mesh().vertices.data(), kept);
    const HeightMap other = TrueHeights(surface::BuiltInField(surface::Shape::Sphere, 64, 1));
    solids.setShapes(other, other, Lighting::of(ModelMatte, -0.2, 0.1, 0.5f, 16));
    EXPECT_EQ(left->mesh().vertices.size(), MeshOf(other).vertices.size());

    // Albedo is offered once there are colours, and colours the surface by them.
    auto *model = qobject_cast<QStandardItemModel *>(shading->model());
    ASSERT_NE(model, nullptr);
    // The entry stays in the list but is disabled until setAlbedo brings an image.
    EXPECT_FALSE(model->item(int(SurfaceView::Shading::Albedo))->isEnabled());
    QImage albedo(64, 64, QImage::Format_RGB32);
    albedo.fill(qRgb(200, 60, 30));
    solids.setAlbedo(albedo);
    EXPECT_TRUE(model->item(int(SurfaceView::Shading::Albedo))->isEnabled());
    shading->setCurrentIndex(int(SurfaceView::Shading::Albedo));
    // Looking straight down puts the surface under the middle pixel. The colour has to come out
    // exactly, so no light may be mixed into it.
    Camera above;
    above.elevation = 90;
    left->camera()->setCamera(above);
    const QImage coloured = left->render(left->size());
    EXPECT_EQ(coloured.pixel(coloured.width() / 2, coloured.height() / 2), qRgb(200, 60, 30));
    solids.setAlbedo(QImage());
    // Taking the colours away while they are shown must not leave a disabled shading chosen; the
    // list goes back to Lit.
    EXPECT_EQ(shading->currentIndex(), int(SurfaceView::Shading::Lit));
}

TEST(SurfaceView, WireLinesThinOutAsTheFieldShrinksOnScreen)
{
    View v(sampled(256, [](double x, double) { return 0.1 * x; }), QSize(256, 256));
    v.view.setWireframe(true);
    Camera camera;
    camera.elevation = 90;
    camera.azimuth = 0;
    std::vector<int> steps;
    // From near to far, so the steps gathered here have to come out in rising order.
    for (const double zoom : {8.0, 4.0, 2.0, 1.0, 0.5}) {
        camera.zoom = zoom;
        v.view.camera()->setCamera(camera);
        steps.push_back(v.view.wireStep());
        // Lines no closer than the spacing: a pixel of the field is zoom / 1.05 / √(0.5² + 0.5² + z²)·… screen pixels.
        const double cellPixels = v.mesh.pitch / camera.unitsPerPixel(v.mesh.radius, 256);
        // The lower bound catches lines that crowd together, the upper one lines thinned out more
        // than the spacing asks for.
        EXPECT_GE(steps.back() * cellPixels, SurfaceView::WireSpacing) << zoom;
        EXPECT_LT(steps.back() * cellPixels, 2 * SurfaceView::WireSpacing) << zoom;
    }
    EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end()));

    // Vertices drawn at least a pixel apart at rest, two while the camera moves.
    for (const double zoom : {8.0, 2.0, 1.0, 0.25}) {
        camera.zoom = zoom;
        v.view.camera()->setCamera(camera);
        // Setting the camera counts as movement. The level expected below is still the one at
        // rest; the coarser one is asked for through levelFor with the moving spacing.
        EXPECT_TRUE(v.view.moving());
        const double cellPixels = v.mesh.pitch / camera.unitsPerPixel(v.mesh.radius, 256);
        EXPECT_EQ(v.view.level(), WireStep(cellPixels, 1.0)) << zoom;
        EXPECT_EQ(v.view.levelFor(256, SurfaceView::MovingSpacing), WireStep(cellPixels, 2.0)) << zoom;
    }
    // The lines are drawn, in their colour.
    camera.zoom = 1;
    v.view.camera()->setCamera(camera);
    const QImage image = v.view.render(QSize(256, 256));
    // Only pixels of exactly the line colour count, not those blended at a line's edge. More than
    // 2048 are asked for, as many as eight unbroken lines across the picture.
    int lined = 0;
    for (int r = 0; r < 256; ++r)
        for (int c = 0; c < 256; ++c)
            lined += image.pixel(c, r) == SurfaceView::LineColour;
    EXPECT_GT(lined, 256 * 8);
    v.view.setWireframe(false);
    EXPECT_NE(v.view.render(QSize(256, 256)), image);
}

TEST(SurfaceView, TheHeightsWindowShowsBothShapesInSurfaceViewsWithItsOwnMenuEntry)
{
    QString folder;
    HeightsWindow window(nullptr, folder);
    const surface::HeightField field = surface::BuiltInField(surface::Shape::Vase, 64, 1);
    const Lighting light = Lighting::of(ModelMatte, 0.3, -0.2, 0.5f, 16);
    window.setSurface(field, TrueGradients(field), light, QStringLiteral("vase"));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Where surface views are available, the window must hold no ShapeView at all.
    EXPECT_EQ(window.findChild<ShapeView *>(), nullptr);
    for (const char *name : {"trueSurface", "recoveredSurface"}) {
        auto *view = window.findChild<SurfaceView *>(QLatin1String(name));
        ASSERT_NE(view, nullptr) << name;
        // The recovered surface covers the same pixels as the true one, so both meshes have as
        // many vertices as the mesh of the true heights.
        EXPECT_EQ(view->mesh().vertices.size(), MeshOf(TrueHeights(field)).vertices.size()) << name;
        // One action of the window appears in both views' menus, beside the entries each view has
        // itself.
        auto *save = window.findChild<QAction *>(QStringLiteral("saveHeights"));
        ASSERT_NE(save, nullptr);
        EXPECT_TRUE(view->menu()->actions().contains(save)) << name;
    }
    // The wire check box reaches both views.
    window.findChild<QCheckBox *>(QStringLiteral("wireframe"))->click();
    EXPECT_TRUE(window.findChild<SurfaceView *>(QStringLiteral("trueSurface"))->wireframe());
    EXPECT_TRUE(window.findChild<SurfaceView *>(QStringLiteral("recoveredSurface"))->wireframe());
}

// Heights from photographs: the true solid is empty and the recovered one
// cannot be coloured by an error it has none of.
TEST(SurfaceView, MeasuredSlopesLeaveTheTrueSolidEmptyAndOfferNoErrorColours)
{
    QString folder;
    HeightsWindow window(nullptr, folder);
    const surface::HeightField field = surface::BuiltInField(surface::Shape::Vase, 64, 1);
    const Lighting light = Lighting::of(ModelMatte, 0.3, -0.2, 0.5f, 16);
    window.setSurface(field, TrueGradients(field), light, QStringLiteral("vase"));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto *shading = window.findChild<QComboBox *>(QStringLiteral("shading"));
    ASSERT_NE(shading, nullptr);
    auto *model = qobject_cast<QStandardItemModel *>(shading->model());
    ASSERT_NE(model, nullptr);
    // Chosen and found enabled first, so that the later loss of the entry is a change and not the
    // state it began in.
    shading->setCurrentIndex(int(SurfaceView::Shading::AngularError));
    EXPECT_TRUE(model->item(int(SurfaceView::Shading::AngularError))->isEnabled());

    window.setMeasured(field, TrueGradients(field), light, QStringLiteral("photos"));
    // The window may need some turns of the event loop to take the new heights, so the condition
    // is tried again until it holds or the wait runs out.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !model->item(int(SurfaceView::Shading::AngularError))->isEnabled(); }));
    // The shading chosen above is no longer offered, so the list must have moved to Lit by itself.
    EXPECT_EQ(shading->currentIndex(), int(SurfaceView::Shading::Lit));
    auto *truth = window.findChild<SurfaceView *>(QStringLiteral("trueSurface"));
    auto *recovered = window.findChild<SurfaceView *>(QStringLiteral("recoveredSurface"));
    ASSERT_TRUE(truth && recovered);
    EXPECT_TRUE(truth->mesh().vertices.empty());
    EXPECT_EQ(recovered->mesh().vertices.size(), MeshOf(TrueHeights(field)).vertices.size());

    // A surface with its truth offers the error again.
    window.setSurface(field, TrueGradients(field), light, QStringLiteral("vase"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return model->item(int(SurfaceView::Shading::AngularError))->isEnabled(); }));
    EXPECT_EQ(truth->mesh().vertices.size(), MeshOf(TrueHeights(field)).vertices.size());
}

} // namespace

int main(int argc, char **argv)
{
    // Set before the application is made, because QApplication picks its platform in its
    // constructor. It also overrides a value from the environment.
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    // A fixed style keeps the widgets independent of the desktop's theme.
    QApplication::setStyle(QStringLiteral("Fusion"));
    ::testing::InitGoogleTest(&argc, argv);
    // The result is kept rather than returned at once, so that the call below runs after the last
    // test and while the application still exists.
    const int result = RUN_ALL_TESTS();
    KeepGraphicsDriversLoaded();
    return result;
}
