// SPDX-License-Identifier: GPL-3.0-or-later
// The window of shape from one image: opened by F8 for the surface on show,
// its figures against the core's run on the same image, Start, Stop and
// Step, the isophote of a probed pixel over the map, the heights window for
// its result, and its pictures' menus.
#include "support.h"

#include "filetargets.h"

#include "app/heightswindow.h"
#include "app/mapdrawing.h"
#include "app/pipeline.h"
#include "app/probepanel.h"
#include "app/sfswindow.h"
#include "app/surfacewindow.h"
#include "figures/mapfigure.h"
#include "heights/relief.h"
#include "probe/probe.h"
#include "runtime/language.h"
#include "reflectance/mappoint.h"
#include "sfs/sfs.h"
#include "stereo/stereo.h"
#include "surface/surface.h"
#include "ui/controls.h"
#include "ui/markedpicture.h"
#include "ui/zoomedpicture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace reflectance;

namespace {

// The fixture on which the tests of this window stand: it shows the loaded main form, opens the
// surface window and then the window under test by F8, and reaches that window's controls by
// object name. The tests then compare what these controls show with the core's own solver run on
// the same problem.
struct SfsForm : LoadedForm {
    // The form must be the active window before a test sends keys: Qt matches a window's shortcuts
    // only while that window is active, so F8 would otherwise go nowhere.
    SfsForm()
    {
        form->show();
        QApplication::setActiveWindow(form.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    // The surface window on show with this shape and side, the map under
    // the source (a ; b), and the window opened by F8.
    void openWith(surface::Shape shape, int side, const char *a, const char *b)
    {
        // The map is drawn first because its lighting decides the image: light() reads it from the
        // figure on show, and the tests build the core's problem from the same value.
        renderWithSource(*this, ModelMatte, a, b, 50);
        SurfaceWindow &surface = *form->surfaceWindow();
        surface.open();
        settle();
        // The combo box emits activated only for a user's choice, not for setCurrentIndex, so the
        // signal is sent by hand. The number sent is the enum's value, so the list must keep the
        // order of surface::Shape.
        emit surface.findChild<QComboBox *>(QStringLiteral("SurfaceList"))->activated(int(shape));
        settle();
        surface.findChild<QSpinBox *>(QStringLiteral("Side"))->setValue(side);
        settle();
        // Opening the surface window may have taken the activation away; the main form gets it
        // back, since F8 is pressed there.
        QApplication::setActiveWindow(form.get());
        QTest::keyClick(form.get(), Qt::Key_F8);
        settle();
        // ASSERT_TRUE returns from openWith alone, not from the test that called it; a failure
        // here is recorded and the calling test goes on to its next line.
        ASSERT_TRUE(window().isVisible());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window()));
    }
    // The window belongs to the form, so the reference holds only as long as this fixture does.
    SfsWindow &window() { return *form->sfsWindow(); }
    // Finds a control by both its class and its object name, at any depth under the window. A
    // renamed control, or one turned into an unrelated class, ends up in the qFatal below.
    template <typename T> T *part(const char *name)
    {
        T *found = window().findChild<T *>(QString::fromLatin1(name));
        // qFatal ends the whole test program with the missing name. That is why callers can use
        // the pointer without checking it for null.
        if (!found)
            qFatal("no %s", name);
        return found;
    }
    // The index is the enum's value, so the list of methods must stand in the order of
    // sfs::Method. Setting another index changes the boxes for the known heights too, so choose a
    // method before touching them.
    void choose(sfs::Method method)
    {
        part<QComboBox>("Method")->setCurrentIndex(int(method));
        settle();
    }
    // Read from the figure the map shows now, not from a stored copy: after another render the
    // same call gives another light.
    Lighting light() { return form->mapDrawing()->shown()->figure.inputs.lighting(); }
};

// The core's problem for the built-in surface under the map's light.
sfs::Problem coreProblem(SfsForm &f, surface::Shape shape, int side, sfs::Knowns knowns)
{
    // The tests compare the solver's numbers with the window's for exact equality, so shape, side,
    // light and knowns must all be those the window uses. In particular, knowns has to name the
    // boxes that are checked at that moment.
    sfs::Problem problem = sfs::ProblemOf(surface::BuiltInField(shape, side, 1), f.light());
    sfs::AddKnownHeights(problem, knowns);
    return problem;
}

// Moves the pointer to the middle of image pixel (c, r), going through the enlargement. With side
// 64 and a picture 256 wide the zoom is 4, so column 20 lies at int(20.5 * 4) = 82 from the
// picture's left edge. The event goes to the top-level window, and Qt itself finds the view under
// the pointer.
void pointAt(SfsWindow &w, ZoomedPicture *view, int c, int r, int side)
{
    const QRect area = view->imageArea();
    const double zoom = double(area.width()) / side;
    QTest::mouseMove(w.windowHandle(),
                     view->mapTo(&w, area.topLeft() + QPoint(int((c + 0.5) * zoom), int((r + 0.5) * zoom))));
}

} // namespace

// Runs the solver twice, once through the window's Start and once directly, and asks for equal
// results without a tolerance. Both runs must therefore begin from the same problem and go to
// their end.
TEST(SfsWindow, OpensByF8AndFastMarchingShowsTheCoresFigures)
{
    SfsForm f;
    f.openWith(surface::Shape::Vase, 128, "0", "0");
    SfsWindow &w = f.window();
    EXPECT_EQ(w.windowTitle(), u"Форма по одному изображению — Велинора"_qs);
    EXPECT_EQ(w.windowType(), Qt::Tool);
    f.choose(sfs::Method::FastMarching);
    // Fast marching takes the singular points, the border and the minimum; it needs heights, checked.
    EXPECT_TRUE(f.part<QCheckBox>("KnownSingular")->isChecked());
    EXPECT_FALSE(f.part<QCheckBox>("KnownRim")->isEnabled());
    EXPECT_TRUE(f.part<QCheckBox>("KnownBorder")->isChecked());
    EXPECT_FALSE(f.part<QCheckBox>("KnownMinimum")->isChecked());
    f.part<QPushButton>("Start")->click();
    settle();
    ASSERT_TRUE(w.shown());
    EXPECT_FALSE(w.running());

    // These two flags repeat the two boxes found checked above; another set would give the core
    // other fixed heights and so other figures.
    const sfs::Problem problem = coreProblem(f, surface::Shape::Vase, 128, sfs::KnownSingular | sfs::KnownBorder);
    auto solver = sfs::Solve(sfs::Method::FastMarching, problem);
    // The report is taken before the loop, so it holds the solver's state even if the solver had
    // nothing left to do and the loop's body did not run.
    sfs::Report report = solver->report();
    while (!solver->finished())
        report = solver->step(100);
    // The whole caption is compared with the core's line, so the window has to show that text as
    // it is, without formatting the numbers itself.
    EXPECT_EQ(f.part<Label>("Figures")->caption(), sfs::ReportLine(sfs::Method::FastMarching, report));
    EXPECT_EQ(w.shown()->z, solver->heights());
    ASSERT_TRUE(report.rmsShare);
    // A bound on the quality of the result itself: the checks above would also hold if the window
    // and the core were wrong in the same way.
    EXPECT_LT(*report.rmsShare, 0.06);
    // The input is the surface's image under the map's source, the relief that of the heights.
    const QImage input = f.part<ZoomedPicture>("Input")->image();
    // Brightness is clamped to 0..1, scaled to 255 and rounded to the nearest grey: 0.5 becomes
    // 127.5 and is stored as 128. Plain truncation would give 127 and fail here.
    EXPECT_EQ(qGray(input.pixel(64, 64)), int(std::lround(std::clamp(problem.image[problem.at(64, 64)], 0.0, 1.0) * 255)));
    // The expected relief is shaded from the solver's heights, not the true ones, under the map's
    // light and with the surface's base colour. Any difference in grid, pitch, domain or light
    // would show in the comparison of pictures.
    const recovery::HeightMap heights{problem.columns, problem.rows, problem.pitch, solver->heights(), problem.inside};
    EXPECT_EQ(f.part<ZoomedPicture>("Relief")->image(),
              recovery::ShadedRelief(heights, f.light(), qRgb(200, 210, 225)));
    // The plot starts at iteration 0 and ends at the report.
    ASSERT_GE(w.history().size(), 2u);
    EXPECT_EQ(w.history().front().iteration, 0);
    // The last point of the plot must be that of the final report, however many points the window
    // took on the way.
    EXPECT_EQ(w.history().back().iteration, report.iterations);
    EXPECT_EQ(w.history().back().residual, report.residual);
    EXPECT_TRUE(f.recorder.messages().empty());
}

// The reference solver is kept between the clicks and stepped along with the window: three steps
// of 7 must give 7, 14 and 21 iterations. If Step began the run again each time, the count would
// stay at 7.
TEST(SfsWindow, StepAdvancesByTheIterationsAStep)
{
    SfsForm f;
    f.openWith(surface::Shape::Vase, 64, "0", "0");
    SfsWindow &w = f.window();
    f.choose(sfs::Method::LaxFriedrichs);
    f.part<QSpinBox>("StepSize")->setValue(7);
    // One solver serves for all three rounds, because step(7) goes on from the state the last call
    // left.
    const sfs::Problem problem = coreProblem(f, surface::Shape::Vase, 64, sfs::KnownSingular | sfs::KnownBorder);
    auto solver = sfs::Solve(sfs::Method::LaxFriedrichs, problem);
    for (int k = 1; k <= 3; ++k) {
        f.part<QPushButton>("Step")->click();
        settle();
        ASSERT_TRUE(w.shown());
        EXPECT_EQ(w.shown()->report.iterations, 7 * k);
        const sfs::Report report = solver->step(7);
        EXPECT_EQ(f.part<Label>("Figures")->caption(), sfs::ReportLine(sfs::Method::LaxFriedrichs, report));
        // A step ends by itself: once its result has arrived the window must not count as running.
        EXPECT_FALSE(w.running());
    }
    EXPECT_TRUE(f.recorder.messages().empty());
}

TEST(SfsWindow, StopEndsALaxFriedrichsRunAtOnce)
{
    SfsForm f;
    // The hills under an oblique source take Lax-Friedrichs about 1500 iterations.
    f.openWith(surface::Shape::Hills, 256, "30", "20");
    SfsWindow &w = f.window();
    f.choose(sfs::Method::LaxFriedrichs);
    // The known heights are changed from the singular points to the minimum before Start, so the
    // whole run uses one problem.
    f.part<QCheckBox>("KnownSingular")->setChecked(false);
    f.part<QCheckBox>("KnownMinimum")->setChecked(true);
    // Small portions make the window report often. With 5 iterations a step, the wait below can
    // end after the second report, while most of the run is still ahead.
    f.part<QSpinBox>("StepSize")->setValue(5);
    f.part<QPushButton>("Start")->click();
    QTRY_VERIFY_WITH_TIMEOUT(w.shown() && w.shown()->report.iterations >= 10, 60000);
    // The run must still be going at this point, otherwise Stop would have nothing to interrupt
    // and the time measured below would say nothing.
    ASSERT_TRUE(w.running());
    EXPECT_TRUE(f.part<QPushButton>("Stop")->isEnabled());
    EXPECT_FALSE(f.part<QPushButton>("Step")->isEnabled());
    QElapsedTimer clock;
    clock.start();
    f.part<QPushButton>("Stop")->click();
    // running() turns false within the click itself, before the worker has finished its iteration.
    // The worker's end is awaited separately by the busy count below.
    EXPECT_FALSE(w.running());
    // Events are processed while waiting, so that whatever the worker posts to this thread can be
    // handled. The limit of ten seconds turns a worker that does not end into a failed expectation
    // below instead of a hang.
    while (Pipeline::busyCount() > 0 && clock.elapsed() < 10000)
        QCoreApplication::processEvents();
    // Generous: a run to its end takes seconds; the stop comes after the
    // iteration under way (about 3 ms at this size).
    EXPECT_LT(clock.elapsed(), 1000);
    // Puts the measured time into the test's report, so that a slow drift can be seen before it
    // reaches the limit.
    RecordProperty("stop_ms", int(clock.elapsed()));
    settle();
    const int stoppedAt = w.shown()->report.iterations;
    EXPECT_FALSE(w.shown()->report.finished);
    // Leaves time for a late result to arrive. The count must stay where it was, which shows that
    // no further portion was started or delivered after Stop.
    QTest::qWait(200);
    EXPECT_EQ(w.shown()->report.iterations, stoppedAt);
    EXPECT_TRUE(f.part<QPushButton>("Start")->isEnabled());
    // Start goes on from there.
    f.part<QSpinBox>("StepSize")->setValue(3);
    // The portion was changed from 5 to 3 while the run was stopped, so the sum also shows that a
    // new step size neither restarts the run nor waits for a new one.
    f.part<QPushButton>("Step")->click();
    settle();
    EXPECT_EQ(w.shown()->report.iterations, stoppedAt + 3);
}

// The source (30 ; 20) is oblique, which fast marching refuses. The sentence expected in the
// status line is taken from the core's exception, so the test holds in whatever wording and
// language the core gives it.
TEST(SfsWindow, AMethodThatCannotTakeTheSourceSaysWhy)
{
    SfsForm f;
    f.openWith(surface::Shape::Vase, 64, "30", "20");
    SfsWindow &w = f.window();
    f.choose(sfs::Method::FastMarching);
    f.part<QPushButton>("Start")->click();
    settle();
    QString expected;
    try {
        // The refusal comes from Solve itself, before any step, so the solver it would return is
        // not needed.
        sfs::Solve(sfs::Method::FastMarching, coreProblem(f, surface::Shape::Vase, 64, sfs::KnownSingular | sfs::KnownBorder));
    } catch (const sfs::Refusal &refusal) {
        expected = refusal.message();
    }
    // If Solve did not throw, expected would stay empty and might match an empty status line; the
    // test stops here instead.
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(f.part<Label>("status")->caption(), expected);
    // A refused start leaves nothing behind: no result, no run under way, and the Heights button
    // off because there are no slopes to pass on.
    EXPECT_FALSE(w.shown());
    EXPECT_FALSE(w.running());
    EXPECT_FALSE(f.part<QPushButton>("Heights")->isEnabled());
}

// The overlay on the map is read back pixel by pixel and each kind of mark is checked against its
// own source: the isophote against the brightness, the ring against the method's p and q, the
// cross against the true ones.
TEST(SfsWindow, ThePixelUnderThePointerDrawsItsIsophoteTheMethodsMarkAndTheTrueCross)
{
    SfsForm f;
    f.openWith(surface::Shape::Vase, 64, "0", "0");
    SfsWindow &w = f.window();
    f.choose(sfs::Method::FastMarching);
    f.part<QPushButton>("Start")->click();
    settle();
    ASSERT_TRUE(w.shown());
    // Kept to show at the end that the probe draws in an overlay of its own and leaves the stored
    // map as it was.
    const QImage storedMap = f.map->image();
    // A pixel of the vase's side, well inside, sloping.
    const sfs::Problem &pb = *w.problem();
    // Starts at 2 so that c - 2 in the search below is a valid column from the first round.
    int c = 2;
    const int r = 32;
    // Walks along the middle row to the first pixel that is inside the shape, has the pixel two to
    // its left inside as well, and has a true slope p below 1 in size. The test for c < 64 comes
    // first, as the others index the arrays with c.
    while (c < 64 && !(pb.inside[pb.at(c, r)] && pb.inside[pb.at(c - 2, r)] && std::fabs(pb.truth->p[pb.at(c, r)]) < 1))
        ++c;
    ASSERT_LT(c, 64);
    const std::size_t i = pb.at(c, r);
    pointAt(w, f.part<ZoomedPicture>("Relief"), c, r, 64);
    const QImage overlay = f.map->overlayImage();
    ASSERT_FALSE(overlay.isNull());
    // Under the source above, the matte brightness of (p, q) is 1 / sqrt(1 + p² + q²):
    // the isophote's pixels have the pixel's brightness, within the map's step.
    const double level = pb.image[i];
    // The scale is the number of map pixels to one unit of p or q, with (0, 0) at the centre of
    // the map; the position of the ring below is worked out from it.
    const float scale = f->state().mapScale;
    int onCurve = 0;
    for (int y = 0; y < overlay.height(); ++y) {
        for (int x = 0; x < overlay.width(); ++x) {
            // Only pixels of exactly the first isophote colour count. Blended edges and the other
            // marks have other colours and are passed over.
            if (overlay.pixel(x, y) != recovery::IsophoteColours[0].argb())
                continue;
            const MapPosition at = PositionAt(x, y, float(overlay.width()), float(overlay.height()), scale);
            // The gradient of the map pixel is turned back into brightness: p = 0.75 and q = 0
            // give 1 / sqrt(1.5625) = 0.8. The tolerance of 0.03 is there because a curve drawn on
            // whole pixels lies a little off the exact level.
            const double phi = 1 / std::sqrt(1 + double(at.pointP) * at.pointP + double(at.pointQ) * at.pointQ);
            EXPECT_NEAR(phi, level, 0.03) << x << ", " << y;
            ++onCurve;
        }
    }
    // Without a curve the loop would check nothing and pass, so a fair number of its pixels must
    // have been found.
    EXPECT_GT(onCurve, 20);
    // The method's orientation is the ring.
    const double p = w.shown()->p[i], q = w.shown()->q[i];
    // Adding 0.5 before floor rounds to the nearest pixel on both sides of the centre. With a
    // scale of 100 and an overlay 400 wide, p = -0.5 gives floor(-50 + 200 + 0.5) = 150.
    const int x = int(std::floor(p * scale + overlay.width() / 2.0 + 0.5));
    const int y = int(std::floor(q * scale + overlay.height() / 2.0 + 0.5));
    // Two pixels stand for the ring: a black one 4 above its centre and a white one 5 below, the
    // dark circle and its light edge.
    EXPECT_EQ(overlay.pixel(x, y - 4), QColor(Qt::black).rgba());
    EXPECT_EQ(overlay.pixel(x, y + 5), QColor(Qt::white).rgba());
    // The true orientation is the cross.
    const auto cross = SphereParts(*f).mapCross;
    // The cell is empty when the orientation has no pixel on the map, so it is checked before use.
    // The cross's first stroke begins two pixels to the left of the cell.
    const auto cell = probe::MapPixelOf(f->probePanel()->inputs(), pb.truth->p[i], pb.truth->q[i]);
    ASSERT_TRUE(cell);
    EXPECT_TRUE(cross[0]->isVisible());
    EXPECT_EQ(cross[0]->x1(), float(cell->x() - 2));
    EXPECT_FALSE(f.part<Label>("readOut")->caption().isEmpty());
    EXPECT_EQ(f.map->image(), storedMap);
    // sendEvent delivers the event before it returns, so the overlay and the cross can be checked
    // at once, without settle().
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(f.part<ZoomedPicture>("Relief"), &leave);
    EXPECT_TRUE(f.map->overlayImage().isNull());
    EXPECT_FALSE(cross[0]->isVisible());
}

TEST(SfsWindow, HeightsOpensTheHeightsWindowForTheResult)
{
    SfsForm f;
    f.openWith(surface::Shape::Vase, 64, "0", "0");
    SfsWindow &w = f.window();
    f.choose(sfs::Method::FastMarching);
    // The button must be off before the first run: until then there are no slopes to integrate.
    EXPECT_FALSE(f.part<QPushButton>("Heights")->isEnabled());
    f.part<QPushButton>("Start")->click();
    settle();
    ASSERT_TRUE(f.part<QPushButton>("Heights")->isEnabled());
    f.part<QPushButton>("Heights")->click();
    settle();
    EXPECT_TRUE(f->heightsWindow()->isVisible());
    // The heights window says the method's slopes are what it integrates.
    const recovery::GradientField slopes = w.gradients();
    ASSERT_EQ(slopes.size(), std::size_t(64 * 64));
    const std::size_t i = w.problem()->at(20, 32);
    EXPECT_EQ(slopes.dzdx[i], -w.shown()->p[i]);
    EXPECT_EQ(slopes.dzdy[i], -w.shown()->q[i]);
    EXPECT_TRUE(f.recorder.messages().empty());
}

TEST(SfsWindow, EachPicturesMenuSavesWhatItShows)
{
    SfsForm f;
    f.openWith(surface::Shape::Vase, 64, "0", "0");
    SfsWindow &w = f.window();
    f.choose(sfs::Method::FastMarching);
    f.part<QPushButton>("Start")->click();
    settle();
    ASSERT_TRUE(w.shown());
    QTemporaryDir dir;
    // A single step(1) is taken here, as the comparison counts on fast marching reaching its end
    // in one call. The CSV then holds the same finished heights as the window's run.
    auto solver = sfs::Solve(sfs::Method::FastMarching, coreProblem(f, surface::Shape::Vase, 64, sfs::KnownSingular | sfs::KnownBorder));
    solver->step(1);
    const QByteArray csv = sfs::ValuesCsv(*solver);
    ASSERT_TRUE(csv.startsWith("x,y,z,z_true,p,q,error_deg\n"));
    for (const char *name : {"Input", "Relief", "Error"}) {
        SCOPED_TRACE(name);
        auto *view = f.part<ZoomedPicture>(name);
        ASSERT_FALSE(view->image().isNull());
        // Each entry name stands with its enlargement, which the saved picture is checked against
        // below.
        for (const auto &[entry, zoom] : {std::pair{"png1", 1}, {"png2", 2}, {"png4", 4}}) {
            // saveFrom gives back the name of the file within dir, not its path, which is why it
            // goes through dir.filePath before loading.
            const QString saved = saveFrom(view, entry, dir);
            EXPECT_TRUE(saved.startsWith(u"velinora-vase-matte-0-0-sfs-"_qs)) << str(saved);
            QImage image;
            ASSERT_TRUE(image.load(dir.filePath(saved), "PNG"));
            // Both pictures are brought to one format first: a PNG may load in another format than
            // the view's image, and QImage treats pictures of different formats as unequal.
            EXPECT_EQ(image.convertToFormat(QImage::Format_RGB32),
                      figures::Enlarged(view->image().convertToFormat(QImage::Format_RGB32), zoom));
        }
        // The three pictures belong to one result, so each menu must save the same table,
        // whichever picture it was opened on.
        EXPECT_EQ(contentOfFile(dir.filePath(saveFrom(view, "values", dir))), csv);
    }
    auto *plot = w.findChild<QWidget *>(QStringLiteral("Plot"));
    ASSERT_NE(plot, nullptr);
    const QString png = saveFrom(plot, "png2", dir);
    QImage image;
    ASSERT_TRUE(image.load(dir.filePath(png), "PNG"));
    // The plot is a drawing and not an enlarged image, so only its size is checked: twice the
    // widget's width and height.
    EXPECT_EQ(image.size(), plot->size() * 2);
    const QByteArray series = contentOfFile(dir.filePath(saveFrom(plot, "values", dir)));
    // The first data row is iteration 0, the state before the run, just as in the window's
    // history.
    EXPECT_TRUE(series.startsWith("iteration,rms_share,residual\n0,"));
    EXPECT_TRUE(f.recorder.messages().empty());
}

// Goes without openWith, so that F8 plays no part and the surface window keeps the shape and size
// it opened with. The expected sizes are therefore read from its field instead of being written as
// numbers.
TEST(SfsWindow, OpensFromTheSurfaceWindowsMenu)
{
    SfsForm f;
    renderWithSource(f, ModelMatte, "0", "0", 50);
    SurfaceWindow &surface = *f->surfaceWindow();
    surface.open();
    settle();
    QAction *entry = surface.findChild<QMenu *>(QStringLiteral("menu"))->findChild<QAction *>(QStringLiteral("singleImage"));
    ASSERT_NE(entry, nullptr);
    // trigger() does nothing on a disabled action, so the entry's state is checked first; a
    // failure then names the real cause.
    ASSERT_TRUE(entry->isEnabled());
    entry->trigger();
    settle();
    EXPECT_TRUE(f.window().isVisible());
    ASSERT_NE(f.window().problem(), nullptr);
    EXPECT_EQ(f.window().problem()->columns, surface.field().columns);
    EXPECT_EQ(f.part<ZoomedPicture>("Input")->image().size(), QSize(surface.field().columns, surface.field().rows));
}

TEST(SfsWindow, ChoosingALanguageRetranslatesItAtOnceKeepingTheRun)
{
    SfsForm f;
    f.openWith(surface::Shape::Vase, 64, "0", "0");
    SfsWindow &w = f.window();
    f.choose(sfs::Method::FastMarching);
    f.part<QPushButton>("Start")->click();
    settle();
    // Taken before the switch; the caption must come through unchanged, which shows that the new
    // language did not clear or repeat the run.
    const QString figures = f.part<Label>("Figures")->caption();
    {
        // The block limits the life of this object. After the closing brace the Russian title is
        // expected again, so the checks in English must stay inside.
        Translation english(Language::Russian);
        english.switchTo(Language::English);
        QCoreApplication::processEvents();
        EXPECT_EQ(w.windowTitle(), u"Shape from one image — Velinora"_qs);
        EXPECT_EQ(f.part<QPushButton>("Start")->text(), u"Start"_qs);
        EXPECT_EQ(f.part<QCheckBox>("KnownRim")->text(), u"Occluding boundary"_qs);
        // The item's expected text is looked up by its Russian source string in the language now
        // in force, so the test does not hold a second copy of the translation.
        EXPECT_EQ(f.part<QComboBox>("Method")->itemText(int(sfs::Method::FastMarching)),
                  QCoreApplication::translate("ShapeFromShading", "Быстрый марш (Киммел–Сетиан)"));
        EXPECT_EQ(f.part<Label>("Figures")->caption(), figures);
        ASSERT_TRUE(w.shown());
    }
    // The change back is handled through the event loop as well, so the title is read only after
    // the events have been processed.
    QCoreApplication::processEvents();
    EXPECT_EQ(w.windowTitle(), u"Форма по одному изображению — Велинора"_qs);
}

namespace {

// A greyscale PNG of 16 bits with these grey levels, row by row.
bool saveGrey16(const QString &path, int width, int height, const std::vector<uint16_t> &levels)
{
    // This format keeps one 16-bit level to a pixel, so the levels written here come back from the
    // PNG without loss and can be compared exactly.
    QImage image(width, height, QImage::Format_Grayscale16);
    for (int r = 0; r < height; ++r) {
        // Each row is asked for by itself because QImage pads its rows to 4 bytes: with an odd
        // width, a running pointer through the whole image would slip by one level a row.
        auto *line = reinterpret_cast<uint16_t *>(image.scanLine(r));
        for (int c = 0; c < width; ++c)
            line[c] = levels[std::size_t(r) * std::size_t(width) + std::size_t(c)];
    }
    return image.save(path, "PNG");
}

// The vase at 64 under the matte source (x, y, z) = (1, 2, 4) of the
// camera's frame, that is the map's gradient (1/4, -2/4), stored in 16 bits,
// and its mask.
struct FileScene {
    static constexpr int Side = 64;
    // Must be declared before the two paths: members are initialised in the order of declaration,
    // and the paths are built from dir. The files vanish with the scene, so it must outlive their
    // reading.
    QTemporaryDir dir;
    std::vector<uint16_t> levels, mask;
    QString image = dir.filePath(u"vase.png"_qs), maskPath = dir.filePath(u"vase-mask.png"_qs);

    FileScene()
    {
        const surface::HeightField field = surface::BuiltInField(surface::Shape::Vase, Side, 1);
        const Lighting light = Lighting::of(ModelMatte, 0.25, -0.5, 0.5f, 16);
        for (std::size_t i = 0; i < field.size(); ++i) {
            // Pixels outside the vase are stored black. They carry no brightness of the surface,
            // and the mask takes them out of the problem.
            const double phi = field.inside[i] ? surface::BrightnessOf(light, field.p[i], field.q[i]).phi : 0.0;
            // The full 16-bit range stands for 0..1: a brightness of 0.8 is stored as 52428. The
            // level is kept too, so that a test can expect exactly level / 65535.0 in the window's
            // problem.
            levels.push_back(uint16_t(std::lround(std::clamp(phi, 0.0, 1.0) * 65535)));
            mask.push_back(field.inside[i] ? 65535 : 0);
        }
        EXPECT_TRUE(saveGrey16(image, Side, Side, levels));
        EXPECT_TRUE(saveGrey16(maskPath, Side, Side, mask));
    }
};

// The open dialogs answer these paths in turn, then cancel.
struct OpenAnswers {
    QStringList paths;
    fileDialogs::OpenAsker previous;
    explicit OpenAnswers(QStringList answers) : paths(std::move(answers))
    {
        // The lambda holds this object's address, so the object has to stay where it is until its
        // destructor puts the earlier asker back. An empty string stands for a cancelled dialog.
        previous = fileDialogs::replaceOpen([this](QWidget *, const QString &, const QString &, const QString &) {
            return paths.isEmpty() ? QString() : paths.takeFirst();
        });
    }
    ~OpenAnswers() { fileDialogs::replaceOpen(previous); }
};

// setText does not emit editingFinished, which in use comes from Enter or from leaving the field.
// It is sent by hand so that the window takes the text over.
void typeVector(SfsForm &f, const QString &text)
{
    auto *field = f.part<QLineEdit>("SourceVector");
    field->setText(text);
    emit field->editingFinished();
    settle();
}

void openFile(SfsForm &f, const QString &image, const QString &mask)
{
    // The window asks for the image first and the mask second, so the order here matters. The
    // answers last until the end of this function, and settle() lets the reading finish while they
    // are still in place.
    OpenAnswers answers({image, mask});
    f.part<QPushButton>("OpenFile")->click();
    settle();
}

QPoint centreOf(ZoomedPicture *view, QPoint pixel)
{
    // The picture's blocks: its area over the image's side.
    const QRect area = view->imageArea();
    // The same mapping as in pointAt, but in the view's own coordinates and with the side read
    // from the image, which therefore must not be empty. With 64 pixels shown 256 wide, pixel 10
    // has its centre at int(10.5 * 4) = 42.
    const double zoom = double(area.width()) / view->image().width();
    return area.topLeft() + QPoint(int((pixel.x() + 0.5) * zoom), int((pixel.y() + 0.5) * zoom));
}

} // namespace

TEST(SfsWindow, AFileImageWithATypedSourceGivesARunOnThatImageAndLightWithoutTruth)
{
    SfsForm f;
    f.openWith(surface::Shape::Vase, 64, "0", "0");
    SfsWindow &w = f.window();
    // The typed source will be oblique, which fast marching refuses, so this test needs a method
    // that takes it.
    f.choose(sfs::Method::LaxFriedrichs);
    FileScene scene;
    // The source is typed before there is a file. Typing alone must not change where the image
    // comes from; only a file that was read does.
    typeVector(f, u"1 : 2 : 4"_qs);
    EXPECT_FALSE(w.fromFile());
    openFile(f, scene.image, scene.maskPath);
    ASSERT_TRUE(w.fromFile()) << str(f.part<Label>("status")->caption());
    EXPECT_TRUE(f.part<QRadioButton>("FromFile")->isChecked());
    const sfs::Problem *problem = w.problem();
    ASSERT_NE(problem, nullptr);
    EXPECT_EQ(problem->columns, FileScene::Side);
    // The image's side counts as one unit of length, so the distance between pixels is 1/64 here.
    EXPECT_EQ(problem->pitch, 1.0 / FileScene::Side);
    EXPECT_FALSE(problem->truth);
    for (std::size_t i = 0; i < problem->size(); ++i) {
        // Exact equality is meant: the level divided by 65535.0 is the same double on both sides.
        // ASSERT stops at the first wrong pixel instead of printing thousands.
        ASSERT_EQ(problem->image[i], scene.levels[i] / 65535.0) << i;
        ASSERT_EQ(problem->inside[i], scene.mask[i] != 0) << i;
    }
    // x / z and -y / z: the map's gradient of the source.
    EXPECT_EQ(problem->light.sourceP, 0.25);
    EXPECT_EQ(problem->light.sourceQ, -0.5);
    EXPECT_EQ(problem->light.model, ModelMatte);
    // Without a truth the singular points stand at height 0, marked over the image.
    ASSERT_FALSE(w.singularPoints().empty());
    // Fast marching's border and lowest point need a truth: not offered for a file.
    EXPECT_FALSE(f.part<QCheckBox>("KnownBorder")->isEnabled());
    // With the border out of reach for a file, the singular points are the one kind of known
    // height left.
    EXPECT_EQ(problem->knowns, sfs::KnownSingular);
    ASSERT_EQ(problem->heights.size(), w.singularPoints().size());
    for (const QPoint &point : w.singularPoints()) {
        // Each mark is looked up by its column and row, so the order of the problem's list of
        // heights does not matter here.
        const auto known = std::find_if(problem->heights.begin(), problem->heights.end(), [&](const sfs::KnownHeight &k) {
            return k.column == point.x() && k.row == point.y();
        });
        ASSERT_NE(known, problem->heights.end());
        EXPECT_EQ(known->z, 0.0);
    }

    f.part<QSpinBox>("StepSize")->setValue(5);
    f.part<QPushButton>("Step")->click();
    settle();
    ASSERT_TRUE(w.shown());
    // The same run from the same numbers, put together here.
    sfs::Problem expected;
    expected.columns = expected.rows = FileScene::Side;
    expected.pitch = 1.0 / FileScene::Side;
    for (std::size_t i = 0; i < scene.levels.size(); ++i) {
        expected.image.push_back(scene.levels[i] / 65535.0);
        expected.inside.push_back(scene.mask[i] != 0);
    }
    // The typed vector gives only the direction of the source; the specular fraction and the
    // sharpness are still those of the form.
    expected.light = Lighting::of(ModelMatte, 0.25, -0.5, f.light().specularFraction, f.light().peakSharpness);
    expected.knowns = sfs::KnownSingular;
    // SingularPoints reads the image, the domain and the light, so these are filled in before. An
    // index runs row by row: 2080 is column 2080 % 64 = 32 and row 2080 / 64 = 32.
    for (const std::size_t i : sfs::SingularPoints(expected))
        expected.heights.push_back({int(i % 64), int(i / 64), 0.0});
    auto solver = sfs::Solve(sfs::Method::LaxFriedrichs, expected);
    const sfs::Report report = solver->step(5);
    // No truth means no error, so the optional value stays empty and the line below leaves it out.
    EXPECT_FALSE(report.rmsShare);
    const QString line = f.part<Label>("Figures")->caption();
    EXPECT_EQ(line, sfs::ReportLine(sfs::Method::LaxFriedrichs, report));
    EXPECT_FALSE(line.contains(u"rms"_qs));
    EXPECT_EQ(w.shown()->z, solver->heights());
    // The error is absent, never zeros: no picture, no height error in the plot.
    EXPECT_TRUE(f.part<ZoomedPicture>("Error")->image().isNull());
    EXPECT_FALSE(f.part<ZoomedPicture>("Error")->placeholder().isEmpty());
    for (const SfsWindow::Point &point : w.history())
        EXPECT_FALSE(point.rmsShare);
    // No true cross on the map for a file's pixel.
    const QPoint inside = w.singularPoints().front();
    pointAt(w, f.part<ZoomedPicture>("Relief"), inside.x(), inside.y(), 64);
    EXPECT_FALSE(f.map->overlayImage().isNull());
    EXPECT_FALSE(SphereParts(*f).mapCross[0]->isVisible());
    EXPECT_FALSE(f.part<Label>("readOut")->caption().contains(u"истина"_qs));

    // Heights… integrates the method's slopes of the file, with no true heights.
    std::optional<recovery::GradientField> integrated;
    // Stands in for the integration: it copies the slopes it is handed and then runs the usual
    // one, so the window behaves as in use. It writes to a local of this test by reference, which
    // must therefore live as long as the integrator can be called.
    f->heightsWindow()->setIntegrator([&](const recovery::GradientField &slopes, recovery::Integration,
                                          const rt::CancelToken &, const auto &usual) {
        integrated = slopes;
        return usual();
    });
    f.part<QPushButton>("Heights")->click();
    settle();
    EXPECT_TRUE(f->heightsWindow()->isVisible());
    ASSERT_TRUE(integrated);
    ASSERT_EQ(integrated->columns, FileScene::Side);
    const std::size_t probe = w.problem()->at(inside.x() + 3, inside.y() + 2);
    EXPECT_EQ(integrated->dzdx[probe], -w.shown()->p[probe]);
    ASSERT_NE(w.field(), nullptr);
    // The field keeps heights for the sake of its form, but for a file all of them are zero; they
    // are not a truth to measure against.
    EXPECT_TRUE(std::ranges::all_of(w.field()->z, [](double z) { return z == 0; }));

    // Back to the surface window's image, with its truth.
    f.part<QRadioButton>("FromSurface")->click();
    settle();
    EXPECT_FALSE(w.fromFile());
    ASSERT_NE(w.problem(), nullptr);
    EXPECT_TRUE(w.problem()->truth);
    EXPECT_EQ(w.problem()->light.sourceP, 0.0);
    EXPECT_TRUE(f.part<ZoomedPicture>("Error")->placeholder().isEmpty());
    // And to the file again, as it was read.
    f.part<QRadioButton>("FromFile")->click();
    settle();
    EXPECT_TRUE(w.fromFile());
    // No answers for the dialogs are in place any more, so the file's image and its typed source
    // have to come from what the window kept.
    EXPECT_EQ(w.problem()->light.sourceQ, -0.5);
    EXPECT_TRUE(f.recorder.messages().empty());
}

namespace {

struct BadInput {
    const char *what;
    // Does it to the window; gives the sentence the core says for it.
    std::function<QString(SfsForm &, const QTemporaryDir &, const FileScene &)> act;
};

// Gives the reader's own message for this file, or an empty string if it reads without error. The
// caller asserts that the sentence is not empty, so a case whose input turns out to be readable
// fails there.
QString sentenceOfReading(const QString &path)
{
    try {
        surface::ReadHeightFile(path);
    } catch (const surface::HeightFileError &error) {
        return error.message();
    }
    return {};
}

// Catches the core's Refusal alone; any other exception goes on to the test framework and is
// reported as a failure. An empty result again means that nothing was refused.
QString refusalOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const sfs::Refusal &refusal) {
        return refusal.message();
    }
    return {};
}

} // namespace

TEST(SfsWindow, BadInputSaysTheCommandLinesSentenceAndKeepsWhatIsShown)
{
    // Each case does two things in one call: it puts the bad input into the window and gives back
    // the sentence to expect, taken from the core or from the translations.
    const std::vector<BadInput> cases{
        {"unreadable image",
         [](SfsForm &f, const QTemporaryDir &dir, const FileScene &scene) {
             const QString path = dir.filePath(u"text.png"_qs);
             QFile file(path);
             EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write("not a picture\n") > 0);
             file.close();
             openFile(f, path, scene.maskPath);
             return sentenceOfReading(path);
         }},
        {"mask of another size",
         [](SfsForm &f, const QTemporaryDir &dir, const FileScene &scene) {
             const QString path = dir.filePath(u"small.png"_qs);
             EXPECT_TRUE(saveGrey16(path, 32, 32, std::vector<uint16_t>(32 * 32, 65535)));
             openFile(f, scene.image, path);
             surface::HeightImage image, mask;
             image.width = image.height = 64;
             mask.width = mask.height = 32;
             return refusalOf([&] { sfs::FileProblem(image, mask, Lighting{}); });
         }},
        {"all dark",
         [](SfsForm &f, const QTemporaryDir &dir, const FileScene &scene) {
             const QString path = dir.filePath(u"dark.png"_qs);
             EXPECT_TRUE(saveGrey16(path, 64, 64, std::vector<uint16_t>(64 * 64, 0)));
             openFile(f, path, scene.maskPath);
             return QCoreApplication::translate("ShapeFromShading", "Изображение тёмное целиком: яркость ничего не говорит о форме.");
         }},
        {"all saturated",
         [](SfsForm &f, const QTemporaryDir &dir, const FileScene &scene) {
             const QString path = dir.filePath(u"white.png"_qs);
             EXPECT_TRUE(saveGrey16(path, 64, 64, std::vector<uint16_t>(64 * 64, 65535)));
             openFile(f, path, scene.maskPath);
             return QCoreApplication::translate("ShapeFromShading", "Изображение насыщено целиком: яркость ничего не говорит о форме.");
         }},
        {"source below the horizon",
         [](SfsForm &f, const QTemporaryDir &, const FileScene &) {
             typeVector(f, u"1 : 0 : -1"_qs);
             return refusalOf([] { sfs::LightingOfVector(ModelMatte, 1, 0, -1, 0.5f, 16); });
         }},
        {"a source fast marching cannot take",
         [](SfsForm &f, const QTemporaryDir &, const FileScene &scene) {
             typeVector(f, u"1 : 2 : 4"_qs);
             openFile(f, scene.image, scene.maskPath);
             const QString caption = QCoreApplication::translate("ShapeFromShading", "Быстрый марш (Киммел–Сетиан)");
             return QCoreApplication::translate("ShapeFromShading", "Метод «%1» берёт только источник прямо над поверхностью (0 ; 0).").arg(caption);
         }},
    };
    for (const BadInput &c : cases) {
        SCOPED_TRACE(c.what);
        // Every case gets a form of its own, so that a status line or a file left by one cannot
        // help the next to pass.
        SfsForm f;
        f.openWith(surface::Shape::Vase, 64, "0", "0");
        SfsWindow &w = f.window();
        f.choose(sfs::Method::FastMarching);
        // A finished run comes first, so that there is something on show that the bad input could
        // spoil.
        f.part<QPushButton>("Start")->click();
        settle();
        ASSERT_TRUE(w.shown());
        const std::vector<double> heights = w.shown()->z;
        const QString figures = f.part<Label>("Figures")->caption();
        const QImage input = f.part<ZoomedPicture>("Input")->image();
        // The address is kept, not a copy: the window must go on with the very same problem, not
        // with an equal one built again.
        const sfs::Problem *before = w.problem();
        QTemporaryDir dir;
        FileScene scene;
        // Fast marching is still chosen here. That is what the last case relies on: its image,
        // mask and vector are good in themselves, and only this method refuses them.
        const QString sentence = c.act(f, dir, scene);
        ASSERT_FALSE(sentence.isEmpty());
        EXPECT_EQ(f.part<Label>("status")->caption(), sentence);
        EXPECT_FALSE(w.fromFile());
        EXPECT_TRUE(f.part<QRadioButton>("FromSurface")->isChecked());
        EXPECT_EQ(w.problem(), before);
        ASSERT_TRUE(w.shown());
        EXPECT_EQ(w.shown()->z, heights);
        EXPECT_EQ(f.part<Label>("Figures")->caption(), figures);
        EXPECT_EQ(f.part<ZoomedPicture>("Input")->image(), input);
        // The old result must stay usable as well as visible.
        EXPECT_TRUE(f.part<QPushButton>("Heights")->isEnabled());
        EXPECT_TRUE(f.recorder.messages().empty());
    }
}

TEST(SfsWindow, DraggingASingularPointsMarkMovesTheKnownPointToThePixelUnderThePointer)
{
    SfsForm f;
    f.openWith(surface::Shape::Hills, 64, "0", "0");
    SfsWindow &w = f.window();
    f.choose(sfs::Method::FastMarching);
    // With the border off, the singular points are the only known heights, so the problem's list
    // can be compared with the marks one to one further down.
    f.part<QCheckBox>("KnownBorder")->setChecked(false);
    settle();
    auto *input = f.part<MarkedPicture>("Input");
    // The picture enlarges the image in blocks: the mapping must go through them.
    ASSERT_GE(input->imageArea().width(), 2 * 64);
    const sfs::Problem &first = *w.problem();
    std::vector<QPoint> brightest;
    for (const std::size_t i : sfs::SingularPoints(first))
        brightest.emplace_back(int(i % 64), int(i / 64));
    ASSERT_FALSE(brightest.empty());
    // Before any drag the marks are the core's brightest points, in the same order; later checks
    // rely on the first and last places.
    ASSERT_EQ(w.singularPoints(), brightest);
    f.part<QPushButton>("Start")->click();
    settle();
    ASSERT_TRUE(w.shown());

    const QPoint from = brightest.front();
    // The target lies 5 columns and 3 rows on, or as far back if that comes too near the edge:
    // from (58, 20) the sum (63, 23) is past the limit, so the mark goes to (53, 17).
    QPoint to = from + QPoint(5, 3);
    if (to.x() >= 60 || to.y() >= 60)
        to = from - QPoint(5, 3);
    ASSERT_TRUE(first.inside[first.at(to.x(), to.y())]);
    // The drag goes by way of the halfway point, so the mark is seen to be held before the pointer
    // reaches its goal. dragged() has a value only while a mark is held.
    QTest::mousePress(input, Qt::LeftButton, Qt::NoModifier, centreOf(input, from));
    QTest::mouseMove(input, centreOf(input, (from + to) / 2));
    ASSERT_TRUE(input->dragged());
    QTest::mouseMove(input, centreOf(input, to));
    EXPECT_EQ(*input->dragged(), to);
    QTest::mouseRelease(input, Qt::LeftButton, Qt::NoModifier, centreOf(input, to));
    settle();
    std::vector<QPoint> moved = brightest;
    // Only the moved point changes, and it keeps its place in the list.
    moved.front() = to;
    EXPECT_EQ(w.singularPoints(), moved);
    // A new run from the moved point, at the true height of its new pixel.
    EXPECT_FALSE(w.shown());
    // Fetched again after the drop, because moving a mark gives the window a new problem.
    const sfs::Problem &pb = *w.problem();
    const surface::HeightField field = surface::BuiltInField(surface::Shape::Hills, 64, 1);
    ASSERT_EQ(pb.heights.size(), moved.size());
    for (std::size_t k = 0; k < moved.size(); ++k) {
        EXPECT_EQ(QPoint(pb.heights[k].column, pb.heights[k].row), moved[k]);
        EXPECT_EQ(pb.heights[k].z, field.z[std::size_t(moved[k].y()) * 64 + std::size_t(moved[k].x())]);
    }
    f.part<QPushButton>("Start")->click();
    settle();
    ASSERT_TRUE(w.shown());
    sfs::Problem expected = sfs::ProblemOf(field, f.light());
    std::vector<std::size_t> indices;
    for (const QPoint &point : moved)
        indices.push_back(expected.at(point.x(), point.y()));
    // The moved points are handed over by index, since looking for the brightest pixels again
    // would bring back the old ones.
    sfs::AddSingularHeights(expected, indices);
    auto solver = sfs::Solve(sfs::Method::FastMarching, expected);
    solver->step(1);
    EXPECT_EQ(w.shown()->z, solver->heights());

    // Escape during a drag puts the mark back; a drop off the domain is refused.
    QTest::mousePress(input, Qt::LeftButton, Qt::NoModifier, centreOf(input, to));
    QTest::mouseMove(input, centreOf(input, from));
    // After Escape the button is still down; the release that follows must not count as a drop.
    QTest::keyClick(input, Qt::Key_Escape);
    QTest::mouseRelease(input, Qt::LeftButton, Qt::NoModifier, centreOf(input, from));
    settle();
    EXPECT_EQ(w.singularPoints(), moved);
    EXPECT_TRUE(w.shown());

    // Ctrl with a click adds a point on a free pixel and takes one away on its mark.
    // A pixel clear of every mark's reach.
    QPoint added(-1, -1);
    // Takes the first pixel of the domain that is more than 3 columns or more than 3 rows from
    // each mark: beside a mark at (20, 20), pixel (23, 22) is too near and (24, 20) is free. A
    // nearer click could land on the mark and take it away instead.
    for (int r = 4; r < 60 && added.x() < 0; ++r) {
        for (int c = 4; c < 60 && added.x() < 0; ++c) {
            const bool clear = std::ranges::all_of(moved, [&](QPoint p) {
                return std::abs(p.x() - c) > 3 || std::abs(p.y() - r) > 3;
            });
            if (clear && pb.inside[pb.at(c, r)])
                added = QPoint(c, r);
        }
    }
    ASSERT_GE(added.x(), 0);
    QTest::mouseClick(input, Qt::LeftButton, Qt::ControlModifier, centreOf(input, added));
    settle();
    ASSERT_EQ(w.singularPoints().size(), moved.size() + 1);
    // A new point goes to the end of the list, so its height is the last one too.
    EXPECT_EQ(w.singularPoints().back(), added);
    EXPECT_EQ(w.problem()->heights.back().z, field.z[std::size_t(added.y()) * 64 + std::size_t(added.x())]);
    QTest::mouseClick(input, Qt::LeftButton, Qt::ControlModifier, centreOf(input, added));
    settle();
    EXPECT_EQ(w.singularPoints(), moved);

    // The keyboard: the arrows' probe starts at the middle; Insert adds a point there, Delete takes it away.
    input->setFocus();
    QTest::keyClick(input, Qt::Key_Right);
    ASSERT_TRUE(input->keyProbe());
    const QPoint probed = *input->keyProbe();
    // The middle may already carry a mark, so the test works out which of the two keys has
    // something to do. The second key then undoes the first, and the marks end as they began.
    const bool wasMarked = std::ranges::find(moved, probed) != moved.end();
    QTest::keyClick(input, wasMarked ? Qt::Key_Delete : Qt::Key_Insert);
    settle();
    EXPECT_EQ(std::ranges::find(w.singularPoints(), probed) != w.singularPoints().end(), !wasMarked);
    QTest::keyClick(input, wasMarked ? Qt::Key_Insert : Qt::Key_Delete);
    settle();
    EXPECT_EQ(std::ranges::find(w.singularPoints(), probed) != w.singularPoints().end(), wasMarked);

    // The menu puts back the brightest points.
    QAction *brightestEntry = input->findChild<QMenu *>(QStringLiteral("InputMenu"))->findChild<QAction *>(QStringLiteral("brightestPoints"));
    ASSERT_NE(brightestEntry, nullptr);
    brightestEntry->trigger();
    settle();
    // Compared with the list from the start of the test, so the moved point must be gone as well.
    EXPECT_EQ(w.singularPoints(), brightest);
    EXPECT_TRUE(f.recorder.messages().empty());
}

TEST(SfsWindow, TheMarksAreDrawnOverTheInputOnlyWhileTheSingularPointsAreGiven)
{
    SfsForm f;
    f.openWith(surface::Shape::Sphere, 64, "0", "0");
    SfsWindow &w = f.window();
    f.choose(sfs::Method::FastMarching);
    auto *input = f.part<MarkedPicture>("Input");
    ASSERT_FALSE(w.singularPoints().empty());
    // The last ring is drawn over the others.
    const QPoint centre = centreOf(input, w.singularPoints().back());
    // The ring lies a block's half and two pixels out from the pixel's centre.
    const double radius = std::max(4.0, double(input->imageArea().width()) / 64 / 2 + 2);
    // The widget is grabbed as painted, as the marks are drawn over the picture and are not in its
    // image().
    const QImage marked = input->grab().toImage();
    int ringPixels = 0;
    // Looks in 36 directions around the centre for the ring's yellow. More than half must match,
    // which leaves room for points that rounding puts beside the line.
    for (int a = 0; a < 360; a += 10) {
        const double t = a * 3.14159265 / 180;
        const QColor colour = marked.pixelColor(centre + QPoint(int(std::lround(radius * std::cos(t))),
                                                                int(std::lround(radius * std::sin(t)))));
        ringPixels += colour.red() > 200 && colour.green() > 150 && colour.blue() < 100;
    }
    EXPECT_GT(ringPixels, 18);
    f.part<QCheckBox>("KnownSingular")->setChecked(false);
    settle();
    EXPECT_TRUE(w.singularPoints().empty());
    const QImage bare = input->grab().toImage();
    EXPECT_NE(bare, marked);
    // Without marks the picture is the image's blocks alone.
    const QColor under = bare.pixelColor(centre + QPoint(int(radius), 0));
    EXPECT_EQ(under.red(), under.green());
}

TEST(SfsWindow, AMarkMovedDuringARunStartsTheRunAnewFromTheMovedPoint)
{
    SfsForm f;
    // Lax-Friedrichs on the hills at 256 runs for seconds.
    f.openWith(surface::Shape::Hills, 256, "0", "0");
    SfsWindow &w = f.window();
    f.choose(sfs::Method::LaxFriedrichs);
    f.part<QCheckBox>("KnownBorder")->setChecked(false);
    // Small portions again, so that the mark is moved early in the run.
    f.part<QSpinBox>("StepSize")->setValue(5);
    auto *input = f.part<MarkedPicture>("Input");
    ASSERT_FALSE(w.singularPoints().empty());
    const QPoint from = w.singularPoints().front();
    // Kept only to be compared by address: after the move the window must hold another problem.
    const sfs::Problem *first = w.problem();
    f.part<QPushButton>("Start")->click();
    QTRY_VERIFY_WITH_TIMEOUT(w.shown() && w.shown()->report.iterations >= 10, 60000);
    ASSERT_TRUE(w.running());
    // One block along, in whichever direction stays on the image.
    const QPoint to = from + QPoint(from.x() < 128 ? 1 : -1, 0);
    QTest::mousePress(input, Qt::LeftButton, Qt::NoModifier, centreOf(input, from));
    QTest::mouseMove(input, centreOf(input, to));
    QTest::mouseRelease(input, Qt::LeftButton, Qt::NoModifier, centreOf(input, to));
    // Checked without settle(): the new problem and the new run must be in place as soon as the
    // button is released.
    EXPECT_NE(w.problem(), first);
    EXPECT_EQ(w.singularPoints().front(), to);
    EXPECT_EQ(w.problem()->heights.front().column, to.x());
    // Running again, from iteration 0.
    EXPECT_TRUE(w.running());
    // The new run may not have reported yet, so an empty history is allowed; points left from the
    // old run would show as a first iteration other than 0.
    EXPECT_TRUE(w.history().empty() || w.history().front().iteration == 0);
    QTRY_VERIFY_WITH_TIMEOUT(w.shown() && w.shown()->report.iterations >= 5, 60000);
    // Ends the run so that the history stands still for the last checks.
    f.part<QPushButton>("Stop")->click();
    settle();
    EXPECT_FALSE(w.running());
    ASSERT_FALSE(w.history().empty());
    EXPECT_EQ(w.history().front().iteration, 0);
    EXPECT_TRUE(f.recorder.messages().empty());
}
