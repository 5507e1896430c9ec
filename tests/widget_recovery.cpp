// SPDX-License-Identifier: GPL-3.0-or-later
// The recovery window: opened from the surface window for the surface and
// map on show, its pictures and figures against the core's recovery, its
// sources, noise and grey levels, and the isophotes it draws over the map.
#include "support.h"

#include "app/heightswindow.h"
#include "app/probepanel.h"
#include "app/recoverywindow.h"
#include "app/mapdrawing.h"
#include "app/surfacewindow.h"
#include "heights/integrate.h"
#include "stereo/isophotes.h"
#include "stereo/stereo.h"
#include "reflectance/inputranges.h"
#include "probe/probe.h"
#include "surface/surface.h"
#include "ui/zoomedpicture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

using namespace reflectance;

namespace {

// Finds the recovery window's parts by object name once, when it is built, and keeps plain
// pointers to them. The window owns the parts, so this must not outlive it. The arrays cover the
// first three source rows only; tests that add sources look up the later rows through find().
struct RecoveryParts {
    explicit RecoveryParts(RecoveryWindow &w) : window(w)
    {
        // Object names count from 1 and the arrays from 0, so k = 0 fetches Source1A, Source1B and
        // Brightness1.
        for (int k = 0; k < 3; ++k) {
            sourceA[std::size_t(k)] = find<TextField>(QStringLiteral("Source%1A").arg(k + 1));
            sourceB[std::size_t(k)] = find<TextField>(QStringLiteral("Source%1B").arg(k + 1));
            brightness[std::size_t(k)] = find<ZoomedPicture>(QStringLiteral("Brightness%1").arg(k + 1));
        }
        recovered = find<ZoomedPicture>(QStringLiteral("Recovered"));
        truth = find<ZoomedPicture>(QStringLiteral("True"));
        error = find<ZoomedPicture>(QStringLiteral("Error"));
        noise = find<TextField>(QStringLiteral("Noise"));
        seed = find<QSpinBox>(QStringLiteral("Seed"));
        quantize = find<QCheckBox>(QStringLiteral("Quantize"));
        figures = find<Label>(QStringLiteral("Figures"));
        readOut = find<Label>(QStringLiteral("readOut"));
        status = find<Label>(QStringLiteral("status"));
    }
    // Matches both the type and the object name. A part that is missing ends the whole test
    // program through qFatal, so callers use the result without a null check. It also means that a
    // row must already exist, even if hidden, before it may be looked up.
    template <typename T> T *find(const QString &name)
    {
        T *part = window.findChild<T *>(name);
        if (!part)
            qFatal("no %s", qPrintable(name));
        return part;
    }
    // Stands in for a user finishing an edit: the text is set in code, so editingFinished is
    // emitted by hand to make the window read the field. The settle() before returning lets the
    // caller compare pictures and captions straight away.
    void type(TextField *field, const char *text) const
    {
        field->setText(QString::fromUtf8(text));
        emit field->editingFinished();
        settle();
    }
    RecoveryWindow &window;
    std::array<TextField *, 3> sourceA{}, sourceB{};
    std::array<ZoomedPicture *, 3> brightness{};
    ZoomedPicture *recovered, *truth, *error;
    TextField *noise;
    QSpinBox *seed;
    QCheckBox *quantize;
    Label *figures, *readOut, *status;
};

// The base class is built before the members, so form already exists when parts is initialised
// from its recovery window. That window therefore has all its named parts before it is ever
// opened.
struct ShownForm : LoadedForm {
    ShownForm() : parts(*form->recoveryWindow())
    {
        form->show();
        QApplication::setActiveWindow(form.get());
        // Waits for activation, as show() only asks the window system for it.
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    // The surface window on show with this shape at side 64, and the recovery opened from it.
    void openRecovery(surface::Shape shape)
    {
        // Takes the user's path: open the surface window, choose the shape, set the side, then
        // press Recover. Recover comes last so that the recovery starts from the chosen shape and
        // side. A failed ASSERT in here leaves only this helper, not the test that called it.
        SurfaceWindow &surface = *form->surfaceWindow();
        surface.open();
        settle();
        // QComboBox emits activated only for a user's choice, not for an index set in code, so the
        // signal is raised directly. The shape's enum value serves as the item index.
        emit surface.findChild<QComboBox *>(QStringLiteral("SurfaceList"))->activated(int(shape));
        settle();
        surface.findChild<QSpinBox *>(QStringLiteral("Side"))->setValue(64);
        settle();
        surface.findChild<QPushButton *>(QStringLiteral("Recover"))->click();
        settle();
        ASSERT_TRUE(form->recoveryWindow()->isVisible());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form->recoveryWindow()));
    }
    RecoveryParts parts;
};

// Builds the inputs the window is expected to use: the model and its two parameters come from the
// map now on show, the sources from the caller. Call it after the map is rendered, and again after
// another render. Noise, seed and grey levels keep their defaults until a test sets them.
recovery::StereoInputs inputsFor(const Form1 &form, std::array<recovery::SourceAngles, 3> sources)
{
    const MapInputs &map = form.mapDrawing()->shown()->figure.inputs;
    recovery::StereoInputs in;
    in.model = map.model;
    in.s = map.specularFraction;
    in.n = map.peakSharpness;
    in.sources = sources;
    return in;
}

// The figures count apart the pixels no source leaves dark, those with two
// fits and those with none.
TEST(RecoveryWindow, FiguresCountUnlitAmbiguousAndNoFitApart)
{
    // A summary filled by hand, with the recovered count left at its default, so the sentence
    // starts with 0 of 100. The three reasons add up to 15 and not 100, which shows that each
    // number is printed as stored and none is worked out from the others.
    recovery::Recovery r;
    r.summary.domain = 100;
    r.summary.unlit = 7;
    r.summary.ambiguous = 5;
    r.summary.noFit = 3;
    EXPECT_EQ(RecoveryFigures(r, ModelGlossy),
              u"Восстановлено 0 из 100 пикселей; не восстановлено: не освещено 7, неоднозначно 5, нет подгонки 3."_qs);
}

TEST(RecoveryWindow, OpensFromTheSurfaceWindowForItsSurfaceAndTheMapsSource)
{
    ShownForm f;
    renderWithSource(f, ModelMatte, "30", "20", 50);
    f.openRecovery(surface::Shape::Sphere);
    RecoveryWindow &w = *f->recoveryWindow();
    EXPECT_EQ(w.windowTitle(), u"Восстановление формы — Велинора"_qs);
    EXPECT_EQ(w.windowType(), Qt::Tool);
    // The first row holds the map's own angles, 30 and 20. The second and third rows hold the
    // fixed starting sources, (-30, 20) and (0, -35).
    EXPECT_EQ(f.parts.sourceA[0]->text(), u"30"_qs);
    EXPECT_EQ(f.parts.sourceB[0]->text(), u"20"_qs);
    EXPECT_EQ(f.parts.sourceA[1]->text(), u"-30"_qs);
    EXPECT_EQ(f.parts.sourceB[2]->text(), u"-35"_qs);

    // The expected result is computed apart from the window, along the core's path: height field,
    // then images under the sources, then recovery. The side of 64 has to match the one set in
    // openRecovery(), or the exact picture comparisons below fail.
    const surface::HeightField field = surface::BuiltInField(surface::Shape::Sphere, 64, 1);
    const recovery::StereoInputs in = inputsFor(*f, recovery::StartSources);
    const recovery::StereoImages images = recovery::ImageUnder(field, in);
    const recovery::Recovery expected = recovery::Recover(images, in);
    EXPECT_EQ(f.parts.recovered->image(), recovery::RecoveredNormalImage(expected));
    // The true picture is drawn from the images, while the recovered and error pictures are drawn
    // from the recovery.
    EXPECT_EQ(f.parts.truth->image(), recovery::TrueNormalImage(images));
    EXPECT_EQ(f.parts.error->image(), recovery::ErrorImage(expected));
    EXPECT_EQ(f.parts.figures->caption(), RecoveryFigures(expected, ModelMatte));
    // The check above uses RecoveryFigures() on both sides and would miss a fault in its wording,
    // so the start of the sentence is spelled out here.
    EXPECT_TRUE(f.parts.figures->caption().startsWith(
        QStringLiteral("Восстановлено %1 из %2 пикселей").arg(expected.summary.recovered).arg(expected.summary.domain)));
    // Without this, two recoveries that both found nothing would pass every comparison above.
    EXPECT_GT(expected.summary.recovered, 0u);
    EXPECT_LT(expected.summary.mean, 0.01);

    // Another map: the first source follows it.
    renderWithSource(f, ModelGlossy, "25", "10", 50);
    EXPECT_EQ(f.parts.sourceA[0]->text(), u"25"_qs);
    // Only the first source changes with the map. The other two keep their angles, and the figures
    // expected below would differ if the window had reset or moved them.
    const recovery::StereoInputs glossy = inputsFor(*f, {{{25, 10}, {-30, 20}, {0, -35}}});
    EXPECT_EQ(f.parts.figures->caption(),
              RecoveryFigures(recovery::Recover(recovery::ImageUnder(field, glossy), glossy), ModelGlossy));
    EXPECT_TRUE(f.recorder.messages().empty());
}

TEST(RecoveryWindow, SourcesNoiseAndGreyLevelsRecoverAgain)
{
    ShownForm f;
    renderWithSource(f, ModelMatte, "30", "20", 50);
    f.openRecovery(surface::Shape::Hills);
    const surface::HeightField field = surface::BuiltInField(surface::Shape::Hills, 64, 1);
    const QString start = f.parts.figures->caption();

    f.parts.type(f.parts.sourceA[2], "10");
    // The third source goes from (0, -35) to (10, -35). From here on the same inputs object
    // gathers each further change, so every expected recovery includes all the earlier ones, just
    // as the window does.
    recovery::StereoInputs in = inputsFor(*f, {{{30, 20}, {-30, 20}, {10, -35}}});
    EXPECT_EQ(f.parts.figures->caption(), RecoveryFigures(recovery::Recover(recovery::ImageUnder(field, in), in), ModelMatte));

    f.parts.quantize->setChecked(true);
    settle();
    in.quantize = true;
    const recovery::Recovery quantized = recovery::Recover(recovery::ImageUnder(field, in), in);
    EXPECT_EQ(f.parts.figures->caption(), RecoveryFigures(quantized, ModelMatte));
    // Rounding to grey levels has to leave some error; a mean of exactly zero would suggest that
    // the check box had no effect on the run.
    EXPECT_GT(quantized.summary.mean, 0.0);

    // Typed with a decimal comma and expected as 0.01. Noise and seed are both set before the
    // comparison, since the expected run uses the two together.
    f.parts.type(f.parts.noise, "0,01");
    f.parts.seed->setValue(7);
    settle();
    in.noise = 0.01;
    in.seed = 7;
    EXPECT_EQ(f.parts.figures->caption(), RecoveryFigures(recovery::Recover(recovery::ImageUnder(field, in), in), ModelMatte));

    // Refused: the figures stay, the status says why.
    const QString before = f.parts.figures->caption();
    // The second source was (-30, 20), so typing 30 already makes it equal to the first, (30, 20).
    // Typing 20 afterwards leaves the same clash in place.
    f.parts.type(f.parts.sourceA[1], "30");
    f.parts.type(f.parts.sourceB[1], "20");
    EXPECT_EQ(f.parts.figures->caption(), before);
    // The expected text is taken from the core's own refusal of the same three sources.
    // Dereferencing it relies on the core refusing them, which two equal sources ensure here.
    EXPECT_EQ(f.parts.status->caption(), *recovery::SourcesRefusal({{{30, 20}, {30, 20}, {10, -35}}}));
    f.parts.type(f.parts.noise, "-1");
    EXPECT_EQ(f.parts.noise->foreColor(), colours::Red);
    EXPECT_EQ(f.parts.figures->caption(), before);
    // Shows that the accepted changes did alter the figures, so that finding them unchanged after
    // a refusal means something.
    EXPECT_NE(start, before);
    EXPECT_TRUE(f.recorder.messages().empty());
}

// A field corrected while another now fails is no longer red: only the
// failing field is.
TEST(RecoveryWindow, OnlyTheFieldThatFailsNowIsRed)
{
    ShownForm f;
    renderWithSource(f, ModelMatte, "30", "20", 50);
    f.openRecovery(surface::Shape::Hills);
    RecoveryParts &p = f.parts;
    // The order matches the one in which the window looks for a failing field, as the steps show:
    // the sources row by row, then the noise.
    const std::vector<TextField *> fields = {p.sourceA[0], p.sourceB[0], p.sourceA[1], p.sourceB[1],
                                             p.sourceA[2], p.sourceB[2], p.noise};
    struct Step {
        TextField *field;
        const char *text;
        TextField *red; // the one red field after the step, or none
    };
    // Faults pile up across the steps, and red goes to the first failing field in window order,
    // not to the latest edit. At step 3 the second source's b turns bad while the first a is still
    // 95, so the first a stays red; at step 4 that is corrected and red moves on. At step 7 the
    // third a becomes -90 while the noise is still 2, and red goes back from the noise to the
    // source.
    const std::vector<Step> steps = {
        {p.sourceA[0], "abc", p.sourceA[0]}, {p.sourceA[0], "30", nullptr},   {p.sourceA[0], "95", p.sourceA[0]},
        {p.sourceB[1], "abc", p.sourceA[0]}, {p.sourceA[0], "30", p.sourceB[1]}, {p.noise, "2", p.sourceB[1]},
        {p.sourceB[1], "20", p.noise},       {p.sourceA[2], "-90", p.sourceA[2]}, {p.noise, "0", p.sourceA[2]},
        {p.sourceA[2], "0", nullptr},
    };
    for (std::size_t k = 0; k < steps.size(); ++k) {
        p.type(steps[k].field, steps[k].text);
        // Every field is checked after each step, so a field left red from an earlier step is
        // caught. A null entry matches no field and thus expects all of them in the normal colour.
        for (TextField *field : fields)
            EXPECT_EQ(field->foreColor(), field == steps[k].red ? colours::Red : colours::WindowText)
                << "step " << k << ": " << str(field->objectName());
    }
    EXPECT_TRUE(f.recorder.messages().empty());
}

TEST(RecoveryWindow, ThePixelUnderThePointerDrawsItsIsophotesOverTheMap)
{
    ShownForm f;
    renderWithSource(f, ModelRocky, "30", "20", 50);
    f.openRecovery(surface::Shape::Sphere);
    RecoveryWindow &w = *f->recoveryWindow();
    // Taken before the pointer moves, to show later that the isophotes did not alter the map's own
    // picture.
    const QImage storedMap = f.map->image();
    ZoomedPicture *view = f.parts.brightness[1];
    const int c = 30, r = 34;
    const QRect area = view->imageArea();
    // Screen pixels per image pixel. The half added below aims at the middle of the image pixel,
    // so that rounding down cannot land on a neighbour: at a zoom of 3, column 30 gives 91, and 91
    // / 3 still falls in column 30.
    const double zoom = double(area.width()) / 64;
    // To the window itself: the other tool windows may lie over that place of the screen.
    QTest::mouseMove(w.windowHandle(),
                     view->mapTo(&w, area.topLeft() + QPoint(int((c + 0.5) * zoom), int((r + 0.5) * zoom))));

    const recovery::PixelIsophotes pixel = recovery::IsophotesAt(*w.images(), w.inputs(), c, r);
    recovery::IsophoteMaps maps;
    std::array<Lighting, 3> lights;
    for (int k = 0; k < 3; ++k)
        lights[std::size_t(k)] = recovery::LightingOf(w.inputs(), k);
    // The maps must be prepared for the three lights before an overlay can be drawn from them.
    // Size and scale have to match those of the form's map, since the two overlays are compared as
    // whole images.
    maps.prepare(lights, 297, 297, f->state().mapScale);
    recovery::IsophoteLevels levels{pixel.phi, pixel.lit, pixel.crossings};
    const QImage overlay = maps.overlay(levels);
    EXPECT_EQ(f.map->overlayImage(), overlay);
    // Each lit source has its curve on the map.
    for (int k = 0; k < 3; ++k) {
        // A source that leaves this pixel dark is not expected to have a curve, so it is not
        // searched for.
        if (!pixel.lit[std::size_t(k)])
            continue;
        // Looks for a single pixel of exactly this source's colour and stops at the first one. The
        // position of the curves is already covered by the whole-image comparison above.
        bool found = false;
        for (int y = 0; y < overlay.height() && !found; ++y)
            for (int x = 0; x < overlay.width() && !found; ++x)
                found = overlay.pixel(x, y) == recovery::IsophoteColours[std::size_t(k)].argb();
        EXPECT_TRUE(found) << k;
    }
    // The true orientation is the cross.
    const auto cross = SphereParts(*f).mapCross;
    // The result is optional, so it is asserted before use. The cross's first line starts two
    // pixels to the left of the point: a point at x = 150 gives x1 = 148.
    const auto at = probe::MapPixelOf(f->probePanel()->inputs(), pixel.trueP, pixel.trueQ);
    ASSERT_TRUE(at);
    EXPECT_TRUE(cross[0]->isVisible());
    EXPECT_EQ(cross[0]->x1(), float(at->x() - 2));
    EXPECT_FALSE(f.parts.readOut->caption().isEmpty());
    // Over the map, not in it; gone when the pointer leaves.
    EXPECT_EQ(f.map->image(), storedMap);
    // Sent straight to the view, so the hover ends without the real pointer having to move.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(view, &leave);
    EXPECT_TRUE(f.map->overlayImage().isNull());
    EXPECT_FALSE(cross[0]->isVisible());
}

TEST(RecoveryWindow, HeightsOpenForTheRecoveredOrientationsAndFollowThem)
{
    ShownForm f;
    renderWithSource(f, ModelMatte, "30", "20", 50);
    f.openRecovery(surface::Shape::Hills);
    auto *heights = f.parts.find<QPushButton>(QStringLiteral("Heights"));
    ASSERT_TRUE(heights->isEnabled());
    heights->click();
    settle();
    HeightsWindow &w = *f->heightsWindow();
    ASSERT_TRUE(w.isVisible());
    Label *figures = w.findChild<Label *>(QStringLiteral("figures"));
    ASSERT_NE(figures, nullptr);
    // Recomputes the height error from whatever result the recovery window holds when it is
    // called. Called again after the grey levels are switched on, it therefore measures the new
    // recovery and not the first one.
    const auto expected = [&] {
        const surface::HeightField field = surface::BuiltInField(surface::Shape::Hills, 64, 1);
        const recovery::Integrated integrated =
            recovery::Integrate(recovery::RecoveredGradients(*f->recoveryWindow()->result(), field),
                                recovery::DefaultIntegration);
        return recovery::Compare(recovery::TrueHeights(field).z, integrated.heights.z, field.inside);
    };
    const recovery::HeightError first = expected();
    // A share of 0.001 is a tenth of a percent.
    EXPECT_LT(first.rmsShare, 0.001);
    EXPECT_TRUE(figures->caption().contains(u"%"_qs)) << str(figures->caption());
    // Grey levels change the recovered orientations, and the heights follow.
    const QString before = figures->caption();
    f.parts.quantize->setChecked(true);
    settle();
    EXPECT_NE(figures->caption(), before);
    EXPECT_GT(expected().rms, first.rms);
    // The hills fill the rectangle: the cosine transform; the vase stands on a
    // background: its domain alone.
    auto *method = w.findChild<QComboBox *>(QStringLiteral("method"));
    EXPECT_EQ(method->currentText(), recovery::IntegrationCaption(recovery::Integration::Dct));
    // The shape is changed in the surface window alone. Neither Recover nor Heights is pressed
    // again, so the new method shows that the change passes through the recovery to the open
    // heights window.
    emit f->surfaceWindow()->findChild<QComboBox *>(QStringLiteral("SurfaceList"))->activated(int(surface::Shape::Vase));
    settle();
    EXPECT_EQ(method->currentText(), recovery::IntegrationCaption(recovery::Integration::Mask));
    EXPECT_TRUE(f.recorder.messages().empty());
}

// Heights asked for by the recovery are its own, even where the window had
// others on show (photographs' heights, without a truth).
TEST(RecoveryWindow, HeightsAskedForAreTheRecoverysOwnAfterOthers)
{
    ShownForm f;
    renderWithSource(f, ModelMatte, "30", "20", 50);
    f.openRecovery(surface::Shape::Hills);
    HeightsWindow &w = *f->heightsWindow();
    const surface::HeightField vase = surface::BuiltInField(surface::Shape::Vase, 64, 1);
    // Gives the heights window a field that did not come from the recovery, and a different shape,
    // so that leftovers of it could not be taken for the hills.
    w.setMeasured(vase, recovery::TrueGradients(vase), Lighting::of(ModelMatte, 0.5, -0.3, 0.5f, 16), u"velinora-photos-vase-heights"_qs);
    w.open();
    settle();
    auto *noTruth = w.findChild<Label *>(QStringLiteral("noTruth"));
    auto *figures = w.findChild<Label *>(QStringLiteral("figures"));
    ASSERT_TRUE(noTruth && figures);
    // The note has to be on show first; otherwise finding it hidden after the click would prove
    // nothing.
    ASSERT_TRUE(noTruth->isVisible());
    f.parts.find<QPushButton>(QStringLiteral("Heights"))->click();
    settle();
    EXPECT_FALSE(noTruth->isVisible());
    const surface::HeightField hills = surface::BuiltInField(surface::Shape::Hills, 64, 1);
    const recovery::Integrated integrated = recovery::Integrate(
        recovery::RecoveredGradients(*f->recoveryWindow()->result(), hills), recovery::DefaultIntegration);
    const recovery::HeightError error = recovery::Compare(recovery::TrueHeights(hills).z, integrated.heights.z, hills.inside);
    // Rebuilds the number as the caption writes it, with four significant digits and the program's
    // decimal separator. With a comma, 0.01234 is sought as 0,01234.
    EXPECT_TRUE(figures->caption().contains(u"СКО высот: "_qs + QString::number(error.rms, 'g', 4).replace(u'.', rt::decimalSeparator())))
        << str(figures->caption());
    EXPECT_TRUE(f.recorder.messages().empty());
}

// The fourth source and on: each row of fields, its picture and its light
// in the run; a source taken away closes up the rows after it, never below three.
TEST(RecoveryWindow, AddedSourcesAreLitAndTakenAwayDownToThree)
{
    ShownForm f;
    renderWithSource(f, ModelMatte, "30", "20", 50);
    f.openRecovery(surface::Shape::Hills);
    RecoveryWindow &w = *f->recoveryWindow();
    RecoveryParts &p = f.parts;
    const surface::HeightField field = surface::BuiltInField(surface::Shape::Hills, 64, 1);
    // Gathers one row's two angle fields, picture and remove button by an index from 0. The fourth
    // row can be fetched before it is added, because its parts exist hidden; find() would
    // otherwise end the program.
    const auto row = [&](int k) {
        return std::tuple{p.find<TextField>(QStringLiteral("Source%1A").arg(k + 1)),
                          p.find<TextField>(QStringLiteral("Source%1B").arg(k + 1)),
                          p.find<ZoomedPicture>(QStringLiteral("Brightness%1").arg(k + 1)),
                          p.find<QPushButton>(QStringLiteral("RemoveSource%1").arg(k + 1))};
    };
    auto *add = p.find<QPushButton>(QStringLiteral("AddSource"));
    // With three sources on show, none may be removed.
    for (int k = 0; k < 3; ++k)
        EXPECT_FALSE(std::get<3>(row(k))->isEnabled()) << k;
    EXPECT_FALSE(std::get<0>(row(3))->isVisible());

    add->click();
    settle();
    const auto [a4, b4, brightness4, remove4] = row(3);
    ASSERT_TRUE(a4->isVisible() && b4->isVisible() && brightness4->isVisible());
    // The new source is none of the three, and the run takes all four.
    EXPECT_EQ(a4->text(), u"0"_qs);
    EXPECT_EQ(b4->text(), u"40"_qs);
    recovery::StereoInputs in = inputsFor(*f, recovery::StartSources);
    in.sources.push_back({0, 40});
    EXPECT_EQ(w.inputs().sources, in.sources);
    // The session has to hold the same list as the window, after adding here and after removing
    // below.
    EXPECT_EQ(f->session()->recoveryChoice().sources, in.sources);
    const recovery::StereoImages images = recovery::ImageUnder(field, in);
    ASSERT_EQ(images.sources(), 4);
    EXPECT_EQ(w.images()->phi, images.phi);
    EXPECT_EQ(p.figures->caption(), RecoveryFigures(recovery::Recover(images, in), ModelMatte));
    EXPECT_EQ(brightness4->image().size(), QSize(64, 64));
    // Tells the fourth picture from a mere copy of the third.
    EXPECT_NE(brightness4->image(), p.brightness[2]->image());
    for (int k = 0; k < 4; ++k)
        EXPECT_TRUE(std::get<3>(row(k))->isEnabled()) << k;

    // Typed into the fourth field, the run follows it.
    p.type(a4, "15");
    // The decimal comma is read here too: -10,5 becomes -10.5.
    p.type(b4, "-10,5");
    in.sources[3] = {15, -10.5f};
    EXPECT_EQ(w.inputs().sources, in.sources);
    EXPECT_EQ(p.figures->caption(), RecoveryFigures(recovery::Recover(recovery::ImageUnder(field, in), in), ModelMatte));

    // The second taken away: the third and fourth move up a row.
    std::get<3>(row(1))->click();
    settle();
    in.sources = {{30, 20}, {0, -35}, {15, -10.5f}};
    EXPECT_EQ(w.inputs().sources, in.sources);
    EXPECT_EQ(f->session()->recoveryChoice().sources, in.sources);
    EXPECT_EQ(p.sourceA[1]->text(), u"0"_qs);
    EXPECT_EQ(p.sourceB[2]->text(), probe::AngleText(-10.5f));
    EXPECT_FALSE(a4->isVisible());
    EXPECT_FALSE(brightness4->isVisible());
    EXPECT_EQ(p.figures->caption(), RecoveryFigures(recovery::Recover(recovery::ImageUnder(field, in), in), ModelMatte));
    // Three is the floor: no source can be taken away.
    for (int k = 0; k < 3; ++k) {
        QPushButton *remove = std::get<3>(row(k));
        EXPECT_FALSE(remove->isEnabled()) << k;
        // QAbstractButton::click() does nothing on a disabled button, so the list must come out
        // unchanged.
        remove->click();
    }
    settle();
    EXPECT_EQ(w.inputs().sources, in.sources);
    EXPECT_TRUE(f.recorder.messages().empty());
}

// Up to the core's twelve, each new source a direction of its own, every
// picture on a screen of 1280 × 800.
TEST(RecoveryWindow, SourcesAreAddedUpToTwelveEachANewDirection)
{
    ShownForm f;
    renderWithSource(f, ModelMatte, "30", "20", 50);
    f.openRecovery(surface::Shape::Sphere);
    RecoveryWindow &w = *f->recoveryWindow();
    auto *add = f.parts.find<QPushButton>(QStringLiteral("AddSource"));
    // Against the right edge of its screen, where growing would take it past.
    const QRect available = w.screen()->availableGeometry();
    // QRect::right() is the last column inside the rectangle, hence the added 1. On a screen 1280
    // wide starting at 0, right() is 1279 and a frame of 500 is placed at x = 780, flush with the
    // edge.
    w.move(available.right() + 1 - w.frameGeometry().width(), available.top());
    settle();
    // Starts at 3 because the window opens with three sources, so it takes nine clicks to reach
    // twelve.
    for (int k = 3; k < recovery::MostSources; ++k) {
        ASSERT_TRUE(add->isEnabled()) << k;
        add->click();
        settle();
    }
    EXPECT_FALSE(add->isEnabled());
    const recovery::SourceList &sources = w.inputs().sources;
    ASSERT_EQ(sources.size(), recovery::MostSources);
    // An empty result means that the core finds no fault in the list, which the window must
    // guarantee for sources it chose itself.
    EXPECT_FALSE(recovery::SourcesFaultOf(sources).has_value());
    for (int k = 0; k < recovery::MostSources; ++k) {
        const float a = sources[std::size_t(k)].a, b = sources[std::size_t(k)].b;
        EXPECT_TRUE(inputranges::SourceAngleAllowed(a) && inputranges::SourceAngleAllowed(b)) << k;
        EXPECT_EQ(f.parts.find<TextField>(QStringLiteral("Source%1A").arg(k + 1))->text(), probe::AngleText(a));
        EXPECT_EQ(f.parts.find<TextField>(QStringLiteral("Source%1B").arg(k + 1))->text(), probe::AngleText(b));
        auto *view = f.parts.find<ZoomedPicture>(QStringLiteral("Brightness%1").arg(k + 1));
        EXPECT_TRUE(view->isVisible()) << k;
        EXPECT_FALSE(view->image().isNull()) << k;
    }
    EXPECT_EQ(w.images()->sources(), recovery::MostSources);
    EXPECT_GT(w.result()->summary.recovered, 0u);
    // The least size the layout accepts with all twelve rows on show. Of the 800 rows, 60 are held
    // back from the window.
    const QSize least = w.minimumSizeHint();
    EXPECT_LE(least.width(), 1280);
    EXPECT_LE(least.height(), 800 - 60);
    // Grown, it stays on its screen.
    ASSERT_TRUE(available.width() >= least.width() && available.height() >= least.height());
    EXPECT_TRUE(available.contains(w.frameGeometry()))
        << w.frameGeometry().x() << " " << w.frameGeometry().width() << " " << available.width();
    add->click();
    settle();
    EXPECT_EQ(w.inputs().sources.size(), recovery::MostSources);
}

// The source a window adds is new to those it has, however many it has.
TEST(RecoveryWindow, TheNextSourceIsNoneOfThoseGiven)
{
    // The second and third lists already contain (0, 40), the source that is added to the starting
    // three. A fixed first suggestion would therefore repeat itself and fail.
    std::vector<recovery::SourceList> lists = {recovery::SourceList(recovery::StartSources),
                                               {{0, 40}, {40, -15}, {-40, -15}},
                                               {{30, 20}, {0, 40}, {0, -35}}};
    // Every source the window could have added so far, in turn.
    recovery::SourceList grown = recovery::StartSources;
    // Stops at eleven, the longest list that still has room for one more. This adds the lists of
    // four to eleven sources to the three above.
    while (grown.size() < recovery::MostSources - 1) {
        grown.push_back(NextSource(grown));
        lists.push_back(grown);
    }
    for (const recovery::SourceList &given : lists) {
        const recovery::SourceAngles next = NextSource(given);
        EXPECT_EQ(std::find(given.begin(), given.end(), next), given.end()) << given.size();
        EXPECT_TRUE(inputranges::SourceAngleAllowed(next.a) && inputranges::SourceAngleAllowed(next.b));
    }
}

// One refused text and the angle field of the fourth source it is typed into.
struct BadFourth {
    const char *text;
    bool b; // the b field, else the a field
};

class RecoveryFourthSource : public ::testing::TestWithParam<BadFourth> {};

// A bad angle of the fourth source is refused as any source's is: red, the
// status saying why, the run on show kept.
TEST_P(RecoveryFourthSource, ABadAngleIsRefused)
{
    ShownForm f;
    renderWithSource(f, ModelMatte, "30", "20", 50);
    f.openRecovery(surface::Shape::Hills);
    RecoveryWindow &w = *f->recoveryWindow();
    f.parts.find<QPushButton>(QStringLiteral("AddSource"))->click();
    settle();
    // A copy, so later changes in the window cannot reach it.
    const recovery::SourceList before = w.inputs().sources;
    ASSERT_EQ(before.size(), 4);
    const QString figures = f.parts.figures->caption();
    auto *field = f.parts.find<TextField>(GetParam().b ? u"Source4B"_qs : u"Source4A"_qs);
    f.parts.type(field, GetParam().text);
    EXPECT_EQ(field->foreColor(), colours::Red);
    EXPECT_EQ(f.parts.status->caption(), u"Исправьте угол источника: число строго между -90 и 90."_qs);
    EXPECT_EQ(f.parts.figures->caption(), figures);
    EXPECT_EQ(w.inputs().sources, before);
    EXPECT_EQ(f->session()->recoveryChoice().sources, before);
    // Corrected, it recovers again and is no longer red.
    f.parts.type(field, "5");
    EXPECT_EQ(field->foreColor(), colours::WindowText);
    // The added source starts as (0, 40) and only the field under test is retyped. Correcting b
    // gives (0, 5) and correcting a gives (5, 40).
    const recovery::SourceAngles corrected = GetParam().b ? recovery::SourceAngles{0, 5} : recovery::SourceAngles{5, 40};
    EXPECT_EQ(w.inputs().sources[3], corrected);
    EXPECT_TRUE(f.recorder.messages().empty());
}

// Covers text that is no number, the bound of 90 itself, which is excluded, a value beyond the
// other bound, an empty field, and a number in exponent form.
INSTANTIATE_TEST_SUITE_P(RecoveryWindow, RecoveryFourthSource,
                         ::testing::Values(BadFourth{"abc", false}, BadFourth{"90", false}, BadFourth{"-95", true},
                                           BadFourth{"", true}, BadFourth{"1e3", false}));

} // namespace
