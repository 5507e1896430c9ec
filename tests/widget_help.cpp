// SPDX-License-Identifier: GPL-3.0-or-later
// The help and the About window: F1 opens the help in the language in force,
// naming every window by its own title; About gives the version, the licence
// and the libraries; both lie wholly on the screen, and the help grows with
// its window.
#include "support.h"

#include "app/aboutwindow.h"
#include "app/figuremenus.h"
#include "app/heightswindow.h"
#include "app/mapdrawing.h"
#include "app/helpwindow.h"
#include "app/recoverywindow.h"
#include "app/surfacewindow.h"
#include "runtime/language.h"

#include <QLabel>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QTextBrowser>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One language's run of the Help tests. `name` ends up in the test's own name, so it must be
// unique in the suite and hold only letters, digits or underscores, as gtest demands.
struct LanguageRow {
    const char *name;
    Language language;
    std::vector<QString> headings; // of the windows' sections, as the text gives them
};

class Help : public ::testing::TestWithParam<LanguageRow> {};

// A loaded form that is already the active window, which a simulated key press needs to reach its
// shortcut. The wait is checked with EXPECT because ASSERT returns from the function, which a
// constructor doesn't allow; a failed wait is therefore reported and the test goes on.
struct ActiveForm : LoadedForm {
    ActiveForm()
    {
        form->show();
        QApplication::setActiveWindow(form.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
};

// Compares the whole frame, title bar and borders included, with the part of the window's own
// screen that panels leave free. Touching an edge still counts as inside: a frame as large as the
// free area passes, and the same frame moved one pixel right fails.
bool liesWithin(const QWidget &window)
{
    return window.screen()->availableGeometry().contains(window.frameGeometry());
}

TEST_P(Help, F1OpensItInTheLanguageInForce)
{
    // Declared before the form, so the language is in force while the form builds its texts and
    // until the form is destroyed.
    const Translation translation(GetParam().language);
    ActiveForm f;
    QTest::keyClick(f.form.get(), Qt::Key_F1);
    // The help is looked up by type below the main window, so it must be a descendant of it; the
    // null test comes first in the assertion because nothing is found if F1 opened nothing.
    auto *help = f->findChild<HelpWindow *>();
    ASSERT_TRUE(help && help->isVisible());
    EXPECT_EQ(help->browser()->source(), QUrl(HelpWindow::sourceFor(GetParam().language)));
    // Plain text drops the markup, so a heading is found however it is styled, but its letters and
    // case must match exactly.
    const QString text = help->browser()->toPlainText();
    for (const QString &heading : GetParam().headings)
        EXPECT_TRUE(text.contains(heading)) << str(heading);
    EXPECT_TRUE(liesWithin(*help));
    EXPECT_EQ(help->focusWidget(), help->browser()) << "the focus in the text";
}

// F1 is the help's key in the laboratory's windows too.
TEST(HelpWindow, F1OpensItFromALabWindow)
{
    ActiveForm f;
    f->mapDrawing()->draw(reflectance::ModelMatte);
    f->sphereWindow()->open();
    QApplication::setActiveWindow(f->sphereWindow());
    ASSERT_TRUE(QTest::qWaitForWindowActive(f->sphereWindow()));
    QTest::keyClick(f->sphereWindow(), Qt::Key_F1);
    // The key went to the sphere window, yet the help is sought under the main window, which has
    // to own it here as well.
    auto *help = f->findChild<HelpWindow *>();
    ASSERT_TRUE(help && help->isVisible());
}

// Each window as the help names it is the title the window has.
TEST_P(Help, NamesEveryWindowByItsTitle)
{
    const Translation translation(GetParam().language);
    LoadedForm f;
    f->mapDrawing()->draw(reflectance::ModelMatte);
    f->surfaceWindow()->open();
    // Each window is reached through the button of the one before. The buttons are found by object
    // name, not caption, so the same two names work in both languages.
    f->surfaceWindow()->findChild<QPushButton *>(QStringLiteral("Recover"))->click();
    f->recoveryWindow()->findChild<QPushButton *>(QStringLiteral("Heights"))->click();
    const QString text = f->showHelp()->browser()->toPlainText();
    // The titles are read from the live windows, so a title changed in the program but not in the
    // help text fails here.
    for (const QWidget *window : std::initializer_list<const QWidget *>{
             f->sphereWindow(), f->surfaceWindow(), f->recoveryWindow(), f->heightsWindow()})
        EXPECT_TRUE(text.contains(window->windowTitle())) << str(window->windowTitle());
    for (const QAction *entry : {f->figureMenus()->actions().entryOf("sphere"), f->figureMenus()->actions().entryOf("surface"),
                                 f->figureMenus()->actions().entryOf("help"), f->figureMenus()->actions().entryOf("about")})
        EXPECT_TRUE(text.contains(entry->text())) << str(entry->text());
    // The two controls differ in type: the casts give the braced list one element type, and the
    // caption is read through the "text" property, which QWidget itself has no getter for.
    for (const QWidget *caption : {static_cast<QWidget *>(f.glossyButton), static_cast<QWidget *>(f.angleAxis)})
        EXPECT_TRUE(text.contains(caption->property("text").toString()))
            << str(caption->property("text").toString());
}

// Both Help tests run once per row, giving names such as
// Languages/Help.NamesEveryWindowByItsTitle/Russian.
INSTANTIATE_TEST_SUITE_P(
    Languages, Help,
    ::testing::Values(LanguageRow{"Russian", Language::Russian,
                                  {u"Главное окно"_qs, u"Сфера"_qs, u"Изображения поверхностей"_qs,
                                   u"Восстановление формы"_qs, u"Высоты"_qs, u"Клавиши"_qs}},
                      LanguageRow{"English", Language::English,
                                  {u"The main window"_qs, u"The sphere"_qs, u"Surface images"_qs,
                                   u"Shape recovery"_qs, u"Heights"_qs, u"Keys"_qs}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(HelpWindow, IsResizableAndItsTextGrowsWithIt)
{
    LoadedForm f;
    f->show();
    HelpWindow *help = f->showHelp();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(help));
    // A window of fixed size has equal minimum and maximum, so a strict difference in each
    // direction shows that it can be resized.
    EXPECT_LT(help->minimumWidth(), help->maximumWidth());
    EXPECT_LT(help->minimumHeight(), help->maximumHeight());
    const QSize before = help->browser()->size();
    // The window is made smaller, and the browser must lose exactly as much: a browser of 600 x
    // 440 must become 500 x 360. This holds only while the opening size exceeds the minimum by at
    // least 100 x 80, since resize() stops at the minimum.
    help->resize(help->size() - QSize(100, 80));
    QCoreApplication::processEvents();
    EXPECT_EQ(help->browser()->size(), before - QSize(100, 80));
}

// Opened from a main window at any place on the screen, even partly off it,
// the help and About windows lie wholly on it.
TEST(HelpWindow, AndAboutOpenWhollyOnTheScreen)
{
    // Each position gets a fresh form, so both windows are placed anew. With the main window 802 x
    // 485, the last position leaves only about 500 x 285 of it on a screen that starts at (0, 0).
    for (const QPoint &at : {QPoint(0, 0), QPoint(600, 400), QPoint(-300, -200)}) {
        LoadedForm f;
        f->move(at);
        f->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(f.form.get()));
        HelpWindow *help = f->showHelp();
        AboutWindow *about = f->showAbout();
        QCoreApplication::processEvents();
        EXPECT_TRUE(liesWithin(*help)) << at.x() << ", " << at.y();
        EXPECT_TRUE(liesWithin(*about)) << at.x() << ", " << at.y();
    }
}

// `title` is the program's name without its version, and `licence` is a fragment to be found in
// the licence label, not its full text.
struct AboutCase {
    const char *name;
    Language language;
    QString title, licence;
};

class About : public ::testing::TestWithParam<AboutCase> {};

TEST_P(About, GivesTheVersionTheLicenceAndTheLibraries)
{
    const AboutCase &c = GetParam();
    const Translation translation(c.language);
    LoadedForm f;
    // Goes through the menu entry instead of calling showAbout(), so the entry's connection is
    // tested too.
    f->figureMenus()->actions().entryOf("about")->trigger();
    auto *about = f->findChild<AboutWindow *>();
    ASSERT_TRUE(about && about->isVisible());
    const auto text = [&](const char *name) { return about->findChild<QLabel *>(QString::fromLatin1(name))->text(); };
    // The literals are joined at compile time, so VELINORA_VERSION must itself be a string
    // literal; the label has to equal name, space and version with nothing after.
    EXPECT_EQ(text("title"), c.title + QStringLiteral(" " VELINORA_VERSION));
    EXPECT_TRUE(text("licence").contains(c.licence)) << str(text("licence"));
    EXPECT_TRUE(text("licence").contains(u"GPL-3.0-or-later"_qs));
    const QStringList lines = text("libraries").split(u'\n');
    // One line per library, in the order of `names`. A trailing line break would give a fifth,
    // empty entry and fail; stopping here also keeps the indexing below in range.
    ASSERT_EQ(lines.size(), 4);
    const QStringList names{u"Qt"_qs, u"FFTW"_qs, u"Eigen"_qs, u"zlib"_qs};
    for (int k = 0; k < 4; ++k) {
        // Anchored only at the start: "Qt 6.5.3" passes with or without words after it, while "Qt
        // 6.5" fails for want of a third number.
        const QRegularExpression line(QStringLiteral("^%1 \\d+\\.\\d+\\.\\d+").arg(names[k]));
        EXPECT_TRUE(line.match(lines[k]).hasMatch()) << str(lines[k]);
    }
    // qVersion() reports the library loaded at run time, which can differ from the version
    // compiled against.
    EXPECT_TRUE(lines[0].startsWith(u"Qt "_qs + QString::fromLatin1(qVersion()))) << "the Qt it runs on";
}

INSTANTIATE_TEST_SUITE_P(Languages, About,
                         ::testing::Values(AboutCase{"Russian", Language::Russian, u"Велинора"_qs,
                                                     u"лицензией GNU General Public License версии 3"_qs},
                                           AboutCase{"English", Language::English, u"Velinora"_qs,
                                                     u"GNU General Public License, version 3"_qs}),
                         [](const auto &info) { return std::string(info.param.name); });

// Switched with the help open, the help shows the other language's text.
TEST(HelpWindow, FollowsTheLanguageAtOnce)
{
    Translation translation(Language::Russian);
    LoadedForm f;
    HelpWindow *help = f->showHelp();
    EXPECT_TRUE(help->browser()->toPlainText().contains(u"Главное окно"_qs));
    // The same `help` pointer is used throughout, so the open window must change its text in place
    // and not be replaced by a new one.
    translation.switchTo(Language::English);
    // Lets events queued by the switch be handled before the checks.
    QCoreApplication::processEvents();
    EXPECT_EQ(help->windowTitle(), u"Help — Velinora"_qs);
    EXPECT_EQ(help->browser()->source(), QUrl(HelpWindow::sourceFor(Language::English)));
    EXPECT_TRUE(help->browser()->toPlainText().contains(u"The main window"_qs));
    // Switching back shows that the change works in both directions, not just away from the
    // language the window was built in.
    translation.switchTo(Language::Russian);
    QCoreApplication::processEvents();
    EXPECT_EQ(help->windowTitle(), u"Справка — Велинора"_qs);
    EXPECT_TRUE(help->browser()->toPlainText().contains(u"Главное окно"_qs));
}

} // namespace
