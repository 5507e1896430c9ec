// SPDX-License-Identifier: GPL-3.0-or-later
// The sphere window: how it opens, that it follows every completed map, its
// status line, the linked crosses and read-out, and its menu.
#include "support.h"

#include "app/mapdrawing.h"
#include "app/probepanel.h"
#include "app/session.h"
#include "app/sourcedrag.h"
#include "app/spherewindow.h"
#include "figures/mapfigure.h"
#include "oracle.h"
#include "sphere/sphere.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace reflectance;

namespace {

// A loaded form that is also on screen and active, which key presses and shortcuts sent to its
// fields depend on.
struct ShownForm : LoadedForm {
    ShownForm()
    {
        form->show();
        QApplication::setActiveWindow(form.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    SphereWindow &sphere() { return *form->sphereWindow(); }
    void openSphere()
    {
        form->sphereWindow()->open();
        settle();
        // Windows are mapped asynchronously, so the tests go on only once the sphere window is
        // exposed. A failed expectation here is reported but does not stop the calling test.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form->sphereWindow()));
        settle();
    }
};

// The sphere the core draws for the map on show.
QImage sphereOf(const Form1 &form, Model model)
{
    // Rendering again from the inputs of the map on show lets the tests compare whole images pixel
    // for pixel. It proves that the window shows the right sphere, not that the renderer computes
    // it correctly.
    return sphere::RenderSphere(sphere::SphereInputs::of(form.mapDrawing()->inputsFor(model), sphere::ShownBackground()));
}

TEST(SphereWindow, F3AndTheMapsMenuOpenIt)
{
    ShownForm f;
    SphereWindow &w = f.sphere();
    const SphereParts s(*f.form);
    EXPECT_FALSE(w.isVisible());
    // The key goes to a text field of the main window, so the shortcut has to work while a field
    // is being edited.
    QTest::keyClick(f.specularShare, Qt::Key_F3);
    settle();
    ASSERT_TRUE(w.isVisible());
    EXPECT_EQ(w.windowTitle(), u"Сфера — Велинора"_qs);
    EXPECT_TRUE(w.isWindow());
    EXPECT_EQ(w.windowType(), Qt::Tool);
    EXPECT_EQ(w.windowModality(), Qt::NonModal);
    // Before the first map: one line, and nothing to copy or save.
    EXPECT_EQ(s.status->caption(), u"Сначала постройте карту."_qs);
    EXPECT_FALSE(s.copySphere->isEnabled());
    // Closed again so that the menu entry below has to open it by itself.
    w.close();

    QAction *entry = f->figureMenus()->actions().entryOf("sphere");
    ASSERT_TRUE(f->figureMenus()->actions().mapMenu->actions().contains(entry));
    EXPECT_EQ(entry->text(), u"Показать сферу"_qs);
    EXPECT_TRUE(entry->isEnabled());
    entry->trigger();
    settle();
    EXPECT_TRUE(w.isVisible());
    // The main window still takes input.
    f.sourceAngleA->clear();
    QTest::keyClicks(f.sourceAngleA, QStringLiteral("30"));
    EXPECT_EQ(f.sourceAngleA->text(), u"30"_qs);
}

TEST(SphereWindow, FollowsEveryCompletedMap)
{
    ShownForm f;
    SphereWindow &w = f.sphere();
    const SphereParts s(*f.form);
    // Drawn closed, shown on opening.
    renderWithSource(f, ModelMatte, "30", "20", 50);
    w.open();
    settle();
    EXPECT_EQ(s.Sphere->image(), sphereOf(*f, ModelMatte));
    EXPECT_EQ(s.status->caption(), u"Поверхность матовая, источник (30° ; 20°)"_qs);
    EXPECT_TRUE(s.copySphere->isEnabled());

    struct Step {
        Model model;
        const char *p, *q;
        const char *caption;
    };
    // The captions are written with a point, which is then replaced by the separator in use: 15.5
    // becomes 15,5 where that is a comma.
    for (const Step &step : {Step{ModelGlossy, "-20", "15,5", "Поверхность глянцевая белая краска, источник (-20° ; 15.5°)"},
                             Step{ModelRocky, "45", "-10", "Поверхность каменистая, источник (45° ; -10°)"}}) {
        renderWithSource(f, step.model, step.p, step.q, 50);
        EXPECT_EQ(s.Sphere->image(), sphereOf(*f, step.model)) << step.caption;
        QString caption = QString::fromUtf8(step.caption);
        caption.replace(u'.', rt::decimalSeparator());
        EXPECT_EQ(s.status->caption(), caption);
    }
    // A drag step redraws through the same command.
    ASSERT_TRUE(f->drag()->placeAt(60, 200));
    settle();
    EXPECT_EQ(s.Sphere->image(), sphereOf(*f, ModelRocky));
    // The source's own orientation is where the sphere faces it.
    const QPointF facing = sphere::SpherePositionOf(w.shownInputs(), float(f->state().sourceP), float(f->state().sourceQ));
    EXPECT_LT(facing.x(), 148.5);
    EXPECT_GT(facing.y(), 148.5);
}

TEST(SphereWindow, AFailureIsNamedOnItsStatusLineOnly)
{
    ShownForm f;
    renderWithSource(f, ModelGlossy, "30", "20", 50);
    // A sphere window of its own, for a map on show whose sphere fails
    // where the map itself would not be asked.
    ShownMap shown = *f->mapDrawing()->shown();
    ShownMap failing = shown;
    // Only this copy of the map is spoiled; the untouched one is kept to show recovery at the end.
    // The sharpness makes the render stop with run-time error 6, which the check on code confirms
    // before anything is compared.
    failing.figure.inputs.peakSharpness = -1000;
    Session session([&] { return f->probePanel()->inputs(); }, nullptr);
    session.setMap(failing);
    QString folder;
    // Being declared last, the window is destroyed before the session, the folder and its parent
    // form. A child that goes first leaves its parent's list, so the form does not delete this
    // stack object.
    SphereWindow w(f.form.get(), session, folder);
    PictureBox *sphereBox = w.findChild<PictureBox *>(QStringLiteral("Sphere"));
    Label *status = w.findChild<Label *>(QStringLiteral("status"));
    // Painted black before the window opens, so that pixels the interrupted render never reached
    // can be told from drawn ones.
    sphereBox->image().fill(Qt::black);
    w.open();
    settle();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    settle();

    QImage expected(sphereBox->image().size(), QImage::Format_RGB32);
    expected.fill(Qt::black);
    int code = 0;
    // The same failing render is run directly on an equally black image. What it leaves behind
    // when it throws is the exact partial picture the window must show.
    try {
        sphere::SphereRenderer().render(sphere::SphereInputs::of(failing.figure.inputs, sphere::ShownBackground()),
                                        PixelTarget::of(expected));
    } catch (const rt::RuntimeError &error) {
        code = error.code();
    }
    ASSERT_EQ(code, 6);
    EXPECT_EQ(sphereBox->image(), expected);
    // Drawn up to the failing pixel, not beyond.
    EXPECT_NE(sphereBox->image().pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(sphereBox->image().pixel(296, 296), qRgb(0, 0, 0));
    EXPECT_EQ(status->caption(), u"Сфера не дорисована: ошибка № 6, Переполнение"_qs);
    // The failure must stay on the status line, so no message may have reached the recorder.
    EXPECT_TRUE(f.recorder.messages().empty());
    // The next map draws it whole again.
    session.setMap(shown);
    settle();
    EXPECT_EQ(sphereBox->image(), sphereOf(*f, ModelGlossy));
}

// The map pixel nearest orientation (p, q) at the probe's scale, by hand.
QPoint mapPixelOf(oracle::LD p, oracle::LD q, float scale)
{
    // Adding 0.5 before the floor rounds to the nearest pixel, and floor, unlike a plain cast,
    // also rounds down below zero. With p = 30 and a scale of 1.5, 45 + 148.5 + 0.5 gives column
    // 194.
    return {int(std::floor(p * scale + 148.5L + 0.5L)), int(std::floor(q * scale + 148.5L + 0.5L))};
}

void expectCrossAt(const std::array<LineControl *, 4> &cross, QPointF at)
{
    for (LineControl *line : cross)
        EXPECT_TRUE(line->isVisible());
    EXPECT_EQ(cross[0]->x1(), float(at.x() - 2));
    EXPECT_EQ(cross[0]->y1(), float(at.y()));
    EXPECT_EQ(cross[2]->x1(), float(at.x()));
    EXPECT_EQ(cross[2]->y1(), float(at.y() - 2));
}

// One visible line is enough for true, so a false result means that the whole cross is hidden.
bool anyVisible(const std::array<LineControl *, 4> &cross)
{
    return std::any_of(cross.begin(), cross.end(), [](LineControl *l) { return l->isVisible(); });
}

// A larger window shows the sphere in blocks of whole screen pixels, centred,
// and reads the pointer in the sphere's own pixels; a smaller one goes back.
TEST(SphereWindow, GrowsInBlocksWithItsWindow)
{
    ShownForm f;
    SphereWindow &w = f.sphere();
    const SphereParts s(*f.form);
    renderWithSource(f, ModelGlossy, "30", "20", 50);
    f.openSphere();
    const QSize least = w.size();
    EXPECT_EQ(s.Sphere->blockSize(), 1);
    // At its least size the window shows one screen pixel per sphere pixel; two more image widths
    // each way make room for blocks of exactly three.
    w.resize(least + QSize(2, 2) * s.Sphere->image().width());
    settle();
    ASSERT_EQ(s.Sphere->blockSize(), 3);
    EXPECT_EQ(s.Sphere->client()->size(), s.Sphere->image().size() * 3);
    // Converted to RGB32 so that pixel values from the screen and from the stored image compare in
    // the same format.
    const QImage shown = s.Sphere->client()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (const auto &[x, y] : {std::pair{148, 148}, {215, 106}, {60, 230}, {3, 3}}) {
        // Sphere pixel (215, 106) covers columns 645 to 647 and rows 318 to 320 on screen. Two
        // places inside each block are read, so smoothing between neighbouring pixels or a shifted
        // block would show.
        for (const QPoint in : {QPoint(0, 0), QPoint(2, 1)})
            EXPECT_EQ(shown.pixel(QPoint(x, y) * 3 + in), s.Sphere->image().pixel(x, y)) << x << ", " << y;
    }
    // Screen point (645, 318) in the enlarged view and (215, 106) in the small one are the same
    // sphere pixel, so both must give the same read-out.
    QTest::mouseMove(s.Sphere->client(), QPoint(215, 106) * 3);
    const QString enlarged = s.readOut->caption();
    w.resize(least);
    settle();
    EXPECT_EQ(s.Sphere->blockSize(), 1);
    QTest::mouseMove(s.Sphere->client(), QPoint(215, 106));
    // Two empty captions would also be equal, so the first one has to hold text.
    EXPECT_FALSE(enlarged.isEmpty());
    EXPECT_EQ(s.readOut->caption(), enlarged);
}

TEST(SphereWindow, PointerOnTheSphereMarksTheMapPixelOfItsOrientation)
{
    ShownForm f;
    SphereWindow &w = f.sphere();
    const SphereParts s(*f.form);
    renderWithSource(f, ModelGlossy, "30", "20", 50);
    f.openSphere();
    // Kept to prove at the end that the crosses lie over the map and are never painted into its
    // image.
    const QImage storedMap = f.map->image();
    oracle::Scene scene;
    scene.width = scene.height = 297;
    for (const auto &[x, y] : {std::pair{148, 148}, {215, 106}, {200, 60}, {60, 230}, {149, 20}}) {
        QTest::mouseMove(s.Sphere->client(), QPoint(x, y));
        // The expected orientation comes from the oracle, not from the window's own conversion,
        // and mapPixelOf then turns it into a map pixel at the scale of the map on show.
        const oracle::SphereSpot spot = oracle::sphereSpotAt(scene, 140, x, y);
        expectCrossAt(s.mapCross, mapPixelOf(spot.p, spot.q, f->state().mapScale));
        EXPECT_FALSE(s.readOut->caption().isEmpty());
    }
    // An orientation beyond the map: a read-out, no cross.
    QTest::mouseMove(s.Sphere->client(), QPoint(12, 148));
    EXPECT_FALSE(anyVisible(s.mapCross));
    EXPECT_TRUE(s.readOut->caption().contains(u"σx = -77"_qs)) << str(s.readOut->caption());
    // Off the disc, and out of the window.
    QTest::mouseMove(s.Sphere->client(), QPoint(200, 60));
    ASSERT_TRUE(anyVisible(s.mapCross));
    QTest::mouseMove(s.Sphere->client(), QPoint(3, 3));
    EXPECT_FALSE(anyVisible(s.mapCross));
    EXPECT_TRUE(s.readOut->caption().isEmpty());
    QTest::mouseMove(s.Sphere->client(), QPoint(200, 60));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(s.Sphere->client(), &leave);
    EXPECT_FALSE(anyVisible(s.mapCross));
    QTest::mouseMove(s.Sphere->client(), QPoint(200, 60));
    w.close();
    EXPECT_FALSE(anyVisible(s.mapCross));
    EXPECT_EQ(f.map->image(), storedMap);
}

TEST(SphereWindow, PointerOnTheMapMarksTheSphereAndBack)
{
    ShownForm f;
    const SphereParts s(*f.form);
    f.openSphere();
    QTest::mouseMove(f.map->client(), QPoint(100, 100));
    EXPECT_FALSE(anyVisible(s.sphereCross)); // no map yet
    oracle::Scene scene;
    scene.width = scene.height = 297;
    for (Model model : {ModelMatte, ModelGlossy, ModelRocky}) {
        renderWithSource(f, model, "30", "20", 50);
        // Taken anew for each model, because every render replaces the map.
        const QImage storedMap = f.map->image();
        for (const auto &[x, y] : {std::pair{148, 148}, {177, 130}, {20, 280}, {290, 5}, {100, 200}}) {
            QTest::mouseMove(f.map->client(), QPoint(x, y));
            // The difference and the quotient are each rounded to float, and the exact comparison
            // of the cross depends on these roundings. Column 100 lies at -48.5, which is then
            // divided by the map's scale.
            const oracle::LD p = float(oracle::LD(float(x - 148.5L)) / f->state().mapScale);
            const oracle::LD q = float(oracle::LD(float(y - 148.5L)) / f->state().mapScale);
            const auto [sx, sy] = oracle::spherePositionOf(scene, 140, p, q);
            const QPointF mark{double(float(sx)), double(float(sy))};
            expectCrossAt(s.sphereCross, mark);
            // Back from that point of the sphere: the same map pixel, and the probe's own read-out.
            emit s.Sphere->pointerMoved(float(sx), float(sy));
            expectCrossAt(s.mapCross, QPointF(x, y));
            // The sphere's line is the three captions of the probe panel joined by four spaces, so
            // any difference in value or number format between the two windows fails here.
            EXPECT_EQ(s.readOut->caption(), u"σx "_qs + f.sigmaXReadOut->caption() + u"    σy "_qs + f.sigmaYReadOut->caption()
                                                + u"    "_qs + f.brightnessReadOut->caption())
                << model << " at " << x << ", " << y;
        }
        EXPECT_EQ(f.map->image(), storedMap);
    }
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(f.map->client(), &leave);
    EXPECT_FALSE(anyVisible(s.sphereCross));
}

TEST(SphereWindow, ItsMenuCopiesAndSavesTheSphere)
{
    ShownForm f;
    SphereWindow &w = f.sphere();
    const SphereParts s(*f.form);
    renderWithSource(f, ModelRocky, "30", "20", 50);
    f.openSphere();
    QStringList texts;
    for (QAction *action : s.menu->actions())
        texts << action->text();
    EXPECT_EQ(texts, (QStringList{u"Копировать сферу"_qs, u"Сохранить сферу…"_qs, u"Сохранить сферу ×2…"_qs,
                                  u"Сохранить сферу ×4…"_qs}));
    s.copySphere->trigger();
    settle();
    // The clipboard may hand the image back in another format, hence the conversion before
    // comparing.
    EXPECT_EQ(QApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32), s.Sphere->image());

    QTemporaryDir dir;
    QStringList proposed;
    // The replacement stands in for the file dialog: it notes the proposed name and answers with
    // that name inside the temporary folder. replace returns the handler it displaces, which is
    // kept to be put back.
    const auto previous = fileDialogs::replace([&](QWidget *, const QString &, const QString &name, const QString &) {
        proposed << QFileInfo(name).fileName();
        return dir.filePath(QFileInfo(name).fileName());
    });
    // PNG is lossless, so each saved file must equal the sphere enlarged by its zoom exactly.
    for (const auto &[action, zoom] : {std::pair{s.saveSphere, 1}, {s.saveSphere2, 2}, {s.saveSphere4, 4}}) {
        action->trigger();
        settle();
        QImage saved;
        ASSERT_TRUE(saved.load(dir.filePath(proposed.back()), "PNG"));
        EXPECT_EQ(saved.convertToFormat(QImage::Format_RGB32), figures::Enlarged(s.Sphere->image(), zoom)) << zoom;
    }
    // Ctrl+S saves the figure of the window it is pressed in.
    QStringList captions;
    // The return value is dropped on purpose: it is the recording handler above, while previous
    // still holds the one to restore.
    fileDialogs::replace([&](QWidget *, const QString &caption, const QString &, const QString &) {
        captions << caption;
        return QString();
    });
    // Both windows answer the same key, so each is made active before its press, and the order of
    // the captions shows which figure each press was for.
    QApplication::setActiveWindow(f.form.get());
    QTest::keyClick(f.specularShare, Qt::Key_S, Qt::ControlModifier);
    settle();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QTest::keyClick(s.Sphere, Qt::Key_S, Qt::ControlModifier);
    settle();
    EXPECT_EQ(captions, (QStringList{u"Сохранить карту"_qs, u"Сохранить сферу"_qs}));
    fileDialogs::replace(previous);
    // The proposed name carries the model and the source angles; a zoom suffix is added for 2 and
    // 4 but not for the plain size.
    EXPECT_EQ(proposed, (QStringList{u"velinora-sphere-rocky-30-20.png"_qs, u"velinora-sphere-rocky-30-20-x2.png"_qs,
                                     u"velinora-sphere-rocky-30-20-x4.png"_qs}));
    EXPECT_TRUE(f.recorder.messages().empty());
}

TEST(SphereWindow, PopUpsDialogsAndOtherWindowsHideTheLinkedCrosses)
{
    ShownForm f;
    SphereWindow &w = f.sphere();
    const SphereParts s(*f.form);
    renderWithSource(f, ModelMatte, "30", "20", 50);
    f.openSphere();
    const auto rightPress = [](QWidget *surface, QPoint at) {
        // The press goes to the native window, with the point converted to its coordinates, so it
        // takes the path of a real click instead of being handed to the widget directly.
        QTest::mousePress(surface->window()->windowHandle(), Qt::RightButton, {}, surface->mapTo(surface->window(), at));
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        // An ASSERT would need a plain return, which a lambda with a result cannot have. The
        // failure is noted here and each caller stops on a null menu itself.
        EXPECT_NE(menu, nullptr);
        return menu;
    };

    // The map's menu: its "Показать сферу" shows the sphere with no cross
    // for a pointer that has gone to the menu.
    QTest::mouseMove(f.map->client(), QPoint(120, 90));
    ASSERT_TRUE(anyVisible(s.sphereCross));
    QMenu *menu = rightPress(f.map->client(), QPoint(120, 90));
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(anyVisible(s.sphereCross));
    // Ends the press made by rightPress, so that the button does not count as held in the steps
    // that follow.
    QTest::mouseRelease(f->windowHandle(), Qt::RightButton, {}, f.map->client()->mapTo(f.form.get(), QPoint(120, 90)));
    // Triggered while the menu is still open, as a real choice would be; the cross must stay
    // hidden both through this and after the menu has closed.
    f->figureMenus()->actions().entryOf("sphere")->trigger();
    settle();
    menu->close();
    EXPECT_FALSE(anyVisible(s.sphereCross));

    // The sphere's menu, and its save dialog.
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QTest::mouseMove(s.Sphere->client(), QPoint(200, 60));
    ASSERT_TRUE(anyVisible(s.mapCross));
    menu = rightPress(s.Sphere->client(), QPoint(200, 60));
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(anyVisible(s.mapCross));
    QTest::mouseRelease(w.windowHandle(), Qt::RightButton, {}, s.Sphere->client()->mapTo(&w, QPoint(200, 60)));
    menu->close();
    // The cross comes back with a pointer move, so a new point is used to have it visible again
    // before the dialog is tried.
    QTest::mouseMove(s.Sphere->client(), QPoint(205, 64));
    ASSERT_TRUE(anyVisible(s.mapCross));
    // Starts as true so that the check below also fails if the dialog is never asked for.
    bool crossWhileAsked = true;
    const auto previous = fileDialogs::replace([&](QWidget *, const QString &, const QString &, const QString &) {
        crossWhileAsked = anyVisible(s.mapCross) || anyVisible(s.sphereCross);
        return QString();
    });
    QTest::keyClick(s.Sphere, Qt::Key_S, Qt::ControlModifier);
    settle();
    fileDialogs::replace(previous);
    EXPECT_FALSE(crossWhileAsked);

    // Another window taking the focus.
    f->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.form.get()));
    QTest::mouseMove(f.map->client(), QPoint(124, 94));
    ASSERT_TRUE(anyVisible(s.sphereCross));
    // A separate top-level window takes the activation while the pointer stays over the map, so
    // the cross has to go because of the focus alone, with no Leave event sent.
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_FALSE(anyVisible(s.sphereCross));
    EXPECT_TRUE(f.recorder.messages().empty());
}

} // namespace
