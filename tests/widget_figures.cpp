// SPDX-License-Identifier: GPL-3.0-or-later
// The figures' menus on the map and the profile panel: what they offer
// before and after a map, and what a save through the dialog writes.
#include "filetargets.h"
#include "support.h"

#include "app/profilepanel.h"
#include "app/mapdrawing.h"
#include "app/spherewindow.h"
#include "figures/mapfigure.h"
#include "figures/profilefigure.h"
#include "probe/marker.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <set>

#include <sys/stat.h>

using reflectance::Model;
using reflectance::ModelGlossy;
using reflectance::ModelMatte;
using reflectance::ModelRocky;

namespace {

// Answers every file dialog with one name and records what it was asked.
class DialogAnswer {
public:
    explicit DialogAnswer(QString answer) : answer_(std::move(answer))
    {
        // replace() hands back the asker it displaces, which is kept for the destructor. The
        // lambda captures this, so the object must stay where it was built until the destructor
        // has put the old asker back.
        previous_ = fileDialogs::replace([this](QWidget *, const QString &caption, const QString &proposed,
                                                const QString &filter) {
            asked.push_back({caption, proposed, filter});
            return answer_;
        });
    }
    // Puts back the asker that was in force at construction. Nested answers therefore have to end
    // in reverse order, as C++ scopes do: in EnlargedIsTheMapInBlocks the loop's answers come and
    // go while the outer one stays installed beneath them.
    ~DialogAnswer() { fileDialogs::replace(std::move(previous_)); }
    struct Question {
        QString caption, proposed, filter;
    };
    std::vector<Question> asked;

private:
    QString answer_;
    fileDialogs::SaveAsker previous_;
};

// The entries that need a completed map, read afresh from the form on every call. The two profile
// entries are left out because they are enabled from the start.
std::vector<QAction *> mapEntries(Form1 &form)
{
    const FigureActions &a = form.figureMenus()->actions();
    return {a.copyMap, a.saveMap, a.saveMap2, a.saveMap4, a.saveValues};
}

QStringList entryTexts(QMenu *menu)
{
    QStringList texts;
    for (QAction *action : menu->actions()) {
        // Separators carry no wording of their own and would put stray items into the lists
        // compared below.
        if (!action->isSeparator())
            texts << action->text();
    }
    return texts;
}

// Loads strictly as PNG, whatever the extension says, and converts to RGB32 because QImage's
// equality also compares the pixel format. A file that fails to load is reported here and gives a
// null image, so the caller's comparison fails too.
QImage readPng(const QString &path)
{
    QImage image;
    EXPECT_TRUE(image.load(path, "PNG")) << path.toStdString();
    return image.convertToFormat(QImage::Format_RGB32);
}

// A file that is missing or cannot be opened gives an empty array, the same as an empty file, so a
// check that needs content fails without a separate test for existence.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The stored map with the cross's pixels inverted: four strokes of five
// pixels, two to six pixels from the source's pixel, worked out from the
// marker's centre (148.5 + scale * tan a, 148.5 - scale * tan b).
QImage withCrossByHand(const QImage &stored, int column, int row)
{
    QImage expected = stored.convertToFormat(QImage::Format_RGB32);
    // Starting at 2 leaves the centre and its direct neighbours as they are. For the pixel (169,
    // 152) the strokes cover columns 163 to 167 and 171 to 175 of row 152, and rows 146 to 150 and
    // 154 to 158 of column 169.
    for (int d = 2; d <= 6; ++d) {
        for (const QPoint &at : {QPoint(column - d, row), QPoint(column + d, row), QPoint(column, row - d),
                                 QPoint(column, row + d)}) {
            // Reads from the stored map and writes to the copy, so what is inverted is the stored
            // colour and not an earlier result: 200 becomes 55.
            const QRgb p = stored.pixel(at);
            expected.setPixel(at, qRgb(255 - qRed(p), 255 - qGreen(p), 255 - qBlue(p)));
        }
    }
    return expected;
}

// A loaded form that is also on screen and active, for tests that send keys or move the focus: Qt
// gives the keyboard focus and window shortcuts to the active window.
struct ShownForm : LoadedForm {
    ShownForm()
    {
        form->show();
        QApplication::setActiveWindow(form.get());
        // EXPECT and not ASSERT, because ASSERT returns from the function and a constructor cannot
        // hold such a return.
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
};

TEST(FigureMenus, OfferTheirEntriesInRussian)
{
    LoadedForm form;
    // Compares the whole list, so a missing, extra, renamed or reordered entry fails. Separators
    // are not covered, since entryTexts drops them.
    EXPECT_EQ(entryTexts(form->figureMenus()->actions().mapMenu),
              (QStringList{u"Копировать карту"_qs, u"Сохранить карту…"_qs, u"Сохранить карту ×2…"_qs,
                           u"Сохранить карту ×4…"_qs, u"Сохранить значения ф…"_qs,
                           u"Показать сферу"_qs, u"Показать поверхность"_qs,
                           u"Восстановить форму"_qs, u"Фотографии…"_qs, u"Показать высоты"_qs,
                           u"Форма по одному изображению"_qs, u"Справка"_qs,
                           u"О программе"_qs,
                           u"English"_qs, u"Русский"_qs}));
    EXPECT_EQ(entryTexts(form->figureMenus()->actions().profileMenu),
              (QStringList{u"Копировать график"_qs, u"Сохранить график…"_qs}));
}

TEST(FigureMenus, MapEntriesWaitForACompletedMap)
{
    LoadedForm form;
    for (QAction *action : mapEntries(*form))
        EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();
    EXPECT_TRUE(form->figureMenus()->actions().copyProfile->isEnabled());
    EXPECT_TRUE(form->figureMenus()->actions().saveProfile->isEnabled());

    // A render that fails leaves them disabled.
    form.sourceAngleA->setText(QStringLiteral("x"));
    form->mapDrawing()->draw(ModelMatte);
    settle();
    // Confirms that the render did fail. Without this the entries could be disabled merely because
    // nothing had happened yet.
    ASSERT_EQ(form.recorder.messages().size(), 1u);
    for (QAction *action : mapEntries(*form))
        EXPECT_FALSE(action->isEnabled());

    form.recorder.clear();
    renderWithSource(form, ModelMatte, "0", "0", 50);
    for (QAction *action : mapEntries(*form))
        EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();
}

// The shortcut is pressed twice in the same focused field, before and after a map exists, so the
// map is the one thing that differs between silence and a question.
TEST(FigureMenus, CtrlSAsksOnlyOnceAMapIsShown)
{
    ShownForm form;
    // The braces matter: with round ones, DialogAnswer cancel(QString()) would declare a function
    // and install nothing.
    DialogAnswer cancel{QString()};
    form.specularShare->setFocus();
    QTest::keyClick(form.specularShare, Qt::Key_S, Qt::ControlModifier);
    settle();
    EXPECT_TRUE(cancel.asked.empty());

    renderWithSource(form, ModelGlossy, "30", "20", 50);
    QTest::keyClick(form.specularShare, Qt::Key_S, Qt::ControlModifier);
    settle();
    // One question after two key presses: the press before the map asked nothing, not even late.
    ASSERT_EQ(cancel.asked.size(), 1u);
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // The proposed name is built from the model and the two source angles, here glossy, 30 and 20,
    // inside the user's pictures folder.
    EXPECT_EQ(cancel.asked[0].proposed, pictures + u"/velinora-glossy-30-20.png"_qs);
    EXPECT_TRUE(form.recorder.messages().empty());
}

TEST(FigureMenus, CtrlCCopiesTheMapWhileItHasTheFocus)
{
    ShownForm form;
    renderWithSource(form, ModelRocky, "10", "20", 50);
    // Text on the clipboard displaces any image an earlier test left there, so the null image
    // below shows that this key press copied no map.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    form.sourceAngleA->setFocus();
    // With the focus in a text field Ctrl+C belongs to that field, so it must not reach the map's
    // copy entry.
    QTest::keyClick(form.sourceAngleA, Qt::Key_C, Qt::ControlModifier);
    settle();
    EXPECT_TRUE(QGuiApplication::clipboard()->image().isNull());

    form.map->setFocus();
    QTest::keyClick(form.map, Qt::Key_C, Qt::ControlModifier);
    settle();
    EXPECT_EQ(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32),
              figures::MapImage(form->mapDrawing()->shown()->figure, true, 1));
}

TEST(FigureMenus, RightButtonMenuKeyAndShiftF10OpenTheMapsMenu)
{
    ShownForm form;
    QMenu *menu = form->figureMenus()->actions().mapMenu;
    // The event carries the position twice, local to the client widget and global. It is sent
    // straight to that widget, so no real mouse press is needed.
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(40, 50), form.map->client()->mapToGlobal(QPoint(40, 50)));
    QApplication::sendEvent(form.map->client(), &click);
    EXPECT_TRUE(menu->isVisible());
    // The menu is hidden after each way of opening it. Otherwise the next visibility check would
    // pass on the menu left open by the previous one.
    menu->hide();

    form.map->setFocus();
    for (const auto &[key, modifiers] : {std::pair{Qt::Key_Menu, Qt::NoModifier}, std::pair{Qt::Key_F10, Qt::ShiftModifier}}) {
        QTest::keyClick(form.map, key, modifiers);
        settle();
        EXPECT_TRUE(menu->isVisible()) << key;
        menu->hide();
    }

    QContextMenuEvent onProfile(QContextMenuEvent::Mouse, QPoint(10, 10), form.profilePlot->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(form.profilePlot->client(), &onProfile);
    EXPECT_TRUE(form->figureMenus()->actions().profileMenu->isVisible());
    form->figureMenus()->actions().profileMenu->hide();
}

// Source at (tan 45°, tan(-10°)) at 20 pixels per unit: the cross stands
// around column 148.5 + 20 = 168.5 and row 148.5 + 20 * 0.17633 = 152.03,
// that is pixel (169, 152).
struct SavedMap : ::testing::Test {
    LoadedForm form;
    QTemporaryDir dir;
    // GoogleTest builds a new fixture for each test, so every test gets its own map and its own
    // empty folder and can reuse a name like map.png. The minus in the second angle is still read
    // by the render, hence names with 45--10.
    void SetUp() override { renderWithSource(form, ModelGlossy, "45", "-10", 20); }
};

TEST_F(SavedMap, IsTheStoredMapWithTheCrossInvertedOnce)
{
    const QString path = dir.filePath(QStringLiteral("map.png"));
    DialogAnswer answer(path);
    form->figureMenus()->actions().saveMap->trigger();
    settle();
    ASSERT_TRUE(form.recorder.messages().empty());
    const QImage saved = readPng(path);
    // The expected picture is worked out from the panel's stored image, which has no cross in it.
    // A save that left the cross out, or inverted it twice, would differ from it.
    EXPECT_EQ(saved, withCrossByHand(form.map->image(), 169, 152));
    // What the screen shows in the cross's first look.
    ASSERT_EQ(form.markerLeft->rasterOp(), RasterInvert);
    EXPECT_EQ(saved, form.map->shownImage());
}

TEST_F(SavedMap, EnlargedIsTheMapInBlocks)
{
    // This answer stays installed for the whole test. Those made in the loop cover it for one save
    // each and then uncover it again.
    DialogAnswer one(dir.filePath(QStringLiteral("one.png")));
    form->figureMenus()->actions().saveMap->trigger();
    settle();
    const QImage small = readPng(dir.filePath(QStringLiteral("one.png")));
    for (int zoom : {2, 4}) {
        const QString path = dir.filePath(QStringLiteral("large%1.png").arg(zoom));
        DialogAnswer answer(path);
        (zoom == 2 ? form->figureMenus()->actions().saveMap2 : form->figureMenus()->actions().saveMap4)->trigger();
        settle();
        const QImage large = readPng(path);
        // Has to stop the test on a mismatch: the loop below looks up x / zoom in the small image,
        // which lies inside it only when the sizes agree. Integer division makes the blocks: at
        // zoom 4, columns 4 to 7 all compare with column 1.
        ASSERT_EQ(large.size(), small.size() * zoom);
        for (int y = 0; y < large.height(); ++y)
            for (int x = 0; x < large.width(); ++x)
                ASSERT_EQ(large.pixel(x, y), small.pixel(x / zoom, y / zoom)) << zoom << ": " << x << ", " << y;
        // The doubled hyphen is the separator followed by the sign of -10. The zoom is added at
        // the end, so the enlarged files do not take the plain map's name.
        EXPECT_TRUE(answer.asked.at(0).proposed.endsWith(u"velinora-glossy-45--10-x%1.png"_qs.arg(zoom)));
    }
}

TEST_F(SavedMap, KeepsTheLastCompletedMapAfterAFailedRender)
{
    // A deep copy, because the failing render below draws over the panel's image and the
    // comparison needs the pixels from before.
    const QImage completed = form.map->image().copy();
    const QImage withCross = form.map->shownImage();
    // Another source, and a negative n that only the map reads: the glossy
    // power overflows part of the way through the map.
    form.sourceAngleA->setText(QStringLiteral("-45"));
    {
        // While signals are blocked, setText does not set off the field's change handling, so the
        // profile is not redrawn for -1000 and reports nothing. The one message expected below is
        // then the map's own.
        const QSignalBlocker quiet(form.peakSharpness);
        form.peakSharpness->setText(QStringLiteral("-1000"));
    }
    form->mapDrawing()->draw(ModelGlossy);
    settle();
    ASSERT_EQ(form.recorder.messages().size(), 1u);
    // Shows that the failed render had already altered the panel. If the panel still held the old
    // map, a save that simply took the panel's pixels would pass as well.
    ASSERT_NE(form.map->image(), completed);

    const QString path = dir.filePath(QStringLiteral("map.png"));
    DialogAnswer answer(path);
    form->figureMenus()->actions().saveMap->trigger();
    settle();
    // The file shows the completed map with the cross at its own source, although the panel is
    // half overwritten and the first angle now reads -45.
    EXPECT_EQ(readPng(path), withCross);

    form->figureMenus()->actions().copyMap->trigger();
    settle();
    EXPECT_EQ(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32), withCross);
}

TEST_F(SavedMap, ValuesAreTheShownMapsAsCsv)
{
    const QString path = dir.filePath(QStringLiteral("values.csv"));
    DialogAnswer answer(path);
    form->figureMenus()->actions().saveValues->trigger();
    settle();
    ASSERT_TRUE(form.recorder.messages().empty());
    EXPECT_EQ(answer.asked.at(0).filter, u"CSV (*.csv)"_qs);
    // Built again from the inputs kept with the shown map, not from the fields, and compared byte
    // for byte.
    EXPECT_EQ(contentOf(path), figures::MapValuesCsv(form->mapDrawing()->shown()->figure.inputs));
    EXPECT_TRUE(contentOf(path).startsWith("x,y,p,q,cos_i,phi,zone,cos_e\n0,0,"));
}

// Tests run as root, who may write into any folder whatever its mode: a
// folder that is a regular file, and /proc, refuse root as well.
TEST_F(SavedMap, IntoAFolderThatCannotBeWrittenReportsAndChangesNothing)
{
    // A regular file used as if it were a folder: a path below it cannot be created by any user,
    // whatever the permissions.
    const QString plain = dir.filePath(QStringLiteral("plain"));
    {
        QFile file(plain);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("kept");
    }
    const QByteArray procBefore = contentOf(QStringLiteral("/proc/version"));
    // The bare name in /proc gets the map's extension, and cannot be made there.
    for (const auto &[answered, target] : {std::pair{plain + u"/map.png"_qs, plain + u"/map.png"_qs},
                                           {u"/proc/version"_qs, u"/proc/version.png"_qs}}) {
        // Cleared in each round so that the count of one below belongs to this target alone.
        form.recorder.clear();
        DialogAnswer answer(answered);
        form->figureMenus()->actions().saveMap->trigger();
        settle();
        ASSERT_EQ(form.recorder.messages().size(), 1u) << target.toStdString();
        const auto &message = form.recorder.messages()[0];
        EXPECT_EQ(message.style, MessageStyle::Critical);
        // Checks the start of the message up to the target and the colon. The reason that follows
        // differs between the two targets and is left open here.
        EXPECT_TRUE(message.text.startsWith(u" Ошибка  № 75\r\nОшибка доступа к пути/файлу\r\n"_qs + target + u": "_qs))
            << message.text.toStdString();
    }
    EXPECT_FALSE(QFile::exists(u"/proc/version.png"_qs));
    EXPECT_FALSE(QFile::exists(plain + u"/map.png"_qs));
    EXPECT_EQ(contentOf(plain), "kept");
    EXPECT_EQ(contentOf(QStringLiteral("/proc/version")), procBefore);
    // The failed saves leave the form's state alone: the glossy map still counts as the one shown.
    EXPECT_EQ(form->state().shownModel, ModelGlossy);
}

TEST(SavedProfile, IsThePanelAsPngOrItsLinesAsSvg)
{
    LoadedForm form;
    QTemporaryDir dir;
    form.angleAxis->click(); // angle space, with its labels
    const QString png = dir.filePath(QStringLiteral("profile.png"));
    // The capitals are deliberate: the format is chosen from the extension whatever its case, and
    // the content check below expects SVG.
    const QString svg = dir.filePath(QStringLiteral("profile.SVG"));
    {
        DialogAnswer answer(png);
        form->figureMenus()->actions().saveProfile->trigger();
        settle();
        EXPECT_TRUE(answer.asked.at(0).proposed.endsWith(u"velinora-profile-angle-glossy.png"_qs));
        EXPECT_EQ(answer.asked.at(0).filter, u"PNG (*.png);;SVG (*.svg)"_qs);
    }
    {
        DialogAnswer answer(svg);
        form->figureMenus()->actions().saveProfile->trigger();
        settle();
    }
    ASSERT_TRUE(form.recorder.messages().empty());
    EXPECT_EQ(readPng(png), form.profilePlot->image());
    const QByteArray vector = contentOf(svg);
    EXPECT_TRUE(vector.contains("<svg"));
    EXPECT_TRUE(vector.contains("<polyline"));
    // The > is the end of the tag before the label, so this finds 30° itself. A plain search for
    // 30° would also be satisfied by -30°.
    EXPECT_TRUE(vector.contains("-90°") && vector.contains(">30°"));

    form->figureMenus()->actions().copyProfile->trigger();
    settle();
    EXPECT_EQ(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32), form.profilePlot->image());
}

// --- what a save writes, or why not ------------------------------------------------

const QString PathFileAccess = u" Ошибка  № 75\r\nОшибка доступа к пути/файлу\r\n"_qs;
const QString OverflowMessage = u" Ошибка  № 6\r\nПереполнение"_qs;

// A completed glossy map with its sphere on show: every figure can be saved.
struct EveryFigure : ::testing::Test {
    LoadedForm form;
    void SetUp() override
    {
        // The map comes first, then the sphere window, then the axis. SetUp and TearDown both run
        // while form is alive, so the window can be hidden before the form is destroyed.
        renderWithSource(form, ModelGlossy, "30", "20", 50);
        form->sphereWindow()->open();
        settle();
        form.angleAxis->click(); // the profile over angle space, with its labels
    }
    void TearDown() override { form->sphereWindow()->hide(); }
};

// Holds a function and not a QAction pointer because the parameters are created when the tests are
// registered, before any form exists. The test calls it with its own form to get the action.
struct Entry {
    const char *what;
    QAction *(*of)(Form1 &form);
};

QAction *mapEntry(Form1 &form) { return form.figureMenus()->actions().saveMap; }
QAction *valuesEntry(Form1 &form) { return form.figureMenus()->actions().saveValues; }
QAction *profileEntry(Form1 &form) { return form.figureMenus()->actions().saveProfile; }
// The sphere's save entry is reached through its own window's parts and not through the figure
// menus.
QAction *sphereEntry(Form1 &form) { return SphereParts(form).saveSphere; }

struct FailedSave {
    Entry entry;
    const char *name; // the existing file it is saved over
};

// Makes GoogleTest print the entry's name for a failing case. Without it the struct would be shown
// as raw bytes.
void PrintTo(const FailedSave &c, std::ostream *os) { *os << c.entry.what; }

class SaveThatFails : public EveryFigure, public ::testing::WithParamInterface<FailedSave> {
protected:
    // Saves over the file at folder/name, which must stay as it was, and
    // expects the message to give reason.
    void saveOver(const QString &folder, const QString &reason)
    {
        const QString name = QString::fromLatin1(GetParam().name);
        const QString target = QDir(folder).filePath(name);
        keep(target);
        form.recorder.clear();
        {
            DialogAnswer answer(target);
            GetParam().entry.of(*form)->trigger();
            settle();
        }
        ASSERT_EQ(form.recorder.messages().size(), 1u);
        EXPECT_EQ(form.recorder.messages()[0].style, MessageStyle::Critical);
        // Compares the complete text: the access error, the full target path and the system's
        // reason, so a wrong or missing reason fails as well.
        EXPECT_EQ(str(form.recorder.messages()[0].text), str(PathFileAccess + target + u": "_qs + reason));
        expectOnlyKept(folder, name);
    }
};

// Each figure needs more than the one page the tmpfs has left.
TEST_P(SaveThatFails, OnAFullDiskSaysSoAndChangesNothing)
{
    TinyDisk disk;
    // Where the small disk could not be set up, the test is skipped and gives the reason, instead
    // of failing for something the save did not cause.
    if (!disk.failure().isEmpty())
        GTEST_SKIP() << str(disk.failure());
    saveOver(disk.path(), qt_error_string(ENOSPC));
}

// The same on any system, for anyone: a write that the file size limit cuts short.
TEST_P(SaveThatFails, CutShortSaysSoAndChangesNothing)
{
    QTemporaryDir dir;
    // The limit is 4096 bytes, so each figure must be larger than that for the write to be cut
    // short. Declared after the folder, it is destroyed before the folder is removed.
    const FileSizeLimit limit(4096);
    saveOver(dir.path(), qt_error_string(EFBIG));
}

// Four entries times two tests make eight cases. The last argument names them after the entry, so
// those words must be unique and contain letters and digits only. The file extension has to be one
// the entry accepts, or the name would be refused before any write.
INSTANTIATE_TEST_SUITE_P(FigureMenus, SaveThatFails,
                         ::testing::Values(FailedSave{{"Map", mapEntry}, "existing.png"},
                                           FailedSave{{"Values", valuesEntry}, "existing.csv"},
                                           FailedSave{{"ProfileSvg", profileEntry}, "existing.svg"},
                                           FailedSave{{"Sphere", sphereEntry}, "existing.png"}),
                         [](const auto &info) { return std::string(info.param.entry.what); });

// What stands at the target and is no regular file is refused and left.
TEST_F(EveryFigure, OverSomethingNotAFileIsRefused)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("fifo.png"));
    // Opening a FIFO for writing normally waits until someone reads from it, so a save that opened
    // the target without looking at its kind first could hang here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    const QString loop = dir.filePath(QStringLiteral("loop.png"));
    // The link's text is its own name, relative to its folder, so following it leads back to
    // itself and the system answers ELOOP.
    ASSERT_EQ(::symlink("loop.png", QFile::encodeName(loop).constData()), 0);
    for (const auto &[target, reason] : {std::pair{fifo, u"это не обычный файл"_qs}, {loop, qt_error_string(ELOOP)}}) {
        form.recorder.clear();
        DialogAnswer answer(target);
        form->figureMenus()->actions().saveMap->trigger();
        settle();
        ASSERT_EQ(form.recorder.messages().size(), 1u);
        EXPECT_EQ(str(form.recorder.messages()[0].text), str(PathFileAccess + target + u": "_qs + reason));
    }
    struct stat status;
    // lstat looks at the entry itself. Both entries must survive as what they were, not be
    // replaced by a regular file holding the picture.
    ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    EXPECT_EQ(QFile::symLinkTarget(loop), loop);
    // System is needed to list the FIFO and the broken link, and Hidden would reveal a temporary
    // file left behind. The list is sorted by name, so fifo.png comes first.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              (QStringList{u"fifo.png"_qs, u"loop.png"_qs}));
}

// --- the names a save dialog answers ---------------------------------------------

struct Named {
    const char *what;
    Entry entry;
    const char *answer;
    const char *written;  // the file written, or none
    const char *formats;  // when refused: what the message names
};

void PrintTo(const Named &c, std::ostream *os) { *os << c.what; }

class SaveName : public EveryFigure, public ::testing::WithParamInterface<Named> {};

TEST_P(SaveName, GetsTheEntrysExtensionOrIsRefused)
{
    const Named &c = GetParam();
    QTemporaryDir dir;
    const QString answer = dir.filePath(QString::fromUtf8(c.answer));
    {
        DialogAnswer dialog(answer);
        c.entry.of(*form)->trigger();
        settle();
    }
    // Lists hidden files too, so a leftover temporary file fails both the exact one-name list and
    // the empty list.
    const QStringList written = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    if (c.written) {
        EXPECT_TRUE(form.recorder.messages().empty()) << str(form.recorder.messages().front().text);
        ASSERT_EQ(written, QStringList{QString::fromUtf8(c.written)});
        const QByteArray content = contentOfFile(dir.filePath(written[0]));
        // Lower case for the comparison only: figure.PNG keeps its capitals on disk but must still
        // hold a PNG. Taking the extension from the written file ties the content to the name it
        // got.
        const QString extension = QFileInfo(written[0]).suffix().toLower();
        if (extension == u"png")
            EXPECT_TRUE(content.startsWith("\x89PNG"));
        else if (extension == u"svg")
            EXPECT_TRUE(content.contains("<svg"));
        else
            EXPECT_TRUE(content.startsWith("x,y,p,q,"));
    } else {
        EXPECT_TRUE(written.isEmpty()) << str(written.join(u' '));
        ASSERT_EQ(form.recorder.messages().size(), 1u);
        EXPECT_EQ(form.recorder.messages()[0].style, MessageStyle::Critical);
        // The message repeats the answer exactly as given, with no extension added, and then names
        // the formats this entry can write.
        EXPECT_EQ(str(form.recorder.messages()[0].text),
                  str(answer + u"\r\nМожно сохранить только в формате "_qs + QString::fromUtf8(c.formats) + u'.'));
    }
}

// A bare name gets the entry's extension, while a name ending in a dot is refused and not
// completed. Entry::what is left empty because the cases are named by Named::what.
INSTANTIATE_TEST_SUITE_P(
    FigureMenus, SaveName,
    ::testing::Values(Named{"MapBare", {"", mapEntry}, "figure", "figure.png", nullptr},
                      Named{"MapCapitals", {"", mapEntry}, "figure.PNG", "figure.PNG", nullptr},
                      Named{"MapAsJpeg", {"", mapEntry}, "figure.jpg", nullptr, "PNG (*.png)"},
                      Named{"MapEndingInADot", {"", mapEntry}, "figure.", nullptr, "PNG (*.png)"},
                      Named{"ValuesBare", {"", valuesEntry}, "values", "values.csv", nullptr},
                      Named{"ValuesAsPng", {"", valuesEntry}, "values.png", nullptr, "CSV (*.csv)"},
                      Named{"ProfileBare", {"", profileEntry}, "profile", "profile.png", nullptr},
                      Named{"ProfileSvg", {"", profileEntry}, "profile.svg", "profile.svg", nullptr},
                      Named{"ProfileAsCsv", {"", profileEntry}, "profile.csv", nullptr, "PNG (*.png) или SVG (*.svg)"},
                      Named{"SphereBare", {"", sphereEntry}, "sphere", "sphere.png", nullptr},
                      Named{"SphereAsSvg", {"", sphereEntry}, "sphere.svg", nullptr, "PNG (*.png)"}),
    [](const auto &info) { return std::string(info.param.what); });

// Every dialog of the window opens in the folder saved into last, whichever
// figure it was; a cancelled dialog changes nothing.
TEST_F(EveryFigure, TheDialogReopensInTheFolderLastSavedInto)
{
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("first")), second = dir.filePath(QStringLiteral("second"));
    ASSERT_TRUE(QDir().mkpath(first) && QDir().mkpath(second));
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // Returns the name proposed when the dialog opened, before its answer took effect. Each
    // expectation below therefore shows what the call before it left behind.
    const auto ask = [&](QAction *entry, const QString &answer) {
        DialogAnswer dialog(answer);
        entry->trigger();
        settle();
        return dialog.asked.at(0).proposed;
    };
    const FigureActions &a = form->figureMenus()->actions();
    EXPECT_EQ(ask(a.saveMap, first + u"/map"_qs), pictures + u"/velinora-glossy-30-20.png"_qs);
    // Proposed in first because the map was just saved there. This dialog is cancelled, and the
    // sphere's proposal on the next call is still in first.
    EXPECT_EQ(ask(a.saveValues, QString()), first + u"/velinora-glossy-30-20.csv"_qs);
    EXPECT_EQ(ask(SphereParts(*form).saveSphere2, second + u"/sphere.png"_qs),
              first + u"/velinora-sphere-glossy-30-20-x2.png"_qs);
    // The sphere was saved into second, and the profile's dialog follows it there although it
    // belongs to another figure.
    EXPECT_EQ(ask(a.saveProfile, QString()), second + u"/velinora-profile-angle-glossy.png"_qs);
    EXPECT_TRUE(form.recorder.messages().empty());
    EXPECT_TRUE(QFile::exists(first + u"/map.png"_qs));
    EXPECT_TRUE(QFile::exists(second + u"/sphere.png"_qs));

    // A window of its own starts from the pictures folder again.
    LoadedForm other;
    renderWithSource(other, ModelGlossy, "30", "20", 50);
    EXPECT_EQ(ask(other->figureMenus()->actions().saveMap, QString()), pictures + u"/velinora-glossy-30-20.png"_qs);
}

// The toolkit's own dialog, answered by typing a bare name: the chosen
// filter's extension is added, PNG at first and SVG once that is chosen.
TEST(SaveDialog, TheRealDialogAddsTheChosenFiltersExtension)
{
    QTemporaryDir dir;
    for (const bool svg : {false, true}) {
        bool answered = false;
        QTimer poll;
        // askSaveName does not return until the dialog closes, so the answer has to come from a
        // timer that fires inside the dialog's own event loop. It must be started before the call.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            // The timer may fire before the dialog is up, and it goes on firing after the answer,
            // also during settle(). Both cases return here, so the name is typed once.
            if (!dialog || answered)
                return;
            answered = true;
            // These are the object names inside Qt's own file dialog. A native system dialog has
            // no such child widgets.
            auto *types = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            ASSERT_TRUE(types && name);
            // One step down from PNG, the first filter, selects SVG, the second.
            if (svg)
                QTest::keyClick(types, Qt::Key_Down);
            name->setText(QStringLiteral("figure"));
            QTest::keyClick(name, Qt::Key_Return);
            settle();
        });
        poll.start(10);
        const QString chosen = fileDialogs::askSaveName(nullptr, QStringLiteral("Сохранить график"),
                                                        dir.filePath(QStringLiteral("velinora-profile.png")),
                                                        QStringLiteral("PNG (*.png);;SVG (*.svg)"));
        EXPECT_TRUE(answered);
        // This test checks the returned name alone: askSaveName chooses a name and nothing is
        // saved here.
        EXPECT_EQ(chosen, dir.filePath(svg ? u"figure.svg"_qs : u"figure.png"_qs));
    }
}

// --- the profile after its drawing failed ---------------------------------------------

// n typed as -1000: the profile stops where the glossy power overflows, and
// so does the map. Neither a PNG nor a copy shows the half-drawn curve; both
// report what the SVG reports.
TEST(SavedProfile, AfterAFailedDrawingIsRefusedAsTheSvgIs)
{
    LoadedForm form;
    form.peakSharpness->selectAll();
    QTest::keyClicks(form.peakSharpness, QStringLiteral("-1000"));
    // Typing runs the field's handling at every key, so messages from that are dropped. The single
    // message counted below is the map's.
    form.recorder.clear();
    form->mapDrawing()->draw(ModelGlossy);
    settle();
    ASSERT_EQ(form.recorder.messages().size(), 1u);
    // Establishes the starting point: the profile now on the panel cannot be drawn as a picture at
    // all. A refusal below is then due to the profile and not to the file.
    ASSERT_THROW(figures::ProfileImage(form->profilePanel()->shown()), rt::RuntimeError);

    QTemporaryDir dir;
    for (const char *name : {"profile.svg", "profile.png"}) {
        form.recorder.clear();
        DialogAnswer answer(dir.filePath(QString::fromLatin1(name)));
        form->figureMenus()->actions().saveProfile->trigger();
        settle();
        ASSERT_EQ(form.recorder.messages().size(), 1u) << name;
        EXPECT_EQ(str(form.recorder.messages()[0].text), str(OverflowMessage)) << name;
    }
    // Neither format leaves a file behind, not even an empty or hidden one.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());

    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    form.recorder.clear();
    form->figureMenus()->actions().copyProfile->trigger();
    settle();
    ASSERT_EQ(form.recorder.messages().size(), 1u);
    EXPECT_EQ(str(form.recorder.messages()[0].text), str(OverflowMessage));
    // The text put there beforehand is still on the clipboard, so the failed copy did not clear it
    // either.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"before"_qs);
    EXPECT_TRUE(QGuiApplication::clipboard()->image().isNull());

    // Drawn whole again, it copies and saves as before.
    form.peakSharpness->setText(QStringLiteral("16"));
    form.recorder.clear();
    form->figureMenus()->actions().copyProfile->trigger();
    settle();
    EXPECT_TRUE(form.recorder.messages().empty());
    // Setting n back to 16 redrew the profile through the field's own handling. No render of the
    // map was needed for the copy to work again.
    EXPECT_EQ(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32), form.profilePlot->image());
}

} // namespace
