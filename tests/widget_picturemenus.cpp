// SPDX-License-Identifier: GPL-3.0-or-later
// Every lab picture's context menu saves what the picture shows: the
// recovery window's six pictures, the heights section (PNG, SVG, CSV) and
// the solids; the pictures take the focus, open their menu from the
// keyboard, and the arrow keys probe them as the pointer does.
#include "support.h"

#include "filetargets.h"

#include "app/heightswindow.h"
#include "runtime/language.h"
#include "app/recoverywindow.h"
#include "app/surfacewindow.h"
#include "figures/mapfigure.h"
#include "stereo/stereo.h"
#include "ui/reliefview.h"
#include "ui/sectionplot.h"
#include "ui/shapeview.h"
#include "ui/zoomedpicture.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace reflectance;

namespace {

// The form with the hills at 64 recovered and their heights open.
struct LabForm : LoadedForm {
    // Non-fatal EXPECT here, since gtest's ASSERT macros cannot be used in a constructor. If a
    // step fails, the test body still runs and fails on what it then misses.
    LabForm()
    {
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        // The model and the two source angles come back in the names of the saved files, as
        // "matte-30-20".
        renderWithSource(*this, ModelMatte, "30", "20", 50);
        SurfaceWindow &surface = *form->surfaceWindow();
        surface.open();
        // The signal is emitted by hand because setting a combo box's index in code does not emit
        // activated(). The argument is the shape's enum value, so the list's entries must stand in
        // the enum's order.
        emit surface.findChild<QComboBox *>(QStringLiteral("SurfaceList"))->activated(int(surface::Shape::Hills));
        // The side sets the numbers the tests below expect: 64 columns in the section's CSV, row
        // 32 as its start, and (32, 32) as the middle of a picture.
        surface.findChild<QSpinBox *>(QStringLiteral("Side"))->setValue(64);
        settle();
        surface.findChild<QPushButton *>(QStringLiteral("Recover"))->click();
        settle();
        form->recoveryWindow()->findChild<QPushButton *>(QStringLiteral("Heights"))->click();
        settle();
    }
};

TEST(PictureMenus, EachRecoveryPictureSavesItselfAndTheValues)
{
    LabForm f;
    RecoveryWindow &w = *f->recoveryWindow();
    QTemporaryDir dir;
    struct Row {
        const char *name, *stem;
    };
    // Each row pairs the view's object name with the part its file name ends on. Renaming a view
    // or a file stem has to be followed here.
    for (const Row &row : {Row{"Brightness1", "brightness1"}, Row{"Brightness2", "brightness2"},
                           Row{"Brightness3", "brightness3"}, Row{"Recovered", "recovered"}, Row{"True", "true"},
                           Row{"Error", "error"}}) {
        SCOPED_TRACE(row.name);
        auto *view = w.findChild<ZoomedPicture *>(QString::fromLatin1(row.name));
        ASSERT_NE(view, nullptr);
        ASSERT_FALSE(view->image().isNull());
        // The first pair fixes the element type, which the bare braces after it then take.
        for (const auto &[entry, zoom] : {std::pair{"png1", 1}, {"png2", 2}, {"png4", 4}}) {
            const QString name = saveFrom(view, entry, dir);
            EXPECT_EQ(name, QStringLiteral("velinora-hills-matte-30-20-%1%2.png")
                                .arg(QString::fromLatin1(row.stem), figures::ZoomSuffix(zoom)));
            QImage saved;
            // Naming the format makes the load depend on the content being PNG and not merely on
            // the file's suffix.
            ASSERT_TRUE(saved.load(dir.filePath(name), "PNG"));
            // Both sides go to one pixel format, so that only the pixels are compared and not the
            // way the PNG reader happens to store them. The saved picture is the view's source
            // image enlarged, whatever size the view has on the screen.
            EXPECT_EQ(saved.convertToFormat(QImage::Format_RGB32),
                      figures::Enlarged(view->image().convertToFormat(QImage::Format_RGB32), zoom));
            // Compared as a std::string, because == on two char pointers would compare addresses.
            // The PNG's Description text has to carry the command line that repeats the recovery.
            if (std::string(row.name) == "Recovered") {
                EXPECT_TRUE(saved.text(QStringLiteral("Description")).contains(u"velinora recover --surface hills"_qs))
                    << str(saved.text(QStringLiteral("Description")));
            }
        }
        // The values entry gives the same CSV from each of the six pictures: the whole recovery,
        // not the one picture's pixels.
        const QString csv = saveFrom(view, "values", dir);
        EXPECT_EQ(contentOfFile(dir.filePath(csv)), recovery::RecoveryValuesCsv(*w.images(), *w.result()));
    }
    EXPECT_TRUE(f.recorder.messages().empty());
}

TEST(PictureMenus, TheSectionSavesAsPngSvgAndCsvAndTheSolidsAsPng)
{
    LabForm f;
    HeightsWindow &w = *f->heightsWindow();
    QTemporaryDir dir;
    auto *section = w.findChild<SectionPlot *>(QStringLiteral("section"));
    const SectionPlot::Section &s = section->section();
    // The section starts at the middle row, 64 / 2 = 32, and the file name expected below carries
    // that number.
    ASSERT_EQ(s.row, 32);
    const QString png = saveFrom(section, "png2", dir);
    EXPECT_EQ(png, u"velinora-hills-matte-30-20-heights-section-32-x2.png"_qs);
    QImage saved;
    ASSERT_TRUE(saved.load(dir.filePath(png), "PNG"));
    // Unlike the recovery's pictures, the plot has no source image to enlarge: its size on the
    // screen times the zoom gives the size of the PNG.
    EXPECT_EQ(saved.size(), section->size() * 2);
    const QByteArray svg = contentOfFile(dir.filePath(saveFrom(section, "svg", dir)));
    EXPECT_TRUE(svg.contains("<svg")) << svg.left(200).toStdString();
    // Either element will do for the curves, but a section stored only as an embedded bitmap would
    // fail.
    EXPECT_TRUE(svg.contains("<path") || svg.contains("<polyline")) << svg.left(400).toStdString();

    // Splitting leaves an empty piece after the last newline, so 64 columns give 64 + 2 pieces:
    // the header, the columns and that empty one.
    const QList<QByteArray> lines = contentOfFile(dir.filePath(saveFrom(section, "values", dir))).split('\n');
    ASSERT_GT(lines.size(), 2);
    EXPECT_EQ(lines[0], "x,z_true,z_recovered");
    // The hills fill the rectangle: a line per column, each height as the plot has it.
    ASSERT_EQ(lines.size(), 64 + 2);
    for (int c = 0; c < 64; ++c) {
        const QList<QByteArray> cells = lines[c + 1].split(',');
        ASSERT_EQ(cells.size(), 3);
        EXPECT_EQ(cells[0].toInt(), c);
        // No tolerance: the CSV must write enough digits for each height to read back as exactly
        // the number the plot holds.
        EXPECT_EQ(cells[1].toDouble(), s.truth[std::size_t(c)]);
        EXPECT_EQ(cells[2].toDouble(), s.recovered[std::size_t(c)]);
    }

    auto *solids = w.findChild<ShapeView *>(QStringLiteral("shapes"));
    for (const auto &[entry, zoom] : {std::pair{"png1", 1}, {"png4", 4}}) {
        QImage image;
        ASSERT_TRUE(image.load(dir.filePath(saveFrom(solids, entry, dir)), "PNG"));
        EXPECT_EQ(image.size(), solids->size() * zoom);
        // Only at zoom 1 can the file be compared with a grab of the widget, which has the size on
        // the screen. At 4 just the size is checked.
        if (zoom == 1) {
            EXPECT_EQ(image.convertToFormat(QImage::Format_RGB32),
                      solids->grab().toImage().convertToFormat(QImage::Format_RGB32));
        }
    }
    EXPECT_TRUE(f.recorder.messages().empty());
}

TEST(PictureMenus, PicturesTakeTheFocusOpenTheirMenuFromTheKeyboardAndAreProbedByTheArrows)
{
    LabForm f;
    RecoveryWindow &w = *f->recoveryWindow();
    // A widget has the focus only while its window is the active one, and LabForm opened the
    // heights last.
    QApplication::setActiveWindow(&w);
    auto *view = w.findChild<ZoomedPicture *>(QStringLiteral("Recovered"));
    view->setFocus();
    ASSERT_TRUE(view->hasFocus());
    QTest::keyClick(view, Qt::Key_F10, Qt::ShiftModifier);
    // The menu has to be opened without blocking: one run by exec() would keep the key click above
    // from returning.
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->objectName(), u"RecoveredMenu"_qs);
    // An open popup takes the keyboard, so it is closed before the arrow keys are tried.
    menu->close();

    // The arrows move a probe from the middle: the read-out and the map's overlay follow it.
    view->setFocus();
    // The first arrow only sets the probe down in the middle, (32, 32). The next Right steps one
    // pixel to 33, and Down with Shift steps ten, 32 + 10 = 42.
    QTest::keyClick(view, Qt::Key_Right);
    ASSERT_TRUE(view->keyProbe());
    EXPECT_EQ(*view->keyProbe(), QPoint(32, 32));
    QTest::keyClick(view, Qt::Key_Right);
    QTest::keyClick(view, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(*view->keyProbe(), QPoint(33, 42));
    EXPECT_FALSE(w.findChild<Label *>(QStringLiteral("readOut"))->caption().isEmpty());
    EXPECT_FALSE(f.map->overlayImage().isNull());
    // Escape ends the probe, and the mark on the map goes with it.
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_TRUE(f.map->overlayImage().isNull());

    // The section's row by the keys, the solids turned by them.
    HeightsWindow &h = *f->heightsWindow();
    auto *relief = h.findChild<QWidget *>(QStringLiteral("trueRelief"));
    // One step down from the start row 32. The key goes to the true relief, and the section
    // follows.
    QTest::keyClick(relief, Qt::Key_Down);
    EXPECT_EQ(h.findChild<SectionPlot *>(QStringLiteral("section"))->section().row, 33);
    auto *solids = h.findChild<ShapeView *>(QStringLiteral("shapes"));
    // An arrow turns the solids by 5 degrees, and Home brings the starting view back.
    QTest::keyClick(solids, Qt::Key_Left);
    EXPECT_EQ(solids->azimuth(), ShapeView::StartAzimuth - 5);
    QTest::keyClick(solids, Qt::Key_Home);
    EXPECT_EQ(solids->azimuth(), ShapeView::StartAzimuth);
}

TEST(PictureMenus, F5AndF7OpenTheRecoveryAndTheHeightsFromAnyWindow)
{
    // A LoadedForm and not a LabForm, so nothing is recovered yet: F5 alone has to produce the
    // result checked below.
    LoadedForm f;
    f->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.form.get()));
    renderWithSource(f, ModelMatte, "30", "20", 50);
    QApplication::setActiveWindow(f.form.get());
    QTest::keyClick(f.specularShare, Qt::Key_F5);
    settle();
    ASSERT_TRUE(f->recoveryWindow()->isVisible());
    EXPECT_TRUE(f->recoveryWindow()->result());
    QApplication::setActiveWindow(f->recoveryWindow());
    QTest::keyClick(f->recoveryWindow(), Qt::Key_F7);
    settle();
    ASSERT_TRUE(f->heightsWindow()->isVisible());
    EXPECT_FALSE(f->heightsWindow()->findChild<Label *>(QStringLiteral("figures"))->caption().isEmpty());
}

// Each window's key opens it from inside another lab window, which then
// has the focus, as well as from the map.
struct WindowKey {
    const char *what;
    Qt::Key key;
    // Returns the base class, so that one table can hold windows of different classes.
    std::function<QWidget *(Form1 &)> window;
};

const std::vector<WindowKey> WindowKeys{
    {"F3 the sphere", Qt::Key_F3, [](Form1 &f) -> QWidget * { return f.sphereWindow(); }},
    {"F4 the surface", Qt::Key_F4, [](Form1 &f) -> QWidget * { return f.surfaceWindow(); }},
    {"F5 the recovery", Qt::Key_F5, [](Form1 &f) -> QWidget * { return f.recoveryWindow(); }},
    {"F7 the heights", Qt::Key_F7, [](Form1 &f) -> QWidget * { return f.heightsWindow(); }},
};

TEST(PictureMenus, EachWindowsKeyOpensItFromEveryWindow)
{
    LoadedForm f;
    f->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.form.get()));
    renderWithSource(f, ModelMatte, "30", "20", 50);
    // Opened in this order because the recovery is opened from the surface and the heights from
    // the recovery. The loops below then only hide and show them, for 4 × 3 = 12 pairs.
    f->surfaceWindow()->open();
    settle();
    f->recoveryWindow()->open(f->surfaceWindow());
    settle();
    f->heightsWindow()->open(f->recoveryWindow());
    settle();
    const std::array<LabWindow *, 4> windows{f->sphereWindow(), f->surfaceWindow(), f->recoveryWindow(),
                                             f->heightsWindow()};
    for (LabWindow *from : windows) {
        for (const WindowKey &row : WindowKeys) {
            SCOPED_TRACE(row.what);
            QWidget *window = row.window(*f);
            if (window == from)
                continue;
            // Every window is hidden first, or one still open from an earlier pair would pass
            // without its key having worked.
            for (LabWindow *w : windows)
                w->hide();
            from->openBeside(nullptr);
            QApplication::setActiveWindow(from);
            // The key goes where a real press would: to the widget with the focus, or to the
            // window itself when none has it.
            QTest::keyClick(from->focusWidget() ? from->focusWidget() : from, row.key);
            settle();
            EXPECT_TRUE(window->isVisible()) << "from " << str(from->windowTitle());
        }
    }
}

TEST(PictureMenus, TheArrowsProbeTheSphereAsThePointerDoes)
{
    LoadedForm f;
    f->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.form.get()));
    renderWithSource(f, ModelMatte, "30", "20", 50);
    f->sphereWindow()->open();
    settle();
    const SphereParts s(*f.form);
    QTest::keyClick(s.Sphere, Qt::Key_Right);
    // From the centre, facing the viewer: the map's centre.
    EXPECT_TRUE(s.mapCross[0]->isVisible());
    EXPECT_FALSE(s.readOut->caption().isEmpty());
    // Only the direction is checked: a step right on the sphere must move the map's cross right.
    const float first = s.mapCross[0]->x1();
    QTest::keyClick(s.Sphere, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_GT(s.mapCross[0]->x1(), first);
}

// One sentence on each control of the lab windows: what it does.
TEST(PictureMenus, EveryControlOfTheLabWindowsSaysWhatItDoes)
{
    LabForm f;
    f->sphereWindow()->open();
    settle();
    // The type is spelled out because four pointers to different classes give none to deduce.
    for (QWidget *window : std::initializer_list<QWidget *>{f->sphereWindow(), f->surfaceWindow(), f->recoveryWindow(),
                                                            f->heightsWindow()}) {
        for (QWidget *control : window->findChildren<QWidget *>()) {
            // A spin box holds a line edit of its own; that inner one is left out, as the spin box
            // itself is checked.
            const bool own = !qobject_cast<QLineEdit *>(control) || !qobject_cast<QAbstractSpinBox *>(control->parent());
            const bool kind = qobject_cast<QAbstractButton *>(control) || qobject_cast<QComboBox *>(control)
                              || qobject_cast<QAbstractSpinBox *>(control) || qobject_cast<QLineEdit *>(control)
                              || qobject_cast<ZoomedPicture *>(control) || qobject_cast<ReliefView *>(control)
                              || qobject_cast<ShapeView *>(control) || qobject_cast<SectionPlot *>(control)
                              || qobject_cast<PictureBox *>(control);
            if (!kind || !own)
                continue;
            const QString tip = control->toolTip();
            // An empty tip fails here too. EXPECT lets the loop go on, so one run lists every
            // control at fault.
            EXPECT_TRUE(tip.endsWith(u'.')) << window->windowTitle().toStdString() << " "
                                            << control->metaObject()->className() << " "
                                            << control->objectName().toStdString() << ": " << tip.toStdString();
        }
    }
}

TEST(PictureMenus, TheHeightsStatusNamesTheSurfaceInTheLanguageInForce)
{
    // Declared before the form, so that the windows are built and their captions written with
    // English in force, and so that it outlives them.
    const Translation english(Language::English);
    LabForm f;
    EXPECT_EQ(f->heightsWindow()->findChild<Label *>(QStringLiteral("status"))->caption(), u"Hills, 64 × 64 pixels"_qs);
}

} // namespace
