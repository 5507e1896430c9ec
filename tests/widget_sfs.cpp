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
#include "ui/zoomedpicture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace reflectance;

namespace {

struct SfsForm : LoadedForm {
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
        renderWithSource(*this, ModelMatte, a, b, 50);
        SurfaceWindow &surface = *form->surfaceWindow();
        surface.open();
        settle();
        emit surface.findChild<QComboBox *>(QStringLiteral("SurfaceList"))->activated(int(shape));
        settle();
        surface.findChild<QSpinBox *>(QStringLiteral("Side"))->setValue(side);
        settle();
        QApplication::setActiveWindow(form.get());
        QTest::keyClick(form.get(), Qt::Key_F8);
        settle();
        ASSERT_TRUE(window().isVisible());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window()));
    }
    SfsWindow &window() { return *form->sfsWindow(); }
    template <typename T> T *part(const char *name)
    {
        T *found = window().findChild<T *>(QString::fromLatin1(name));
        if (!found)
            qFatal("no %s", name);
        return found;
    }
    void choose(sfs::Method method)
    {
        part<QComboBox>("Method")->setCurrentIndex(int(method));
        settle();
    }
    Lighting light() { return form->mapDrawing()->shown()->figure.inputs.lighting(); }
};

// The core's problem for the built-in surface under the map's light.
sfs::Problem coreProblem(SfsForm &f, surface::Shape shape, int side, sfs::Knowns knowns)
{
    sfs::Problem problem = sfs::ProblemOf(surface::BuiltInField(shape, side, 1), f.light());
    sfs::AddKnownHeights(problem, knowns);
    return problem;
}

void pointAt(SfsWindow &w, ZoomedPicture *view, int c, int r, int side)
{
    const QRect area = view->imageArea();
    const double zoom = double(area.width()) / side;
    QTest::mouseMove(w.windowHandle(),
                     view->mapTo(&w, area.topLeft() + QPoint(int((c + 0.5) * zoom), int((r + 0.5) * zoom))));
}

} // namespace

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

    const sfs::Problem problem = coreProblem(f, surface::Shape::Vase, 128, sfs::KnownSingular | sfs::KnownBorder);
    auto solver = sfs::Solve(sfs::Method::FastMarching, problem);
    sfs::Report report = solver->report();
    while (!solver->finished())
        report = solver->step(100);
    EXPECT_EQ(f.part<Label>("Figures")->caption(), sfs::ReportLine(sfs::Method::FastMarching, report));
    EXPECT_EQ(w.shown()->z, solver->heights());
    ASSERT_TRUE(report.rmsShare);
    EXPECT_LT(*report.rmsShare, 0.06);
    // The input is the surface's image under the map's source, the relief that of the heights.
    const QImage input = f.part<ZoomedPicture>("Input")->image();
    EXPECT_EQ(qGray(input.pixel(64, 64)), int(std::lround(std::clamp(problem.image[problem.at(64, 64)], 0.0, 1.0) * 255)));
    const recovery::HeightMap heights{problem.columns, problem.rows, problem.pitch, solver->heights(), problem.inside};
    EXPECT_EQ(f.part<ZoomedPicture>("Relief")->image(),
              recovery::ShadedRelief(heights, f.light(), qRgb(200, 210, 225)));
    // The plot starts at iteration 0 and ends at the report.
    ASSERT_GE(w.history().size(), 2u);
    EXPECT_EQ(w.history().front().iteration, 0);
    EXPECT_EQ(w.history().back().iteration, report.iterations);
    EXPECT_EQ(w.history().back().residual, report.residual);
    EXPECT_TRUE(f.recorder.messages().empty());
}

TEST(SfsWindow, StepAdvancesByTheIterationsAStep)
{
    SfsForm f;
    f.openWith(surface::Shape::Vase, 64, "0", "0");
    SfsWindow &w = f.window();
    f.choose(sfs::Method::LaxFriedrichs);
    f.part<QSpinBox>("StepSize")->setValue(7);
    const sfs::Problem problem = coreProblem(f, surface::Shape::Vase, 64, sfs::KnownSingular | sfs::KnownBorder);
    auto solver = sfs::Solve(sfs::Method::LaxFriedrichs, problem);
    for (int k = 1; k <= 3; ++k) {
        f.part<QPushButton>("Step")->click();
        settle();
        ASSERT_TRUE(w.shown());
        EXPECT_EQ(w.shown()->report.iterations, 7 * k);
        const sfs::Report report = solver->step(7);
        EXPECT_EQ(f.part<Label>("Figures")->caption(), sfs::ReportLine(sfs::Method::LaxFriedrichs, report));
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
    f.part<QCheckBox>("KnownSingular")->setChecked(false);
    f.part<QCheckBox>("KnownMinimum")->setChecked(true);
    f.part<QSpinBox>("StepSize")->setValue(5);
    f.part<QPushButton>("Start")->click();
    QTRY_VERIFY_WITH_TIMEOUT(w.shown() && w.shown()->report.iterations >= 10, 60000);
    ASSERT_TRUE(w.running());
    EXPECT_TRUE(f.part<QPushButton>("Stop")->isEnabled());
    EXPECT_FALSE(f.part<QPushButton>("Step")->isEnabled());
    QElapsedTimer clock;
    clock.start();
    f.part<QPushButton>("Stop")->click();
    EXPECT_FALSE(w.running());
    while (Pipeline::busyCount() > 0 && clock.elapsed() < 10000)
        QCoreApplication::processEvents();
    // Generous: a run to its end takes seconds; the stop comes after the
    // iteration under way (about 3 ms at this size).
    EXPECT_LT(clock.elapsed(), 1000);
    RecordProperty("stop_ms", int(clock.elapsed()));
    settle();
    const int stoppedAt = w.shown()->report.iterations;
    EXPECT_FALSE(w.shown()->report.finished);
    QTest::qWait(200);
    EXPECT_EQ(w.shown()->report.iterations, stoppedAt);
    EXPECT_TRUE(f.part<QPushButton>("Start")->isEnabled());
    // Start goes on from there.
    f.part<QSpinBox>("StepSize")->setValue(3);
    f.part<QPushButton>("Step")->click();
    settle();
    EXPECT_EQ(w.shown()->report.iterations, stoppedAt + 3);
}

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
        sfs::Solve(sfs::Method::FastMarching, coreProblem(f, surface::Shape::Vase, 64, sfs::KnownSingular | sfs::KnownBorder));
    } catch (const sfs::Refusal &refusal) {
        expected = refusal.message();
    }
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(f.part<Label>("status")->caption(), expected);
    EXPECT_FALSE(w.shown());
    EXPECT_FALSE(w.running());
    EXPECT_FALSE(f.part<QPushButton>("Heights")->isEnabled());
}

TEST(SfsWindow, ThePixelUnderThePointerDrawsItsIsophoteTheMethodsMarkAndTheTrueCross)
{
    SfsForm f;
    f.openWith(surface::Shape::Vase, 64, "0", "0");
    SfsWindow &w = f.window();
    f.choose(sfs::Method::FastMarching);
    f.part<QPushButton>("Start")->click();
    settle();
    ASSERT_TRUE(w.shown());
    const QImage storedMap = f.map->image();
    // A pixel of the vase's side, well inside, sloping.
    const sfs::Problem &pb = *w.problem();
    int c = 2;
    const int r = 32;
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
    const float scale = f->state().mapScale;
    int onCurve = 0;
    for (int y = 0; y < overlay.height(); ++y) {
        for (int x = 0; x < overlay.width(); ++x) {
            if (overlay.pixel(x, y) != recovery::IsophoteColours[0].argb())
                continue;
            const MapPosition at = PositionAt(x, y, float(overlay.width()), float(overlay.height()), scale);
            const double phi = 1 / std::sqrt(1 + double(at.pointP) * at.pointP + double(at.pointQ) * at.pointQ);
            EXPECT_NEAR(phi, level, 0.03) << x << ", " << y;
            ++onCurve;
        }
    }
    EXPECT_GT(onCurve, 20);
    // The method's orientation is the ring.
    const double p = w.shown()->p[i], q = w.shown()->q[i];
    const int x = int(std::floor(p * scale + overlay.width() / 2.0 + 0.5));
    const int y = int(std::floor(q * scale + overlay.height() / 2.0 + 0.5));
    EXPECT_EQ(overlay.pixel(x, y - 4), QColor(Qt::black).rgba());
    EXPECT_EQ(overlay.pixel(x, y + 5), QColor(Qt::white).rgba());
    // The true orientation is the cross.
    const auto cross = SphereParts(*f).mapCross;
    const auto cell = probe::MapPixelOf(f->probePanel()->inputs(), pb.truth->p[i], pb.truth->q[i]);
    ASSERT_TRUE(cell);
    EXPECT_TRUE(cross[0]->isVisible());
    EXPECT_EQ(cross[0]->x1(), float(cell->x() - 2));
    EXPECT_FALSE(f.part<Label>("readOut")->caption().isEmpty());
    EXPECT_EQ(f.map->image(), storedMap);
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
    auto solver = sfs::Solve(sfs::Method::FastMarching, coreProblem(f, surface::Shape::Vase, 64, sfs::KnownSingular | sfs::KnownBorder));
    solver->step(1);
    const QByteArray csv = sfs::ValuesCsv(*solver);
    ASSERT_TRUE(csv.startsWith("x,y,z,z_true,p,q,error_deg\n"));
    for (const char *name : {"Input", "Relief", "Error"}) {
        SCOPED_TRACE(name);
        auto *view = f.part<ZoomedPicture>(name);
        ASSERT_FALSE(view->image().isNull());
        for (const auto &[entry, zoom] : {std::pair{"png1", 1}, {"png2", 2}, {"png4", 4}}) {
            const QString saved = saveFrom(view, entry, dir);
            EXPECT_TRUE(saved.startsWith(u"velinora-vase-matte-0-0-sfs-"_qs)) << str(saved);
            QImage image;
            ASSERT_TRUE(image.load(dir.filePath(saved), "PNG"));
            EXPECT_EQ(image.convertToFormat(QImage::Format_RGB32),
                      figures::Enlarged(view->image().convertToFormat(QImage::Format_RGB32), zoom));
        }
        EXPECT_EQ(contentOfFile(dir.filePath(saveFrom(view, "values", dir))), csv);
    }
    auto *plot = w.findChild<QWidget *>(QStringLiteral("Plot"));
    ASSERT_NE(plot, nullptr);
    const QString png = saveFrom(plot, "png2", dir);
    QImage image;
    ASSERT_TRUE(image.load(dir.filePath(png), "PNG"));
    EXPECT_EQ(image.size(), plot->size() * 2);
    const QByteArray series = contentOfFile(dir.filePath(saveFrom(plot, "values", dir)));
    EXPECT_TRUE(series.startsWith("iteration,rms_share,residual\n0,"));
    EXPECT_TRUE(f.recorder.messages().empty());
}

TEST(SfsWindow, OpensFromTheSurfaceWindowsMenu)
{
    SfsForm f;
    renderWithSource(f, ModelMatte, "0", "0", 50);
    SurfaceWindow &surface = *f->surfaceWindow();
    surface.open();
    settle();
    QAction *entry = surface.findChild<QMenu *>(QStringLiteral("menu"))->findChild<QAction *>(QStringLiteral("singleImage"));
    ASSERT_NE(entry, nullptr);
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
    const QString figures = f.part<Label>("Figures")->caption();
    {
        Translation english(Language::Russian);
        english.switchTo(Language::English);
        QCoreApplication::processEvents();
        EXPECT_EQ(w.windowTitle(), u"Shape from one image — Velinora"_qs);
        EXPECT_EQ(f.part<QPushButton>("Start")->text(), u"Start"_qs);
        EXPECT_EQ(f.part<QCheckBox>("KnownRim")->text(), u"Occluding boundary"_qs);
        EXPECT_EQ(f.part<QComboBox>("Method")->itemText(int(sfs::Method::FastMarching)),
                  QCoreApplication::translate("ShapeFromShading", "Быстрый марш (Киммел–Сетиан)"));
        EXPECT_EQ(f.part<Label>("Figures")->caption(), figures);
        ASSERT_TRUE(w.shown());
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(w.windowTitle(), u"Форма по одному изображению — Велинора"_qs);
}
