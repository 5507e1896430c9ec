// SPDX-License-Identifier: GPL-3.0-or-later
// Where the laboratory's windows open: each alone, and all in turn, wholly
// inside the available geometry of the main window's screen, none over
// another one's title bar; and a window made larger shows its pictures
// larger. Run on whatever screen the platform gives (placement_xcb runs it
// under Xvfb at 1024 × 768, 1366 × 768 and 1920 × 1080).
#include "support.h"

#include "app/heightswindow.h"
#include "app/labwindow.h"
#include "app/photoswindow.h"
#include "app/spherewindow.h"
#include "app/recoverywindow.h"
#include "app/sfswindow.h"
#include "app/surfacewindow.h"
#include "ui/reliefview.h"
#include "ui/zoomedpicture.h"

#include <QApplication>
#include <QPushButton>
#include <QSpinBox>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace reflectance;

namespace {

struct LabRow {
    const char *name;
    std::function<QWidget *(Form1 &)> open;
};

const std::vector<LabRow> &labWindows()
{
    static const std::vector<LabRow> rows{
        {"sphere", [](Form1 &f) -> QWidget * {
             f.sphereWindow()->open();
             return f.sphereWindow();
         }},
        {"surface", [](Form1 &f) -> QWidget * {
             f.surfaceWindow()->open();
             return f.surfaceWindow();
         }},
        {"recovery", [](Form1 &f) -> QWidget * {
             f.recoveryWindow()->open(f.surfaceWindow());
             return f.recoveryWindow();
         }},
        {"heights", [](Form1 &f) -> QWidget * {
             f.recoveryWindow()->open(f.surfaceWindow());
             settle();
             f.heightsWindow()->open(f.recoveryWindow());
             return f.heightsWindow();
         }},
        {"photographs", [](Form1 &f) -> QWidget * {
             auto *photos = f.findChild<PhotosWindow *>();
             photos->open();
             return photos;
         }},
        {"sfs", [](Form1 &f) -> QWidget * {
             f.surfaceWindow()->open();
             settle();
             f.sfsWindow()->open(f.surfaceWindow());
             return f.sfsWindow();
         }},
    };
    return rows;
}

// The form on show at the screen's top left with a map, as a user starts.
struct StartedForm : LoadedForm {
    StartedForm()
    {
        form->move(form->screen()->availableGeometry().topLeft());
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        renderWithSource(*this, ModelMatte, "30", "20", 50);
    }
};

void expectOnScreen(QWidget *window, const char *name)
{
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window)) << name;
    settle();
    const QRect available = window->screen()->availableGeometry();
    EXPECT_TRUE(available.contains(window->frameGeometry()))
        << name << " at " << window->frameGeometry().x() << "," << window->frameGeometry().y() << " "
        << window->frameGeometry().width() << "×" << window->frameGeometry().height() << " on "
        << available.width() << "×" << available.height();
}

TEST(LabPlacement, EachWindowAloneLiesWhollyOnTheScreen)
{
    for (const LabRow &row : labWindows()) {
        StartedForm f;
        expectOnScreen(row.open(*f.form), row.name);
    }
}

TEST(LabPlacement, AllOpenedInTurnLieOnTheScreenClearOfEachOthersTitleBars)
{
    StartedForm f;
    std::vector<QWidget *> open;
    for (const LabRow &row : labWindows()) {
        QWidget *window = row.open(*f.form);
        expectOnScreen(window, row.name);
        open.push_back(window);
    }
    for (QWidget *a : open) {
        for (QWidget *b : open) {
            if (a == b || !a->isVisible() || !b->isVisible())
                continue;
            const QRect title(b->frameGeometry().topLeft(), QSize(b->frameGeometry().width(), LabWindow::TitleBand));
            // Only the one opened later may come near the other's title bar.
            if (std::find(open.begin(), open.end(), a) > std::find(open.begin(), open.end(), b)) {
                EXPECT_FALSE(a->frameGeometry().intersects(title))
                    << a->windowTitle().toStdString() << " over " << b->windowTitle().toStdString();
            }
        }
    }
}

// The placement itself, on screens too small for the windows beside each other.
TEST(LabPlacement, BesideWhereThereIsRoomElseOverTheParentClearOfTitleBars)
{
    const QRect screen(0, 0, 1024, 768);
    const QRect parent(0, 0, 810, 515);
    // Room below the parent.
    EXPECT_EQ(LabWindow::placement(screen, parent, {300, 200}, {}), QRect(0, 523, 300, 200));
    // Room on the right.
    EXPECT_EQ(LabWindow::placement(screen, parent, {200, 400}, {}), QRect(818, 0, 200, 400));
    // None: over the parent, offset, and further for a window whose title bar is there.
    const QRect over = LabWindow::placement(screen, parent, {700, 600}, {});
    EXPECT_TRUE(screen.contains(over));
    EXPECT_EQ(over.topLeft(), QPoint(32, 32));
    const QRect next = LabWindow::placement(screen, parent, {700, 600}, {over});
    EXPECT_TRUE(screen.contains(next));
    EXPECT_FALSE(next.intersects(QRect(over.topLeft(), QSize(over.width(), LabWindow::TitleBand))));
    // Larger than the screen: cut to it.
    EXPECT_EQ(LabWindow::placement(screen, parent, {1200, 900}, {}).size(), screen.size());
}

TEST(LabPlacement, AWindowMadeLargerShowsItsPicturesLarger)
{
    StartedForm f;
    struct Picture {
        const char *row, *name;
    };
    for (const Picture &p : {Picture{"surface", "Image"}, Picture{"recovery", "Recovered"}, Picture{"heights", "trueRelief"}}) {
        const auto row = std::find_if(labWindows().begin(), labWindows().end(),
                                      [&](const LabRow &r) { return std::string(r.name) == p.row; });
        QWidget *window = row->open(*f.form);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        settle();
        QWidget *picture = window->findChild<QWidget *>(QString::fromLatin1(p.name));
        ASSERT_NE(picture, nullptr) << p.name;
        const auto shownWidth = [&] {
            if (auto *zoomed = qobject_cast<ZoomedPicture *>(picture))
                return double(zoomed->imageArea().width());
            return qobject_cast<ReliefView *>(picture)->pictureArea().width();
        };
        window->resize(window->minimumSizeHint());
        QApplication::processEvents();
        const double small = shownWidth();
        window->resize(window->screen()->availableGeometry().size() - QSize(40, 60));
        QApplication::processEvents();
        const double large = shownWidth();
        EXPECT_GT(large, small) << p.name;
        window->hide();
    }
}

// At any device pixel ratio a reduced picture is smoothed to the screen's own
// pixels, and an enlarged one drawn in whole blocks of them.
TEST(LabHiDpi, APictureIsDrawnInTheScreensOwnPixels)
{
    StartedForm f;
    SurfaceWindow &w = *f->surfaceWindow();
    w.open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    auto *view = w.findChild<ZoomedPicture *>(QStringLiteral("Image"));
    for (const int side : {1024, 64}) {
        w.findChild<QSpinBox *>(QStringLiteral("Side"))->setValue(side);
        settle();
        // Without the focus frame.
        view->clearFocus();
        const qreal ratio = view->devicePixelRatioF();
        QImage shown = ZoomedPicture::rendition(view->image(), view->deviceBox(), ratio);
        shown.setDevicePixelRatio(1);
        QImage grabbed = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
        grabbed.setDevicePixelRatio(1);
        ASSERT_EQ(grabbed.size(), view->deviceBox());
        const QRect device = ZoomedPicture::areaIn(view->image().size(), view->deviceBox());
        ASSERT_EQ(shown.size(), device.size());
        EXPECT_EQ(grabbed.copy(device), shown.convertToFormat(QImage::Format_RGB32)) << side;
        // Larger than its box: reduced to the box's device pixels; smaller: whole blocks of them.
        if (side == 1024) {
            EXPECT_EQ(device.width(), std::min(view->deviceBox().width(), view->deviceBox().height()));
        } else {
            EXPECT_EQ(device.width() % side, 0);
        }
    }
}

// The program's windows come back where they were left, unless that is on no screen.
struct Remembered : ::testing::Test {
    Remembered()
    {
        QStandardPaths::setTestModeEnabled(true);
        QSettings(u"velinora"_qs, u"velinora"_qs).clear();
        LabWindow::setRemembering(true);
    }
    ~Remembered() override
    {
        LabWindow::setRemembering(false);
        QSettings(u"velinora"_qs, u"velinora"_qs).clear();
        QStandardPaths::setTestModeEnabled(false);
    }
};

TEST_F(Remembered, AWindowOpensWhereItWasLeftIfThatLiesOnAScreen)
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint left = available.topLeft() + QPoint(40, 30);
    {
        StartedForm f;
        SphereWindow &w = *f->sphereWindow();
        w.open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        w.move(left);
        QApplication::processEvents();
        w.hide();
    }
    {
        StartedForm f;
        SphereWindow &w = *f->sphereWindow();
        w.open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        EXPECT_EQ(w.frameGeometry().topLeft(), left);
        // Left where no screen is now.
        w.move(available.bottomRight() + QPoint(500, 500));
        QApplication::processEvents();
        w.hide();
    }
    StartedForm f;
    SphereWindow &w = *f->sphereWindow();
    w.open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_TRUE(available.contains(w.frameGeometry()))
        << w.frameGeometry().x() << "," << w.frameGeometry().y() << " " << w.frameGeometry().width() << "×"
        << w.frameGeometry().height() << " on " << available.width() << "×" << available.height();
}

} // namespace
