// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/labwindows.h"

#include "app/form1.h"
#include "app/heightswindow.h"
#include "app/photoswindow.h"
#include "app/probepanel.h"
#include "app/recoverywindow.h"
#include "app/session.h"
#include "app/sfswindow.h"
#include "app/sourcedrag.h"
#include "app/spherewindow.h"
#include "app/surfacewindow.h"
#include "probe/probe.h"

#include <QtGlobal>

#include <array>

// Makes the laboratory windows, wires them to one another and to the map's probe, and lists them
// in a table that says how each is made and opened. The functions find their partners with
// Lab::window(), which searches the main window's direct children by type. So a type should have
// one window there, and a window must be made before another looks it up. Pointed orientations and
// overlays flow to the map, finished heights to the heights window.
template <typename W>
W *Lab::window() const
{
    // An empty name matches any name; the result is null while no window of the type has been
    // made.
    return form.findChild<W *>(QString(), Qt::FindDirectChildrenOnly);
}

namespace {

// The pointer over the map and over a window of orientations marks its
// orientation on the other.
template <typename Linked>
void linkToMap(ProbePanel &probe, Linked *window)
{
    // The first two carry the map's pointer to the window, the last two the window's to the map.
    // Linked must offer these slots and signals by name, which the compiler checks.
    QObject::connect(&probe, &ProbePanel::orientationPointed, window, &Linked::pointAtOrientation);
    QObject::connect(&probe, &ProbePanel::orientationLeft, window, &Linked::clearPointed);
    QObject::connect(window, &Linked::orientationPointed, &probe, &ProbePanel::showLinked);
    QObject::connect(window, &Linked::orientationLeft, &probe, &ProbePanel::hideLinked);
}

LabWindow *makeSphere(Lab &lab)
{
    auto *window = new SphereWindow(&lab.form, lab.session, lab.saveFolder);
    linkToMap(lab.probe, window);
    return window;
}

LabWindow *makeSurface(Lab &lab)
{
    auto *window = new SurfaceWindow(&lab.form, lab.session, lab.saveFolder);
    linkToMap(lab.probe, window);
    return window;
}

LabWindow *makeRecovery(Lab &lab)
{
    auto *window = new RecoveryWindow(&lab.form, lab.session, lab.saveFolder);
    // The surface window must exist by now, since connect() needs a live sender. Only the window's
    // pointer is linked to the map here, not the map's to it, so linkToMap() does not fit.
    SurfaceWindow *surface = lab.window<SurfaceWindow>();
    QObject::connect(surface, &SurfaceWindow::recoveryWanted, window, [window, surface] { window->open(surface); });
    QObject::connect(window, &RecoveryWindow::orientationPointed, &lab.probe, &ProbePanel::showLinked);
    QObject::connect(window, &RecoveryWindow::orientationLeft, &lab.probe, &ProbePanel::hideLinked);
    QObject::connect(window, &RecoveryWindow::overlayWanted, &lab.probe, &ProbePanel::showOverlay);
    return window;
}

// No surface yet: the surface window makes the one to recover.
void openRecovery(Lab &lab)
{
    SurfaceWindow *surface = lab.window<SurfaceWindow>();
    if (!lab.session.surface().field)
        surface->open();
    lab.window<RecoveryWindow>()->open(surface);
}

// No surface yet: the surface window makes the one to take the image of.
void openSingleImage(Lab &lab)
{
    SurfaceWindow *surface = lab.window<SurfaceWindow>();
    if (!lab.session.surface().field)
        surface->open();
    lab.window<SfsWindow>()->open(surface);
}

LabWindow *makeHeights(Lab &lab)
{
    auto *window = new HeightsWindow(&lab.form, lab.saveFolder, &lab.session);
    // Looked up while wiring, so the recovery window's row has to come before this one.
    RecoveryWindow *recovery = lab.window<RecoveryWindow>();
    QObject::connect(recovery, &RecoveryWindow::heightsWanted, window, [window, recovery] { window->openRecovered(recovery); });
    return window;
}

// The photographs: the map's source follows the light of the photograph
// under the pointer, and their heights go to the heights window.
LabWindow *makePhotos(Lab &lab)
{
    auto *window = new PhotosWindow(&lab.form, lab.session, lab.saveFolder);
    QObject::connect(window, &PhotosWindow::orientationPointed, &lab.probe, &ProbePanel::showLinked);
    QObject::connect(window, &PhotosWindow::orientationLeft, &lab.probe, &ProbePanel::hideLinked);
    QObject::connect(window, &PhotosWindow::overlayWanted, &lab.probe, &ProbePanel::showOverlay);
    // lab is captured by address and used whenever the signal comes, so the Lab must outlive the
    // windows made with it.
    QObject::connect(window, &PhotosWindow::sourceWanted, window, [lab = &lab](float a, float b) {
        if (lab->session.map())
            lab->form.drag()->apply({probe::AngleText(a), probe::AngleText(b)});
    });
    QObject::connect(window, &PhotosWindow::heightsWanted, window, [window, lab = &lab] {
        if (const auto h = window->heights()) {
            // Looked up when the signal comes and not while wiring: the heights row stands after
            // this one, so with the windows made in row order there is none yet when makePhotos()
            // runs.
            HeightsWindow *heights = lab->window<HeightsWindow>();
            heights->setMeasured(h->field, h->slopes, h->light, h->stem);
            heights->open(window);
        }
    });
    return window;
}

// Shape from one image: from the surface window's menu too; its result to the heights window.
LabWindow *makeSingleImage(Lab &lab)
{
    auto *window = new SfsWindow(&lab.form, lab.session, lab.saveFolder);
    SurfaceWindow *surface = lab.window<SurfaceWindow>();
    // Goes through openSingleImage(), as the table's row does, so both ways in look for a surface
    // first.
    QObject::connect(surface, &SurfaceWindow::singleImageWanted, window, [lab = &lab] { openSingleImage(*lab); });
    QObject::connect(window, &SfsWindow::heightsWanted, window, [window, lab = &lab] {
        HeightsWindow *heights = lab->window<HeightsWindow>();
        // Unlike with the photographs, the heights window opens even where there is no result;
        // only setSurface() is skipped.
        if (const surface::HeightField *field = window->field())
            heights->setSurface(*field, window->gradients(), window->light(), window->stem());
        heights->open(window);
    });
    QObject::connect(window, &SfsWindow::orientationPointed, &lab.probe, &ProbePanel::showLinked);
    QObject::connect(window, &SfsWindow::orientationLeft, &lab.probe, &ProbePanel::hideLinked);
    QObject::connect(window, &SfsWindow::overlayWanted, &lab.probe, &ProbePanel::showOverlay);
    return window;
}

// The order matters: recovery and sfs need surface already made, and heights needs recovery. help
// and about have no make function, so a loop over the rows must test for null before calling it.
// The menu texts are only marked for translation here and have to be translated where they are
// shown.
const auto Rows = std::to_array<LabWindowRow>({
    {"sphere", Qt::Key_F3, QT_TRANSLATE_NOOP("FigureMenus", "Показать сферу"), true, makeSphere,
     [](Lab &lab) { lab.window<SphereWindow>()->open(); }},
    {"surface", Qt::Key_F4, QT_TRANSLATE_NOOP("FigureMenus", "Показать поверхность"), false, makeSurface,
     [](Lab &lab) { lab.window<SurfaceWindow>()->open(); }},
    {"recovery", Qt::Key_F5, QT_TRANSLATE_NOOP("FigureMenus", "Восстановить форму"), false, makeRecovery,
     openRecovery},
    {"photos", Qt::Key_F6, QT_TRANSLATE_NOOP("FigureMenus", "Фотографии…"), false, makePhotos,
     [](Lab &lab) { lab.window<PhotosWindow>()->open(); }},
    {"heights", Qt::Key_F7, QT_TRANSLATE_NOOP("FigureMenus", "Показать высоты"), false, makeHeights,
     [](Lab &lab) { lab.window<HeightsWindow>()->open(lab.window<RecoveryWindow>()); }},
    {"sfs", Qt::Key_F8, QT_TRANSLATE_NOOP("FigureMenus", "Форма по одному изображению"), false, makeSingleImage,
     openSingleImage},
    {"help", Qt::Key_F1, QT_TRANSLATE_NOOP("FigureMenus", "Справка"), true, nullptr,
     [](Lab &lab) { lab.form.showHelp(); }},
    {"about", 0, QT_TRANSLATE_NOOP("FigureMenus", "О программе"), false, nullptr,
     [](Lab &lab) { lab.form.showAbout(); }},
});

} // namespace

// The span points into Rows and copies nothing; the table has static storage, so callers may keep
// it.
std::span<const LabWindowRow> LabWindowRows() { return Rows; }
