// SPDX-License-Identifier: GPL-3.0-or-later
// The surface window: opening it, the image it draws for every completed map
// and for its own controls, the links both ways with the map, height files,
// and its menu.
#include "support.h"

#include "app/probepanel.h"
#include "app/mapdrawing.h"
#include "app/sourcedrag.h"
#include "app/surfacewindow.h"
#include "figures/mapfigure.h"
#include "probe/probe.h"
#include "sphere/sphere.h"
#include "surface/surface.h"
#include "ui/zoomedpicture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace reflectance;

namespace {

// Collects the named widgets and actions of a surface window once, as raw pointers owned by that
// window, so it must not outlive it. The reference is declared before the pointers because members
// are initialised in declaration order and find() reads it.
struct SurfaceParts {
    explicit SurfaceParts(SurfaceWindow &w)
        : window(w), image(find<ZoomedPicture>("Image")), list(find<QComboBox>("SurfaceList")),
          side(find<QSpinBox>("Side")), heightScale(find<TextField>("HeightScale")),
          castShadows(find<QCheckBox>("CastShadows")), readOut(find<Label>("readOut")), status(find<Label>("status")),
          menu(find<QMenu>("menu")), saveImage2(find<QAction>("saveImage2")), saveValues(find<QAction>("saveValues"))
    {
    }
    // Ends the whole test program through qFatal when no child has both this type and this name,
    // so the tests can use the pointers without checking them for null.
    template <typename T> T *find(const char *name)
    {
        T *part = window.findChild<T *>(QString::fromLatin1(name));
        if (!part)
            qFatal("no %s", name);
        return part;
    }
    SurfaceWindow &window;
    ZoomedPicture *image;
    QComboBox *list;
    QSpinBox *side;
    TextField *heightScale;
    QCheckBox *castShadows;
    Label *readOut, *status;
    QMenu *menu;
    QAction *saveImage2, *saveValues;

    // The user picks an entry of the list.
    void choose(surface::Shape shape) const
    {
        // Emits the signal a pick by the user would send, since changing the index from code does
        // not send it. The enum value serves as the list index, so the entries must stay in the
        // order of surface::Shape. The emit leaves the list's own index alone; moving it is up to
        // the window.
        emit list->activated(int(shape));
        settle();
    }
    // The widget point at the centre of image pixel (c, r).
    QPoint pointOf(int c, int r) const
    {
        // Needs an image on show, as its width is the divisor. The half aims at the middle of the
        // pixel, so truncation cannot land on its neighbour: at zoom 1.5, column 1 gives int(2.25)
        // = 2, which is inside it, while int(1.5) = 1 would still belong to column 0. The
        // horizontal zoom serves for both directions.
        const QRect area = image->imageArea();
        const double zoom = double(area.width()) / image->image().width();
        return area.topLeft() + QPoint(int((c + 0.5) * zoom), int((r + 0.5) * zoom));
    }
};

// A loaded form that is on screen and active, with the parts of its surface window. The base is
// built first, so the form and its surface window exist when parts looks them up, even though that
// window has not been opened yet.
struct ShownForm : LoadedForm {
    ShownForm() : parts(*form->surfaceWindow())
    {
        form->show();
        // Shortcuts such as F4 reach only the active window, so the key test depends on this wait.
        QApplication::setActiveWindow(form.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    SurfaceWindow &surface() { return *form->surfaceWindow(); }
    void openSurface()
    {
        // Waits until the window is exposed before going on, because pointOf() relies on its final
        // geometry.
        surface().open();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&surface()));
        settle();
    }
    SurfaceParts parts;
};

// The image the core takes of the field for the map on show.
QImage imageOf(const Form1 &form, const surface::HeightField &field, bool cast = false)
{
    // Takes the inputs from the figure of the map on show, not from the form's fields, so a
    // comparison also proves that the window used the completed map. A map must have been drawn
    // before the call.
    surface::SurfaceInputs in;
    in.map = form.mapDrawing()->shown()->figure.inputs;
    in.castShadows = cast;
    return surface::RenderSurface(field, in);
}

// The SphereParts is temporary, but the array is returned by value and its pointers refer to lines
// of the form, so they stay valid afterwards.
std::array<LineControl *, 4> linkedCross(const Form1 &form) { return SphereParts(form).mapCross; }

bool anyVisible(const std::array<LineControl *, 4> &cross)
{
    return std::any_of(cross.begin(), cross.end(), [](LineControl *l) { return l->isVisible(); });
}

std::size_t marked(const ZoomedPicture &image)
{
    // The marks hold one byte per image pixel, in the same row-by-row order as the field's arrays,
    // with 1 for a marked pixel.
    return std::size_t(std::count(image.marks().begin(), image.marks().end(), uint8_t(1)));
}

TEST(SurfaceWindow, F4AndTheMapsMenuOpenIt)
{
    ShownForm f;
    SurfaceWindow &w = f.surface();
    EXPECT_FALSE(w.isVisible());
    // The key goes to a text field of the main form, so the shortcut has to work while the user is
    // typing there.
    QTest::keyClick(f.specularShare, Qt::Key_F4);
    settle();
    ASSERT_TRUE(w.isVisible());
    EXPECT_EQ(w.windowTitle(), u"Поверхность — Велинора"_qs);
    EXPECT_EQ(w.windowType(), Qt::Tool);
    EXPECT_EQ(w.windowModality(), Qt::NonModal);
    EXPECT_EQ(f.parts.status->caption(), u"Сначала постройте карту."_qs);
    EXPECT_FALSE(f.parts.saveImage2->isEnabled());
    QStringList surfaces;
    // The order matters as well as the texts: choose() passes shapes as indices, and the file test
    // picks the last entry as index 5.
    for (int i = 0; i < f.parts.list->count(); ++i)
        surfaces << f.parts.list->itemText(i);
    EXPECT_EQ(surfaces, (QStringList{u"Сфера"_qs, u"Ваза"_qs, u"Холмы"_qs, u"Конус"_qs, u"Пирамида"_qs, u"Из файла…"_qs}));
    EXPECT_EQ(f.parts.side->minimum(), 64);
    EXPECT_EQ(f.parts.side->maximum(), 1024);
    EXPECT_EQ(f.parts.side->value(), 256);
    EXPECT_FALSE(f.parts.castShadows->isChecked());
    w.close();

    // The window was closed just before, so this proves both the second way in and that the same
    // window can be opened again.
    QAction *entry = f->figureMenus()->actions().entryOf("surface");
    ASSERT_TRUE(f->figureMenus()->actions().mapMenu->actions().contains(entry));
    EXPECT_EQ(entry->text(), u"Показать поверхность"_qs);
    entry->trigger();
    settle();
    EXPECT_TRUE(w.isVisible());
}

TEST(SurfaceWindow, FollowsEveryCompletedMapAndItsOwnControls)
{
    ShownForm f;
    const SurfaceParts &s = f.parts;
    // The map is drawn before the window opens, so the opening itself has to pick up a map that is
    // already complete.
    renderWithSource(f, ModelMatte, "30", "20", 50);
    f.openSurface();
    EXPECT_EQ(s.image->image(), imageOf(*f, surface::BuiltInField(surface::Shape::Vase, 256, 1)));
    EXPECT_EQ(s.status->caption(), u"Ваза. Поверхность матовая, источник (30° ; 20°)"_qs);

    renderWithSource(f, ModelGlossy, "-20", "15", 50);
    EXPECT_EQ(s.image->image(), imageOf(*f, surface::BuiltInField(surface::Shape::Vase, 256, 1)));
    // Asserted because a refused move would leave the map as it was, and the comparison below
    // would then hold without testing anything.
    ASSERT_TRUE(f->drag()->placeAt(60, 200));
    settle();
    EXPECT_EQ(s.image->image(), imageOf(*f, surface::BuiltInField(surface::Shape::Vase, 256, 1)));

    s.choose(surface::Shape::Pyramid);
    s.side->setValue(128);
    settle();
    s.heightScale->setText(QStringLiteral("2"));
    // Setting the text does not finish an edit, so the signal is emitted by hand, as if the user
    // had pressed Enter or left the field.
    emit s.heightScale->editingFinished();
    settle();
    s.castShadows->setChecked(true);
    settle();
    // One comparison covers all four changes (shape, side 128, height scale 2, cast shadows), so
    // any control that was ignored shows up as a different image.
    EXPECT_EQ(s.image->image(), imageOf(*f, surface::BuiltInField(surface::Shape::Pyramid, 128, 2), true));
    EXPECT_TRUE(s.status->caption().startsWith(u"Пирамида. Поверхность глянцевая"_qs)) << str(s.status->caption());

    // A height scale the field cannot take changes nothing on show.
    const QImage before = s.image->image();
    // Zero, a negative, a non-number and a number that is too large. No good value is set in
    // between, so the image has to survive several refusals in a row.
    for (const char *bad : {"0", "-1", "x", "1e9"}) {
        s.heightScale->setText(QString::fromLatin1(bad));
        emit s.heightScale->editingFinished();
        settle();
        EXPECT_EQ(s.image->image(), before) << bad;
        EXPECT_EQ(s.heightScale->foreColor(), colours::Red) << bad;
    }
    // A refused height scale is reported by the red text alone, without a message box.
    EXPECT_TRUE(f.recorder.messages().empty());
}

TEST(SurfaceWindow, PointerOnTheImageMarksTheMapPixelOfItsOrientation)
{
    ShownForm f;
    const SurfaceParts &s = f.parts;
    renderWithSource(f, ModelGlossy, "30", "20", 50);
    f.openSurface();
    s.choose(surface::Shape::Sphere);
    const surface::HeightField &field = f.surface().field();
    // Kept for the last check: the cross is made of line controls lying over the map, so the
    // stored map image must come out unchanged.
    const QImage storedMap = f.map->image();
    for (const auto &[c, r] : {std::pair{128, 128}, {100, 60}, {200, 150}}) {
        QTest::mouseMove(s.image, s.pointOf(c, r));
        const std::size_t i = field.at(c, r);
        ASSERT_TRUE(field.inside[i]);
        // The expected place is computed from the field's own slopes at that pixel, independently
        // of the pointer handling under test.
        const auto pixel = probe::MapPixelOf(f->probePanel()->inputs(), field.p[i], field.q[i]);
        ASSERT_TRUE(pixel);
        const auto cross = linkedCross(*f);
        EXPECT_TRUE(cross[0]->isVisible());
        // The first line of the cross starts two pixels left of the marked pixel, in its row.
        EXPECT_EQ(cross[0]->x1(), float(pixel->x() - 2));
        EXPECT_EQ(cross[0]->y1(), float(pixel->y()));
        EXPECT_TRUE(s.readOut->caption().startsWith(u"σx "_qs + f.sigmaXReadOut->caption())) << str(s.readOut->caption());
        EXPECT_TRUE(s.readOut->caption().contains(u"    z "_qs)) << str(s.readOut->caption());
    }
    // Off the domain: no cross, no read-out.
    QTest::mouseMove(s.image, s.pointOf(2, 2));
    EXPECT_FALSE(anyVisible(linkedCross(*f)));
    EXPECT_TRUE(s.readOut->caption().isEmpty());
    // Brings the cross back first, so that closing the window has something to hide.
    QTest::mouseMove(s.image, s.pointOf(128, 128));
    f.surface().close();
    EXPECT_FALSE(anyVisible(linkedCross(*f)));
    EXPECT_EQ(f.map->image(), storedMap);
}

TEST(SurfaceWindow, PointerOnTheMapMarksEveryPixelOfThatOrientationOrBrightness)
{
    ShownForm f;
    const SurfaceParts &s = f.parts;
    renderWithSource(f, ModelMatte, "30", "20", 50);
    f.openSurface();
    s.choose(surface::Shape::Pyramid);
    const surface::HeightField &field = f.surface().field();
    const QImage shownImage = s.image->image();

    // The face of +x has the orientation (0.25, 0): at scale 50 the map pixel
    // (148.5 + 12.5, 148.5). The other faces lie 12 pixels away or more.
    std::size_t face = 0;
    // Comparing floats exactly is sound here because 0.25 has an exact binary form. The count is
    // the expected number of marks.
    for (std::size_t i = 0; i < field.size(); ++i)
        face += field.inside[i] && field.p[i] == 0.25f && field.q[i] == 0.0f;
    // Guards against an empty face, for which the comparison with the marks would prove little.
    ASSERT_GT(face, 1000u);
    // Whole pixels of the point worked out above: 161 and 148.5 truncate to (161, 148).
    QTest::mouseMove(f.map->client(), QPoint(161, 148));
    EXPECT_EQ(marked(*s.image), face);
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (s.image->marks()[i]) {
            ASSERT_EQ(field.p[i], 0.25f) << i;
        }
    }
    // Shown inverted, not stored.
    EXPECT_EQ(s.image->image(), shownImage);
    // Finds the first marked pixel and splits its index into column and row. With 256 columns,
    // index 1000 is column 232 of row 3, as 3 * 256 + 232 = 1000.
    const std::size_t i = std::size_t(std::find(s.image->marks().begin(), s.image->marks().end(), 1) -
                                      s.image->marks().begin());
    const int c = int(i % std::size_t(field.columns)), r = int(i / std::size_t(field.columns));
    // The exclusive or flips the three colour bytes and leaves alpha alone: 0xff102030 becomes
    // 0xffefdfcf.
    EXPECT_EQ(s.image->shownImage().pixel(c, r) ^ 0x00ffffffu, shownImage.pixel(c, r));

    // Between the faces, at the zenith: none has that orientation.
    QTest::mouseMove(f.map->client(), QPoint(148, 148));
    EXPECT_EQ(marked(*s.image), 0u);

    // With Shift: every pixel of the brightness under the pointer, within
    // the first band's tolerance. The face of +x and no other is as bright.
    QTest::mouseMove(f.map->client(), QPoint(161, 148), Qt::ShiftModifier);
    // The move event carries the modifier to the application's state.
    QMouseEvent move(QEvent::MouseMove, QPointF(161, 148), f.map->client()->mapToGlobal(QPointF(161, 148)),
                     Qt::NoButton, Qt::NoButton, Qt::ShiftModifier);
    QApplication::sendEvent(f.map->client(), &move);
    const Lighting light = f->mapDrawing()->shown()->figure.inputs.lighting();
    // Turns the pointer's pixel on the 297 by 297 map into an orientation at the scale in use, so
    // the brightness there is computed rather than read from the map's colours.
    const auto at = PositionAt(161, 148, 297, 297, f->state().mapScale);
    const double under = surface::BrightnessOf(light, at.pointP, at.pointQ).phi;
    std::size_t expected = 0;
    // Counts by brute force over the pixels inside the domain. The 0.005 is the default tolerance
    // of the first band, which this test leaves unchanged.
    for (std::size_t k = 0; k < field.size(); ++k)
        expected += field.inside[k]
                    && std::fabs(surface::BrightnessOf(light, field.p[k], field.q[k]).phi - under) <= 0.005;
    EXPECT_EQ(marked(*s.image), expected);
    // Without this, two zero counts would pass as a match.
    EXPECT_GT(expected, 0u);

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(f.map->client(), &leave);
    EXPECT_EQ(marked(*s.image), 0u);
}

// A greyscale PNG of these values, or a colour one.
QString writePng(const QTemporaryDir &dir, const char *name, QImage image)
{
    const QString path = dir.filePath(QString::fromLatin1(name));
    // An EXPECT, because the ASSERT macros cannot be used in a function that returns a value.
    EXPECT_TRUE(image.save(path, "PNG"));
    return path;
}

TEST(SurfaceWindow, HeightFilesAreReadOrRefusedWithTheirReason)
{
    ShownForm f;
    const SurfaceParts &s = f.parts;
    renderWithSource(f, ModelMatte, "30", "20", 50);
    f.openSurface();
    const QImage vase = s.image->image();

    QTemporaryDir dir;
    QImage colour(40, 30, QImage::Format_RGB32);
    // The channels differ, so the file cannot pass for a greyscale one.
    colour.fill(qRgb(200, 10, 10));
    QImage grey(40, 30, QImage::Format_Grayscale8);
    for (int r = 0; r < grey.height(); ++r)
        for (int c = 0; c < grey.width(); ++c)
            grey.scanLine(r)[c] = uchar(c < 20 ? 0 : 200);
    const QString colourPath = writePng(dir, "colour.png", colour);
    const QString greyPath = writePng(dir, "step.png", grey);
    const QString missing = dir.filePath(QStringLiteral("missing.png"));

    QString answer;
    const auto previous = fileDialogs::replaceOpen([&](QWidget *, const QString &, const QString &, const QString &) {
        return answer;
    });
    for (const QString &refused : {colourPath, missing}) {
        answer = refused;
        emit s.list->activated(5);
        settle();
        // Exactly one message for each refusal. It is cleared below so that the next round counts
        // from zero.
        ASSERT_EQ(f.recorder.messages().size(), 1u) << str(refused);
        EXPECT_FALSE(f.recorder.messages().front().text.isEmpty());
        f.recorder.clear();
        // The list returns to the surface still on show instead of staying on the file entry.
        EXPECT_EQ(s.list->currentIndex(), int(surface::Shape::Vase));
        EXPECT_EQ(s.image->image(), vase);
    }
    // No wait on a FIFO, and a device is no empty file: each said for what it is.
    const QString fifo = dir.filePath(QStringLiteral("fifo.png")), zero = dir.filePath(QStringLiteral("zero.png"));
    // Opening a FIFO for reading normally blocks until a writer appears, and this one has none, so
    // a plain open would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    // A link suffices: the message must name the link but describe the device it points to.
    ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(zero).constData()), 0);
    for (const auto &[refused, says] : {std::pair{fifo, u"«fifo.png» — канал (FIFO), а не обычный файл."_qs},
                                        {zero, u"«zero.png» — символьное устройство, а не обычный файл."_qs}}) {
        answer = refused;
        emit s.list->activated(5);
        ASSERT_EQ(f.recorder.messages().size(), 1u) << str(refused);
        EXPECT_EQ(f.recorder.messages().front().text, says);
        f.recorder.clear();
        EXPECT_EQ(s.list->currentIndex(), int(surface::Shape::Vase));
    }
    answer.clear(); // cancelled
    emit s.list->activated(5);
    settle();
    EXPECT_TRUE(f.recorder.messages().empty());
    EXPECT_EQ(s.image->image(), vase);

    answer = greyPath;
    emit s.list->activated(5);
    settle();
    EXPECT_TRUE(f.recorder.messages().empty());
    EXPECT_EQ(s.list->currentIndex(), 5);
    // Loading a file sets the height scale to 0.1, written with the decimal separator in use. The
    // expected field below is built with the same 0.1.
    EXPECT_EQ(s.heightScale->text(), u"0"_qs + rt::decimalSeparator() + u"1"_qs);
    EXPECT_EQ(s.image->image(), imageOf(*f, surface::FileField(surface::ReadHeightFile(greyPath), 0.1)));
    // A file keeps its own size; the side of 256 applies to the built-in shapes.
    EXPECT_EQ(s.image->image().size(), QSize(40, 30));
    fileDialogs::replaceOpen(previous);
}

TEST(SurfaceWindow, ItsMenuSavesTheImageAndItsValues)
{
    ShownForm f;
    const SurfaceParts &s = f.parts;
    renderWithSource(f, ModelRocky, "30", "20", 50);
    f.openSurface();
    s.choose(surface::Shape::Cone);
    QStringList texts;
    for (QAction *action : s.menu->actions())
        if (!action->isSeparator())
            texts << action->text();
    EXPECT_EQ(texts, (QStringList{u"Копировать изображение"_qs, u"Сохранить изображение…"_qs,
                                  u"Сохранить изображение ×2…"_qs, u"Сохранить изображение ×4…"_qs,
                                  u"Сохранить значения…"_qs, u"Восстановить форму…"_qs,
                                  u"Форма по одному изображению…"_qs}));
    QTemporaryDir dir;
    QStringList proposed;
    // Records the name the window proposes and redirects the file into the temporary directory, so
    // the test checks the name and can still read the result.
    const auto previous = fileDialogs::replace([&](QWidget *, const QString &, const QString &name, const QString &) {
        proposed << QFileInfo(name).fileName();
        return dir.filePath(QFileInfo(name).fileName());
    });
    s.saveImage2->trigger();
    settle();
    ASSERT_EQ(proposed.size(), 1);
    EXPECT_EQ(proposed.back(), u"velinora-cone-rocky-30-20-x2.png"_qs);
    QImage saved;
    ASSERT_TRUE(saved.load(dir.filePath(proposed.back()), "PNG"));
    // A loaded PNG may come back in another pixel format, and images of different formats do not
    // compare equal, so it is converted first.
    EXPECT_EQ(saved.convertToFormat(QImage::Format_RGB32), figures::Enlarged(s.image->image(), 2));
    // The description stored in the PNG begins with the command that draws the same surface. Only
    // the beginning is compared, so the rest of the text is free to vary.
    EXPECT_TRUE(saved.text(QStringLiteral("Description"))
                    .startsWith(u"Surface image, drawn by: velinora image --surface cone "
                                u"--size 256 --height-scale 1 --model rocky"_qs))
        << str(saved.text(QStringLiteral("Description")));

    s.saveValues->trigger();
    settle();
    EXPECT_EQ(proposed.back(), u"velinora-cone-rocky-30-20.csv"_qs);
    QFile csv(dir.filePath(proposed.back()));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    surface::SurfaceInputs in;
    in.map = f->mapDrawing()->shown()->figure.inputs;
    // Compared byte for byte with the core's own output for the same field and map inputs, so the
    // window may add nothing of its own.
    EXPECT_EQ(csv.readAll(), surface::SurfaceValuesCsv(f.surface().field(), in));
    EXPECT_TRUE(f.recorder.messages().empty());
    fileDialogs::replace(previous);
}

} // namespace
