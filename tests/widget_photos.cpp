// SPDX-License-Identifier: GPL-3.0-or-later
// The photographs window: a rendered photo set chosen through the file
// dialogs, recovered on the worker, its pictures, the isophotes and the
// recovered orientation of the pixel under the pointer on the map, the map's
// source following the photograph under the pointer, the heights, refusals
// and the pictures' menus.
#include "support.h"

#include "app/heightswindow.h"
#include "app/photoswindow.h"
#include "app/probepanel.h"
#include "app/workstatus.h"
#include "reflectance/fieldvalues.h"
#include "runtime/language.h"
#include "figures/mapfigure.h"
#include "photos/lights.h"
#include "photos/photos.h"
#include "photos/photostereo.h"
#include "photos_render.h"
#include "probe/probe.h"
#include "ui/zoomedpicture.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QUrl>
#include <QPushButton>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace reflectance;
using photofixture::Vec;

namespace {

// Side is the width and height of the field and so of each photograph, and pointAt divides by it
// to find the zoom. Count sets the photographs and the lights together. The mirror sphere test
// also spells both numbers out in its status sentence, so a change here needs one there.
constexpr int Side = 64, Count = 5;

// Five lights around the viewer, 30° to 50° from it.
std::vector<Vec> fiveLights()
{
    // The order matters: light k belongs to photograph k, to line k of the lights file and to
    // isophote colour k. The second angle steps by 72°, so five lights go once round the full
    // turn, from (30°, 15°) for k = 0 to (50°, 303°) for k = 4.
    std::vector<Vec> lights;
    for (int k = 0; k < Count; ++k)
        lights.push_back(photofixture::lightAt(30 + 5 * k, 72.0 * k + 15));
    return lights;
}

// False when the file can't be opened or fewer bytes were written than given. An existing file is
// overwritten.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The sphere at 64 under five lights, 8 bits without noise, in a folder:
// photo1.png … photo5.png, lights.txt and mask.png.
struct PhotoFolder {
    // The directory and all that is put in it go when the fixture is destroyed, so the paths below
    // hold only as long as this object.
    QTemporaryDir dir;
    // The true shape. The tests take the expected mask, slopes and normals from it rather than
    // from anything the window recovered.
    surface::HeightField field = surface::BuiltInField(surface::Shape::Sphere, Side, 1);
    QStringList photographs;
    QString lights, mask;
    PhotoFolder()
    {
        photofixture::Camera camera;
        // Without noise a pixel's value follows from the albedo, the normal and the light alone,
        // which lets the isophote test work out which lights count.
        camera.noise = 0;
        std::vector<photos::Light> known;
        const std::vector<Vec> directions = fiveLights();
        for (int k = 0; k < Count; ++k) {
            const QString path = dir.filePath(QStringLiteral("photo%1.png").arg(k + 1));
            EXPECT_TRUE(photofixture::photograph(field, directions[std::size_t(k)], camera, k).save(path, "PNG"));
            photographs << path;
            known.push_back({directions[std::size_t(k)], 1});
        }
        lights = dir.filePath(QStringLiteral("lights.txt"));
        // The file is made by the program's own writer, in the order of the photographs, so
        // reading it back pairs each light with its picture.
        EXPECT_TRUE(writeFile(lights, photos::LightsFileBytes(known)));
        mask = dir.filePath(QStringLiteral("mask.png"));
        EXPECT_TRUE(photofixture::maskImage(field).save(mask, "PNG"));
    }
};

// The main window with a matte map on show and the photographs window open.
struct PhotosForm : LoadedForm {
    PhotoFolder folder;
    // A child of the main window, found by its type and not owned here: it is valid as long as the
    // form is.
    PhotosWindow *window;
    PhotosForm()
    {
        form->show();
        // Key presses sent as shortcuts reach only the active window, so the form has to be active
        // before a test goes on.
        QApplication::setActiveWindow(form.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        renderWithSource(*this, ModelMatte, "30", "20", 50);
        window = form->findChild<PhotosWindow *>();
        EXPECT_NE(window, nullptr);
        QAction *f6 = form->findChild<QAction *>(QStringLiteral("show-photos"));
        EXPECT_NE(f6, nullptr);
        // The action is triggered directly here; the key itself has its own test. The wait matters
        // because pointAt sends its events to the window's native handle, which exists only once
        // the window has been shown.
        f6->trigger();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    }

    // The name must be that of an existing button, as the result of the search is used without a
    // check.
    void click(const char *name) { window->findChild<QPushButton *>(QString::fromLatin1(name))->click(); }

    // Chooses the photographs, the lights file and the mask through the dialogs.
    void choose(const QStringList &photographs, const QString &lights, const QString &mask)
    {
        const auto many = fileDialogs::replaceOpenMany(
            [&](QWidget *, const QString &, const QString &, const QString &) { return photographs; });
        click("Photographs");
        fileDialogs::replaceOpenMany(many);
        // The lights and the mask go through the single file dialog, one button each, with the
        // handler exchanged around each click.
        for (const auto &[button, path] : {std::pair{"Lights", lights}, {"Mask", mask}}) {
            const auto one = fileDialogs::replaceOpen(
                [&](QWidget *, const QString &, const QString &, const QString &) { return path; });
            click(button);
            fileDialogs::replaceOpen(one);
        }
        // The recovery runs on the worker, so the result, the captions and the pictures are read
        // only after this wait.
        settle();
    }

    // The pointer to the middle of pixel (c, r) of a picture.
    void pointAt(ZoomedPicture *view, int c, int r)
    {
        QCoreApplication::sendPostedEvents(); // the layouts of pictures just made
        const QRect area = view->imageArea();
        // The zoom comes from the width on screen, which works only for pictures Side pixels wide.
        // With an area 256 wide the zoom is 4, and pixel 30 is pointed at by int(30.5 * 4) = 122,
        // inside its block of 120 to 123.
        const double zoom = double(area.width()) / Side;
        // A move to where the pointer already is would be dropped: it comes from
        // beside the point, in the same pixel of the picture.
        const QPoint at = view->mapTo(window, area.topLeft() + QPoint(int((c + 0.5) * zoom), int((r + 0.5) * zoom)));
        // A button an earlier test left held would make this a drag for another window.
        for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton})
            if (QGuiApplication::mouseButtons() & button)
                QTest::mouseRelease(window->windowHandle(), button, {}, QPoint(1, 1));
        // The events go to the whole window, not to the picture, which is why the point was mapped
        // to the window's coordinates above.
        QTest::mouseMove(window->windowHandle(), at + QPoint(1, 0));
        QTest::mouseMove(window->windowHandle(), at);
    }

    // Gives null when no label has that name; the tests use the result directly.
    Label *line(const char *name) const { return window->findChild<Label *>(QString::fromLatin1(name)); }
};

// The recovery the core makes of the same files.
photos::PhotoRecovery coreRecovery(const PhotoFolder &folder)
{
    // Reads the files through the core alone, without the window, with the default options. The
    // tests compare the window with this, so they hold only while the window starts from the same
    // defaults.
    const photos::PhotoSet set = photos::ReadPhotos(folder.photographs);
    const auto lights = photos::ReadLights(folder.lights, set.count(), false);
    const photos::Mask mask = photos::ReadMask(folder.mask, set.width, set.height);
    return photos::Recover(set, lights, mask, photos::StereoOptions{});
}

TEST(PhotosWindow, RecoversTheChosenPhotographsOnTheWorkerAndShowsThem)
{
    PhotosForm f;
    PhotosWindow &w = *f.window;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Фотографии — Велинора"));
    f.choose(f.folder.photographs, f.folder.lights, f.folder.mask);
    // Stops the test here if nothing was recovered, since the checks below read what the recovery
    // filled in.
    ASSERT_NE(w.result(), nullptr);
    const photos::PhotoRecovery core = coreRecovery(f.folder);
    EXPECT_EQ(f.line("Summary")->caption(), photos::SummaryLine(core.summary));
    // Every pixel inside the sphere's outline has to be in the domain: the number of ones in the
    // true field is the number of pixels recovered over.
    EXPECT_EQ(core.summary.domain, std::size_t(std::count(f.folder.field.inside.begin(), f.folder.field.inside.end(), 1)));
    // An empty strip would let the loop below pass without checking a single picture, so the count
    // comes first.
    ASSERT_EQ(w.strip().size(), std::size_t(Count));
    for (ZoomedPicture *view : w.strip())
        EXPECT_EQ(view->image().size(), QSize(Side, Side)) << str(view->objectName());
    for (ZoomedPicture *view : {w.normals(), w.albedo(), w.residual()})
        EXPECT_EQ(view->image().size(), QSize(Side, Side)) << str(view->objectName());
    // Equal pixel for pixel, so the recovery has to give the same result each time it runs on the
    // same files.
    EXPECT_EQ(w.normals()->image(), photos::NormalMapImage(core, 8));
    EXPECT_TRUE(f.recorder.messages().empty());
    // Every control says what it does.
    for (QWidget *control : w.findChildren<QWidget *>()) {
        if (control->parent() && qobject_cast<WorkStatus *>(control->parent()))
            continue; // the status line's own
        // Buttons, pictures and number fields need both a tooltip and an accessible name; other
        // widgets, such as labels, are not checked.
        if (qobject_cast<QPushButton *>(control) || qobject_cast<ZoomedPicture *>(control) ||
            qobject_cast<QAbstractSpinBox *>(control)) {
            EXPECT_FALSE(control->toolTip().isEmpty()) << str(control->objectName());
            EXPECT_FALSE(control->accessibleName().isEmpty()) << str(control->objectName());
        }
    }
}

TEST(PhotosWindow, F6OpensItFromEveryWindowAndItSpeaksTheLanguageChosenAtOnce)
{
    PhotosForm f;
    PhotosWindow &w = *f.window;
    for (QWidget *from : {static_cast<QWidget *>(f.form.get()), static_cast<QWidget *>(f->sphereWindow())}) {
        SCOPED_TRACE(str(from->objectName()));
        // Hidden first, so that being visible afterwards can only come from the key press in this
        // round.
        w.hide();
        from->show();
        QApplication::setActiveWindow(from);
        ASSERT_TRUE(QTest::qWaitForWindowActive(from));
        QTest::keyClick(from, Qt::Key_F6);
        EXPECT_TRUE(w.isVisible());
    }
    // Something has to be on show before the language changes, or there would be no summary to
    // keep.
    f.choose(f.folder.photographs, f.folder.lights, f.folder.mask);
    // The rounds end with Russian, the language the test began in, and the other tests here
    // compare Russian captions.
    Translation translation(Language::Russian);
    for (const auto &[language, title, button] :
         {std::tuple{Language::English, "Photographs — Velinora", "Photographs…"},
          {Language::Russian, "Фотографии — Велинора", "Фотографии…"}}) {
        translation.switchTo(language);
        // Lets queued events be handled before the captions are read.
        QCoreApplication::processEvents();
        EXPECT_EQ(str(w.windowTitle()), title);
        EXPECT_EQ(str(w.findChild<QPushButton *>(QStringLiteral("Photographs"))->text()), button);
        // What it shows stays.
        EXPECT_EQ(f.line("Summary")->caption(), photos::SummaryLine(coreRecovery(f.folder).summary));
    }
}

TEST(PhotosWindow, ThePixelUnderThePointerDrawsOneIsophotePerLightThroughItsTrueOrientation)
{
    PhotosForm f;
    PhotosWindow &w = *f.window;
    f.choose(f.folder.photographs, f.folder.lights, f.folder.mask);
    ASSERT_NE(w.result(), nullptr);
    // The expected colours below are worked out from these lights and the true field, not from the
    // window's own result, so an error in the recovery can't hide itself.
    const std::vector<Vec> lights = fiveLights();
    struct Case {
        int c, r;
    };
    // Near the middle every light counts; towards the rim some are in shadow.
    for (const Case &at : {Case{30, 34}, Case{40, 22}, Case{12, 30}}) {
        SCOPED_TRACE(testing::Message() << at.c << ", " << at.r);
        f.pointAt(w.normals(), at.c, at.r);
        const QImage overlay = f.map->overlayImage();
        ASSERT_FALSE(overlay.isNull());
        const std::size_t i = f.folder.field.at(at.c, at.r);
        const float p = f.folder.field.p[i], q = f.folder.field.q[i];
        // An orientation may have no pixel on the map, so the result is checked before it is used.
        const auto crossAt = probe::MapPixelOf(f->probePanel()->inputs(), p, q);
        ASSERT_TRUE(crossAt);
        // Gathers each colour that isn't fully transparent. Being a set, it holds a colour once
        // however many pixels the curve covers.
        std::set<QRgb> colours;
        for (int y = 0; y < overlay.height(); ++y)
            for (int x = 0; x < overlay.width(); ++x)
                if (qAlpha(overlay.pixel(x, y)) != 0)
                    colours.insert(overlay.pixel(x, y));
        // Lights that light the pixel well enough, worked out from its true normal.
        const Vec n = photofixture::trueNormal(f.folder.field, i);
        std::set<QRgb> expected;
        for (int k = 0; k < Count; ++k) {
            const double albedo = photofixture::albedoAt(at.c, at.r, false)[0];
            // Repeats what an 8-bit photograph stores: a light behind the surface gives 0, and the
            // rest is rounded to a step of 1/255. With an albedo of 0.8 and a cosine of 0.5 it is
            // lround(102) / 255 = 0.4. Values at or beyond either threshold are left out, as
            // shadow or as saturation.
            const double value = std::lround(albedo * std::max(0.0, photofixture::dot(n, lights[std::size_t(k)])) * 255) / 255.0;
            if (value > photos::DefaultShadow && value < photos::DefaultSaturation) {
                expected.insert(PhotosWindow::IsophoteColour(k));
                // Each isophote passes within two pixels of the true orientation.
                bool near = false;
                // Searches the 5 × 5 block around the true orientation and stops at the first
                // pixel of this light's colour. The slack is for the 8-bit rounding and for
                // drawing on whole pixels.
                for (int dy = -2; dy <= 2 && !near; ++dy)
                    for (int dx = -2; dx <= 2 && !near; ++dx) {
                        const QPoint s = *crossAt + QPoint(dx, dy);
                        // The bounds are tested first because reading a pixel outside the image is
                        // not valid, and the block can reach past the map's edge.
                        near = overlay.rect().contains(s) && overlay.pixel(s) == PhotosWindow::IsophoteColour(k);
                    }
                EXPECT_TRUE(near) << "light " << k + 1;
            }
        }
        // Equal sets check both ways: no isophote that should be there is missing, and no light in
        // shadow or saturated has drawn one.
        EXPECT_EQ(colours, expected);
        // The recovered orientation is the cross, within a pixel of the truth.
        const auto cross = SphereParts(*f).mapCross;
        EXPECT_TRUE(cross[0]->isVisible());
        // The cross's first line is expected to start two pixels left of its centre, hence the 2
        // taken off. Only the horizontal place is compared.
        EXPECT_NEAR(cross[0]->x1(), float(crossAt->x() - 2), 1.0f);
        EXPECT_FALSE(f.line("readOut")->caption().isEmpty());
    }
    // The arrow keys probe as the pointer does.
    QEvent leave(QEvent::Leave);
    // Leaving the picture must clear the isophotes. It also makes the key press below a fair
    // check, as nothing is left on the map from the pointer.
    QApplication::sendEvent(w.normals(), &leave);
    EXPECT_TRUE(f.map->overlayImage().isNull());
    w.albedo()->setFocus();
    QTest::keyClick(w.albedo(), Qt::Key_Right);
    EXPECT_FALSE(f.map->overlayImage().isNull());
    EXPECT_FALSE(f.line("readOut")->caption().isEmpty());
}

TEST(PhotosWindow, TheMapsSourceFollowsThePhotographUnderThePointer)
{
    PhotosForm f;
    PhotosWindow &w = *f.window;
    f.choose(f.folder.photographs, f.folder.lights, f.folder.mask);
    ASSERT_EQ(w.strip().size(), std::size_t(Count));
    const std::vector<Vec> lights = fiveLights();
    // Out of order, so a source that merely steps through the lights, or stays at the first, would
    // not match.
    for (int k : {2, 0, 4}) {
        f.pointAt(w.strip()[std::size_t(k)], 32, 32);
        const Vec &l = lights[std::size_t(k)];
        // The angles as the fields hold them, to hundredths of a degree.
        EXPECT_NEAR(DegreesOfSlope(f->state().sourceSlopeP), DegreesOfSlope(l[0] / l[2]), 0.0051) << k;
        // Rounding to hundredths moves an angle by up to 0.005°, and the last 0.0001 leaves room
        // for floating point error.
        EXPECT_NEAR(DegreesOfSlope(f->state().sourceSlopeQ), DegreesOfSlope(l[1] / l[2]), 0.0051) << k;
    }
    EXPECT_TRUE(f.recorder.messages().empty());
}

TEST(PhotosWindow, TheLightsComeFromAMirrorSphereAndDroppedFilesAreTaken)
{
    PhotosForm f;
    PhotosWindow &w = *f.window;
    // Dropped: the photographs and the lights file, in the natural order of their names.
    QMimeData dropped;
    QList<QUrl> urls{QUrl::fromLocalFile(f.folder.lights)};
    // Added from last to first, after the lights file, so the photographs come out as photo1 to
    // photo5 only if the window sorts them.
    for (auto it = f.folder.photographs.rbegin(); it != f.folder.photographs.rend(); ++it)
        urls << QUrl::fromLocalFile(*it);
    dropped.setUrls(urls);
    // Qt offers a drop only to a widget that accepted the drag's entry, so that answer is checked
    // before the drop is sent. Both events point to the same data, which has to outlive them.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &drop);
    settle();
    // The window has to tell the lights file from the pictures by itself, since all six came in
    // one list.
    EXPECT_EQ(w.inputs().photographs, f.folder.photographs);
    EXPECT_EQ(w.inputs().lights, f.folder.lights);
    ASSERT_NE(w.result(), nullptr);

    // A mirror ball of radius 60 under each light.
    photofixture::ChromeScene ball;
    // The picture is 160 wide with the ball's centre at 80, so 20 pixels stay free on each side.
    // Its size differs from the 64 of the photographs, and that must not be refused.
    ball.width = ball.height = 160;
    ball.x = ball.y = 80;
    ball.radius = 60;
    QStringList chrome;
    const std::vector<Vec> lights = fiveLights();
    for (int k = 0; k < Count; ++k) {
        chrome << f.folder.dir.filePath(QStringLiteral("ball%1.png").arg(k + 1));
        ASSERT_TRUE(photofixture::chromePhotograph(ball, lights[std::size_t(k)]).save(chrome.back(), "PNG"));
    }
    const QString ballMask = f.folder.dir.filePath(QStringLiteral("ball-mask.png"));
    ASSERT_TRUE(photofixture::chromeMask(ball).save(ballMask, "PNG"));
    const auto many = fileDialogs::replaceOpenMany(
        [&](QWidget *, const QString &, const QString &, const QString &) { return chrome; });
    f.click("Chrome");
    fileDialogs::replaceOpenMany(many);
    const auto one = fileDialogs::replaceOpen(
        [&](QWidget *, const QString &, const QString &, const QString &) { return ballMask; });
    f.click("ChromeMask");
    fileDialogs::replaceOpen(one);
    settle();
    ASSERT_NE(w.result(), nullptr);
    // The lights file dropped earlier no longer counts once the ball gives the directions; an
    // empty path shows that this result came from the ball.
    EXPECT_TRUE(w.result()->inputs.lights.isEmpty());
    ASSERT_EQ(w.result()->lights.size(), std::size_t(Count));
    // The directions are measured from pictures made of whole pixels, so they are compared within
    // one degree, not exactly. Their order must still be that of the photographs.
    for (int k = 0; k < Count; ++k)
        EXPECT_LT(photofixture::degreesBetween(w.result()->lights[std::size_t(k)].direction, lights[std::size_t(k)]), 1.0)
            << k;
    EXPECT_EQ(f.line("status")->caption(), u"5 фотографий 64 × 64."_qs);
    // A ball photograph too few is refused with the core's sentence.
    QString sentence;
    // The expected sentence is taken from the core's own exception for four ball pictures against
    // five photographs, so its wording isn't repeated here.
    try {
        photos::CheckChromeCount(Count - 1, Count);
    } catch (const photos::PhotoError &error) {
        sentence = error.message();
    }
    const auto fewer = fileDialogs::replaceOpenMany(
        [&](QWidget *, const QString &, const QString &, const QString &) { return chrome.mid(0, Count - 1); });
    f.click("Chrome");
    fileDialogs::replaceOpenMany(fewer);
    settle();
    EXPECT_EQ(f.line("status")->caption(), sentence);
    // The refused choice must leave the earlier result with its five lights in place.
    EXPECT_EQ(w.result()->lights.size(), std::size_t(Count)) << "the recovery on show stays";
}

TEST(PhotosWindow, AFolderGivesItsImagesInTheNaturalOrderOfTheirNames)
{
    PhotosForm f;
    PhotosWindow &w = *f.window;
    ASSERT_TRUE(QDir(f.folder.dir.path()).mkdir(u"set"_qs));
    const QString set = f.folder.dir.filePath(u"set"_qs);
    // photo10 comes after photo9, not after photo1; the text file is no photograph.
    QStringList expected;
    // Sorted letter by letter, photo10 would come before photo2; by number the order is 1, 2, 9,
    // 10.
    for (int k : {1, 2, 9, 10}) {
        expected << set + QStringLiteral("/photo%1.png").arg(k);
        // Only the names matter here. The remainder picks some existing picture for each: 1, 2, 9
        // and 10 take those at indexes 1, 2, 4 and 0.
        ASSERT_TRUE(QFile::copy(f.folder.photographs[k % Count], expected.back()));
    }
    ASSERT_TRUE(QFile::copy(f.folder.lights, set + u"/notes.txt"_qs));
    const auto previous = fileDialogs::replaceFolder([&](QWidget *, const QString &, const QString &) { return set; });
    f.click("Folder");
    fileDialogs::replaceFolder(previous);
    // Read without waiting for the worker: the list of inputs has to be there as soon as the click
    // returns.
    EXPECT_EQ(w.inputs().photographs, expected);
}

TEST(PhotosWindow, HeightsOpensTheHeightsWindowForTheRecoveredNormals)
{
    PhotosForm f;
    f.choose(f.folder.photographs, f.folder.lights, f.folder.mask);
    f.click("Heights");
    settle();
    EXPECT_TRUE(f->heightsWindow()->isVisible());
    // Photographs have no true heights: no error against them, no share of their range.
    const QString figures = f->heightsWindow()->findChild<Label *>(QStringLiteral("figures"))->caption();
    // The sentence says that the height error isn't worked out because there is no true shape. The
    // next checks make sure that no error figure, infinity or share of a range is printed beside
    // it.
    EXPECT_TRUE(figures.contains(u"Ошибка высот не считается: истинной формы нет."_qs)) << str(figures);
    EXPECT_FALSE(figures.contains(u"СКО высот"_qs) || figures.contains(u"Наибольшая ошибка"_qs)) << str(figures);
    EXPECT_FALSE(figures.contains(u"∞"_qs) || figures.contains(u"inf"_qs) || figures.contains(u"размаха"_qs)) << str(figures);
    EXPECT_TRUE(f->heightsWindow()->findChild<Label *>(QStringLiteral("noTruth"))->isVisible());
    const auto heights = f.window->heights();
    ASSERT_TRUE(heights);
    EXPECT_EQ(heights->slopes.columns, Side);
    // The outline went from the field into mask.png, through the window and into the heights, and
    // has to come out the same at each pixel.
    EXPECT_EQ(heights->field.inside, f.folder.field.inside);
}

TEST(PhotosWindow, ABadSetIsRefusedWithTheCoresSentenceAndNothingOnShowIsLost)
{
    PhotosForm f;
    PhotosWindow &w = *f.window;
    f.choose(f.folder.photographs, f.folder.lights, f.folder.mask);
    // The summary and the picture of the good recovery are kept here, before any refusal, and each
    // round below is compared with them.
    const QString summary = f.line("Summary")->caption();
    const QImage normals = w.normals()->image();
    // A photograph of another size; a truncated one; too few.
    const QString small = f.folder.dir.filePath(QStringLiteral("small.png"));
    // The pixels are never set; only the size of 32 against 64 matters.
    ASSERT_TRUE(QImage(32, 32, QImage::Format_Grayscale8).save(small, "PNG"));
    const QString cut = f.folder.dir.filePath(QStringLiteral("cut.png"));
    QFile whole(f.folder.photographs[0]);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    // A hundred bytes hold the PNG signature and header but not the whole picture, so the file
    // still looks like a PNG and fails only when its pixels are read.
    ASSERT_TRUE(writeFile(cut, whole.readAll().left(100)));
    // The first two sets have five files, as many as there are lights, so they can be refused only
    // for the bad file itself. The third has two good files and fails by its number.
    for (const QStringList &set : {QStringList(f.folder.photographs.mid(0, 4)) << small,
                                   QStringList(f.folder.photographs.mid(0, 4)) << cut,
                                   f.folder.photographs.mid(0, 2)}) {
        QString sentence;
        try {
            photos::ReadPhotos(set);
        } catch (const photos::PhotoError &error) {
            sentence = error.message();
        }
        // Makes sure that the core really refused the set; otherwise the status would be compared
        // with an empty text.
        ASSERT_FALSE(sentence.isEmpty());
        f.choose(set, f.folder.lights, f.folder.mask);
        EXPECT_EQ(f.line("status")->caption(), sentence);
        EXPECT_EQ(f.line("Summary")->caption(), summary);
        EXPECT_EQ(w.normals()->image(), normals);
    }
    // A refusal belongs on the status line, so nothing may have reached the message recorder.
    EXPECT_TRUE(f.recorder.messages().empty());
}

TEST(PhotosWindow, EachPicturesMenuSavesWhatItShows)
{
    PhotosForm f;
    PhotosWindow &w = *f.window;
    f.choose(f.folder.photographs, f.folder.lights, f.folder.mask);
    QTemporaryDir dir;
    std::vector<ZoomedPicture *> views = w.strip();
    // The photographs of the strip come first, then the three recovered pictures, so one loop
    // covers all eight.
    views.insert(views.end(), {w.normals(), w.albedo(), w.residual()});
    for (ZoomedPicture *view : views) {
        SCOPED_TRACE(str(view->objectName()));
        auto *menu = view->findChild<QMenu *>(view->objectName() + QStringLiteral("Menu"));
        ASSERT_NE(menu, nullptr);
        // The signal is sent without opening the menu, which would wait for a user. It comes
        // before the entries are looked up, so that whatever the menu prepares on opening is in
        // place.
        emit menu->aboutToShow();
        for (const auto &[entry, zoom] : {std::pair{"png1", 1}, {"png2", 2}, {"png4", 4}}) {
            QAction *action = menu->findChild<QAction *>(QString::fromLatin1(entry));
            ASSERT_NE(action, nullptr);
            QString name;
            // Keeps the file name the window proposes but moves it into the temporary directory,
            // and passes the full path out through name so the test can open what was saved.
            const auto previous = fileDialogs::replace([&](QWidget *, const QString &, const QString &proposed,
                                                           const QString &) {
                name = dir.filePath(QFileInfo(proposed).fileName());
                return name;
            });
            action->trigger();
            fileDialogs::replace(previous);
            QImage saved;
            ASSERT_TRUE(saved.load(name, "PNG")) << str(name);
            // Each pixel a block of zoom x zoom; transparent ones alike whatever colour they keep.
            const QImage shown = view->image().convertToFormat(QImage::Format_ARGB32_Premultiplied);
            const QImage file = saved.convertToFormat(QImage::Format_ARGB32_Premultiplied);
            ASSERT_EQ(file.size(), shown.size() * zoom);
            // Differences are counted, so a bad picture gives one failure instead of thousands.
            // Whole division finds the source pixel: at zoom 4 the saved columns 8 to 11 are all
            // compared with column 2 on show.
            int differing = 0;
            for (int y = 0; y < file.height(); ++y)
                for (int x = 0; x < file.width(); ++x)
                    differing += file.pixel(x, y) != shown.pixel(x / zoom, y / zoom);
            EXPECT_EQ(differing, 0) << zoom;
        }
        QAction *values = menu->findChild<QAction *>(QStringLiteral("values"));
        // Only the recovered pictures have values to save; a photograph's menu must not have that
        // entry.
        const bool recovered = view == w.normals() || view == w.albedo() || view == w.residual();
        EXPECT_EQ(values != nullptr, recovered);
        if (values) {
            QString name;
            const auto previous = fileDialogs::replace([&](QWidget *, const QString &, const QString &proposed,
                                                           const QString &) {
                name = dir.filePath(QFileInfo(proposed).fileName());
                return name;
            });
            values->trigger();
            fileDialogs::replace(previous);
            QFile file(name);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            // All three recovered pictures save the same table, byte for byte the one the core
            // makes from the same files.
            EXPECT_EQ(file.readAll(), photos::ValuesCsv(coreRecovery(f.folder)));
        }
    }
    EXPECT_TRUE(f.recorder.messages().empty());
}

} // namespace
