// SPDX-License-Identifier: GPL-3.0-or-later
// The interface language: the window and its messages in English under the
// English translation, Qt's own texts in Russian under the Russian one, the
// choice in the map's context menu remembered for the next start, and
// --language taken wherever it stands.
#include "support.h"

#include "app/aboutwindow.h"
#include "app/figuremenus.h"
#include "app/helpwindow.h"
#include "app/probepanel.h"
#include "runtime/language.h"
#include "app/heightswindow.h"
#include "app/pipeline.h"
#include "app/recoverywindow.h"
#include "app/spherewindow.h"
#include "app/surfacewindow.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QAction>
#include <QMenu>
#include <QTextEdit>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Exercises the interface language from the outside: a Translation object puts a language in
// force, a LoadedForm is built or already open under it, and the texts read back are compared with
// the expected Russian or English ones. The helper below finds the context-menu entry of a
// language by its object name, and the menu tests trigger that entry as a user would. Tests built
// on Remembering also check that the choice reaches the settings and the windows already open. The
// parameterised test at the end covers the command line alone and needs no window. In the window
// tests the translation must exist before the form does.
QAction *languageEntry(Form1 &form, Language language)
{
    for (QAction *action : form.figureMenus()->actions().mapMenu->actions()) {
        if (action->objectName() == u"language-"_qs + LanguageCode(language))
            return action;
    }
    // No entry has the language's object name; the test of the menu choice asserts that both
    // entries were found before it triggers either.
    return nullptr;
}

TEST(English, TheWindowAndItsMessagesSpeakIt)
{
    // Declared ahead of the form, so the form loads its texts under English and is destroyed while
    // the translation still stands.
    const Translation translation(Language::English);
    LoadedForm f;
    EXPECT_EQ(f->windowTitle(), u"Velinora"_qs);
    EXPECT_EQ(f.glossyButton->text(), u"Glossy white paint"_qs);
    EXPECT_EQ(f.bandCaption[0]->text(), u"φ (i,e,g) ="_qs);
    EXPECT_EQ(f.angleAxis->text(), u"In angle space"_qs);
    EXPECT_EQ(f->figureMenus()->actions().copyMap->text(), u"Copy map"_qs);
    EXPECT_EQ(f.scale->accessibleName(), u"Scale :"_qs);

    // A source angle that is not a number makes the click report exactly one message, which gives
    // a message text to compare.
    f.sourceAngleA->setText(u"x"_qs);
    QTest::mouseClick(f.matteButton, Qt::LeftButton);
    settle();
    ASSERT_EQ(f.recorder.messages().size(), 1u);
    EXPECT_EQ(f.recorder.messages()[0].text, u"Correct the value P"_qs);

    // The recorder is emptied so that the count of 1 below speaks for the second message alone.
    // The angle becomes valid again, otherwise the complaint about it could come up instead of the
    // overflow provoked by the sharpness of -1e30.
    f.recorder.clear();
    f.sourceAngleA->setText(u"0"_qs);
    f.peakSharpness->setText(u"-1e30"_qs);
    QTest::mouseClick(f.glossyButton, Qt::LeftButton);
    settle();
    ASSERT_EQ(f.recorder.messages().size(), 1u);
    EXPECT_EQ(f.recorder.messages()[0].text, u" Error 6\r\nOverflow"_qs);

    // Valid input again for a drawn map: the sphere's status is expected to name this paint and
    // these angles, 30 and -20.
    f.peakSharpness->setText(u"16"_qs);
    f.sourceAngleA->setText(u"30"_qs);
    f.sourceAngleB->setText(u"-20"_qs);
    QTest::mouseClick(f.glossyButton, Qt::LeftButton);
    settle();
    f->sphereWindow()->open();
    settle();
    EXPECT_EQ(f->sphereWindow()->windowTitle(), u"Sphere — Velinora"_qs);
    EXPECT_EQ(SphereParts(*f).status->text(), u"Surface: glossy white paint, source (30° ; -20°)"_qs);
    f->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.form.get()));
    // The read-out follows the mouse over the map, hence the wait for an exposed window first.
    // Just the words in front of the value are compared, so the brightness at this point does not
    // matter here.
    QTest::mouseMove(f.map->client(), QPoint(148, 148));
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.brightnessReadOut->text().startsWith(u"φ (i,e,g) = "_qs)) << str(f.brightnessReadOut->text());
}

TEST(Russian, QtsOwnTextsFollowWhileTheProgramsStayAsWritten)
{
    // Qt looks a translation up by context and exact source text, so this has to match Qt's own
    // string to the letter, line break included. The placeholder %1 must survive translation, as
    // the file name is put in its place later.
    const char *const replace = "%1 already exists.\nDo you want to replace it?";
    {
        const Translation translation(Language::Russian);
        const QString question = QCoreApplication::translate("QFileDialog", replace);
        EXPECT_NE(question, QString::fromUtf8(replace));
        EXPECT_TRUE(question.contains(u"%1"_qs)) << str(question);
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), u"Отмена"_qs);
        LoadedForm f;
        EXPECT_EQ(f->windowTitle(), u"Велинора"_qs);
        EXPECT_EQ(f.glossyButton->text(), u"Глянцевая белая краска"_qs);
    }
    // The Russian translation has ended with its block. If Qt's Russian texts had stayed
    // installed, this lookup would still find them; with none installed, translate() hands back
    // the source text.
    const Translation translation(Language::English);
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", replace), QString::fromUtf8(replace));
}

// A switch replaces the texts of the translation made last, the program's
// and Qt's, and taking it down takes them all out.
TEST(Translation, SwitchesInPlace)
{
    // Both lambdas look the text up anew at each call, so they show what is installed at that
    // moment. The program's source texts are Russian and Qt's are English: with nothing installed
    // the first gives "Велинора" and the second "Cancel".
    const auto title = [] { return QCoreApplication::translate("Form1", "Велинора"); };
    const auto cancel = [] { return QCoreApplication::translate("QPlatformTheme", "Cancel"); };
    {
        Translation translation(Language::Russian);
        EXPECT_EQ(title(), u"Велинора"_qs);
        EXPECT_EQ(cancel(), u"Отмена"_qs);
        translation.switchTo(Language::English);
        EXPECT_EQ(Translation::current(), Language::English);
        EXPECT_EQ(title(), u"Velinora"_qs);
        EXPECT_EQ(cancel(), u"Cancel"_qs) << "Qt's Russian taken out";
        // The free function is not given the object, so it has to find the translation made last
        // by itself; the object's own language() proves that it did.
        SwitchLanguage(Language::Russian);
        EXPECT_EQ(translation.language(), Language::Russian) << "the translation made last switches";
        EXPECT_EQ(Translation::current(), Language::Russian);
        EXPECT_EQ(title(), u"Велинора"_qs);
        EXPECT_EQ(cancel(), u"Отмена"_qs);
        // Left in English on purpose before the block ends: the Russian found afterwards must then
        // come from the translation being taken down and not from the last switch.
        SwitchLanguage(Language::English);
    }
    // With no translation left, the current language reads Russian and the title falls back to its
    // Russian source text, while Qt's button falls back to English. Under a Russian translation
    // the button would read "Отмена", so this pair tells the two states apart.
    EXPECT_EQ(Translation::current(), Language::Russian);
    EXPECT_EQ(title(), u"Велинора"_qs);
    EXPECT_EQ(cancel(), u"Cancel"_qs);
}

// Settings go to the test's own folder, emptied first; the language a test
// switches to is taken back with its translation.
struct Remembering : ::testing::Test {
    Remembering()
    {
        // Test mode comes first, so that the clearing on the next line falls on the test's folder
        // and not on the user's settings.
        QStandardPaths::setTestModeEnabled(true);
        QSettings(u"velinora"_qs, u"velinora"_qs).clear();
    }
    ~Remembering() override
    {
        // The reverse order of the constructor: the settings are cleared while test mode is still
        // on.
        QSettings(u"velinora"_qs, u"velinora"_qs).clear();
        QStandardPaths::setTestModeEnabled(false);
    }
    // As a member it is made before the constructor's body runs and destroyed after the
    // destructor's body, so it outlives the forms that a test creates. It is also the translation
    // made last, the one a menu choice switches, even though it is const here.
    const Translation translation{Language::Russian};
};

TEST_F(Remembering, TheMenuChoiceCountsAtOnceAndFromTheNextStart)
{
    // With the settings just emptied and no option given, Russian is the language in force. The
    // same call after the menu choice below gives English.
    EXPECT_EQ(LanguageInForce(std::nullopt), Language::Russian);
    LoadedForm f;
    QAction *english = languageEntry(*f, Language::English);
    QAction *russian = languageEntry(*f, Language::Russian);
    ASSERT_TRUE(english && russian);
    EXPECT_EQ(english->text(), u"English"_qs);
    EXPECT_EQ(russian->text(), u"Русский"_qs);
    EXPECT_TRUE(russian->isChecked());
    EXPECT_FALSE(english->isChecked());

    english->trigger();
    settle();
    EXPECT_TRUE(english->isChecked());
    EXPECT_EQ(Translation::current(), Language::English);
    EXPECT_EQ(RememberedLanguage(), Language::English);
    // Read through a settings object of its own, so the key "language" and the stored code "en"
    // are checked apart from the function that reads them back.
    EXPECT_EQ(QSettings(u"velinora"_qs, u"velinora"_qs).value(u"language"_qs).toString(), u"en"_qs);
    EXPECT_EQ(LanguageInForce(std::nullopt), Language::English);
    // English is remembered at this point, so an explicit Russian can win only if the argument
    // outranks the settings.
    EXPECT_EQ(LanguageInForce(Language::Russian), Language::Russian) << "--language comes first";
    EXPECT_TRUE(f.recorder.messages().empty()) << "the window itself shows the choice";
    EXPECT_EQ(f->windowTitle(), u"Velinora"_qs);

    // The way back matters as well: the Russian code must replace the stored "en", and the window
    // that was just switched must return to its first title.
    russian->trigger();
    settle();
    EXPECT_TRUE(russian->isChecked());
    EXPECT_EQ(Translation::current(), Language::Russian);
    EXPECT_EQ(RememberedLanguage(), Language::Russian);
    EXPECT_EQ(QSettings(u"velinora"_qs, u"velinora"_qs).value(u"language"_qs).toString(), u"ru"_qs);
    EXPECT_EQ(f->windowTitle(), u"Велинора"_qs);
}

// A control's text as the user reads it: caption, button or option text,
// the multi-line text, a menu entry, an accessible name.
struct ShownText {
    const char *what;
    // A function and not a stored string, since the same row is read again after each switch and
    // must fetch the text the control shows at that moment.
    std::function<QString(LoadedForm &)> text;
    QString russian, english;
};

// Expected texts of the main window and of the help and about windows. The letter before "(i,e,g)"
// differs between the columns although it looks alike: a Cyrillic ф in Russian, a Greek φ in
// English. The read-out row cuts its caption at the first " = ", because the value behind it is
// compared separately. The last row asks Qt itself and ignores the form.
const std::vector<ShownText> ShownTexts{
    {"window title", [](LoadedForm &f) { return f->windowTitle(); }, u"Велинора"_qs, u"Velinora"_qs},
    {"matte button", [](LoadedForm &f) { return f.matteButton->text(); },
     u"Матовая (ламбертова) поверхность ф = cos i"_qs, u"Matte (Lambertian) surface φ = cos i"_qs},
    {"glossy button", [](LoadedForm &f) { return f.glossyButton->text(); }, u"Глянцевая белая краска"_qs,
     u"Glossy white paint"_qs},
    {"mirror button", [](LoadedForm &f) { return f.mirrorButton->text(); },
     u"Зеркальная поверхность      ф = 1 при i = e"_qs, u"Mirror surface      φ = 1 for i = e"_qs},
    {"legend heading", [](LoadedForm &f) { return f.legendHeading->caption(); }, u"ИЗОЛИНИИ ОСВЕЩЁННОСТИ"_qs,
     u"BRIGHTNESS ISOLINES"_qs},
    {"last band caption", [](LoadedForm &f) { return f.bandCaption[6]->caption(); }, u"ф (i,e,g) ="_qs,
     u"φ (i,e,g) ="_qs},
    {"source caption", [](LoadedForm &f) { return f.sourceCaption->caption() + f.sourceAnglesCaption->caption(); },
     u"Направление источника определяется углами ("_qs, u"The source's direction is given by the angles ("_qs},
    {"s caption", [](LoadedForm &f) { return f.specularShareCaption->caption(); },
     u"Доля зеркально отражаемого света s ="_qs, u"Share of specular reflection s ="_qs},
    {"scale unit", [](LoadedForm &f) { return f.scaleUnit->caption(); }, u"точек на градус"_qs,
     u"points per degree"_qs},
    {"profile heading", [](LoadedForm &f) { return f.profileHeading->toPlainText(); },
     u"ПРЕДСТАВЛЕНИЕ СЕЧЕНИЯ ЯРКОСТИ\nНА ГРАФИКЕ ПРИ ИСТОЧНИКЕ СВЕТА\nВ НАПРАВЛЕНИИ НАБЛЮДАТЕЛЯ\n"_qs,
     u"BRIGHTNESS SECTION PLOTTED\nFOR A LIGHT SOURCE IN THE\nDIRECTION OF THE VIEWER\n"_qs},
    {"angle option", [](LoadedForm &f) { return f.angleAxis->text(); }, u"В виде пространства углов"_qs,
     u"In angle space"_qs},
    {"read-out heading", [](LoadedForm &f) { return f.readOutHeading->caption(); },
     u"Функция отражательной способности"_qs, u"Reflectance function"_qs},
    {"brightness read-out", [](LoadedForm &f) { return f.brightnessReadOut->caption().section(u" = "_qs, 0, 0); },
     u"ф (i,e,g)"_qs, u"φ (i,e,g)"_qs},
    {"scale field's name", [](LoadedForm &f) { return f.scale->accessibleName(); }, u"Масштаб :"_qs,
     u"Scale :"_qs},
    {"map menu", [](LoadedForm &f) { return f->figureMenus()->actions().saveMap4->text(); },
     u"Сохранить карту ×4…"_qs, u"Save map ×4…"_qs},
    {"help entry", [](LoadedForm &f) { return f->figureMenus()->actions().entryOf("help")->text(); }, u"Справка"_qs,
     u"Help"_qs},
    {"profile menu", [](LoadedForm &f) { return f->figureMenus()->actions().saveProfile->text(); },
     u"Сохранить график…"_qs, u"Save plot…"_qs},
    {"help window", [](LoadedForm &f) { return f->showHelp()->windowTitle(); }, u"Справка — Велинора"_qs,
     u"Help — Velinora"_qs},
    {"about window", [](LoadedForm &f) { return f->showAbout()->windowTitle(); }, u"О программе — Велинора"_qs,
     u"About — Velinora"_qs},
    {"Qt's own", [](LoadedForm &) { return QCoreApplication::translate("QPlatformTheme", "Cancel"); },
     u"Отмена"_qs, u"Cancel"_qs},
};

// Every text of the window's own widgets, and its upward caption as drawn.
struct WindowTexts {
    std::vector<std::pair<std::string, std::string>> texts;
    QImage scaleLegend;
};

// Pairs a control's name with its text in the order in which findChildren returns the widgets. Two
// forms built alike therefore give lists that can be compared index by index, and the name shows
// which control differs.
WindowTexts textsOf(Form1 &form)
{
    WindowTexts t;
    for (const QWidget *w : form.findChildren<QWidget *>()) {
        // findChildren also goes down into windows owned by the form, such as an opened help
        // window. Their texts are left out, or a form with such windows open would list more than
        // a fresh one.
        if (w->window() != &form)
            continue;
        const std::string name = controlName(form, w);
        if (const auto *label = qobject_cast<const QLabel *>(w))
            t.texts.emplace_back(name, str(label->text()));
        else if (const auto *button = qobject_cast<const QAbstractButton *>(w))
            t.texts.emplace_back(name, str(button->text()));
        else if (const auto *text = qobject_cast<const QTextEdit *>(w))
            t.texts.emplace_back(name, str(text->toPlainText()));
        // Added for widgets of any kind, so a widget that is no label, button or text edit still
        // contributes its accessible name.
        t.texts.emplace_back(name + " (name)", str(w->accessibleName()));
    }
    // A menu is a window of its own, so the loop above has passed over it. Direct children alone
    // are taken, which leaves out the menus that belong to other windows of the form.
    for (const QMenu *menu : form.findChildren<QMenu *>(Qt::FindDirectChildrenOnly)) {
        for (const QAction *action : menu->actions())
            t.texts.emplace_back("menu entry", str(action->text()));
    }
    t.texts.emplace_back("title", str(form.windowTitle()));
    // This caption is drawn into a pixmap, so there is no string to read and the picture is
    // compared instead.
    t.scaleLegend = Controls(form).scaleLegend->pixmap().toImage();
    return t;
}

// Switched with the windows open, every caption, menu entry and read-out is
// at once what it is in that language, and back again.
TEST_F(Remembering, EveryOpenWindowSpeaksTheChoiceAtOnceAndBack)
{
    LoadedForm f;
    f->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.form.get()));
    // A map has to be drawn before the probe can read a brightness from it.
    QTest::mouseClick(f.matteButton, Qt::LeftButton);
    f->probePanel()->readOutAt(100, 120);
    // Everything behind the first " = ", that is the value without its words. A switch must change
    // the words and leave this part as it is.
    const QString brightness = f.brightnessReadOut->caption().section(u" = "_qs, 1);
    ASSERT_FALSE(brightness.isEmpty());
    f->showHelp();
    f->showAbout();
    QImage russianLegend;
    // The fixture starts in Russian, so the first pass is a real change, the second goes back and
    // the third repeats the first. Ending in English matters: the fresh form below is built under
    // the language left in force here.
    for (const auto &[language, english] : {std::pair{Language::English, true}, std::pair{Language::Russian, false},
                                            std::pair{Language::English, true}}) {
        SCOPED_TRACE(str(LanguageCode(language)));
        languageEntry(*f, language)->trigger();
        // Lets events that the switch has posted be handled before the texts are read.
        QCoreApplication::processEvents();
        for (const ShownText &row : ShownTexts)
            EXPECT_EQ(str(row.text(f)), str(english ? row.english : row.russian)) << row.what;
        EXPECT_EQ(str(f.brightnessReadOut->caption().section(u" = "_qs, 1)), str(brightness)) << "its value kept";
        // Kept from the middle pass for the last check of the test, where the English legend must
        // differ from it. Without that check, a legend that never changed could pass unnoticed.
        if (!english)
            russianLegend = f.scaleLegend->pixmap().toImage();
    }
    // The same as a window started in English, to the last text.
    const WindowTexts switched = textsOf(*f);
    LoadedForm fresh;
    // The same click and the same probe point as for the first form, because textsOf also collects
    // the read-outs and they would differ otherwise.
    QTest::mouseClick(fresh.matteButton, Qt::LeftButton);
    fresh->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(fresh.form.get()));
    fresh->probePanel()->readOutAt(100, 120);
    const WindowTexts started = textsOf(*fresh);
    // Fatal on purpose: the loop below indexes both lists by the size of one of them.
    ASSERT_EQ(switched.texts.size(), started.texts.size());
    for (std::size_t i = 0; i < started.texts.size(); ++i)
        EXPECT_EQ(switched.texts[i], started.texts[i]);
    EXPECT_EQ(switched.scaleLegend, started.scaleLegend) << "the caption written upwards";
    EXPECT_NE(switched.scaleLegend, russianLegend);
}

// A text of a laboratory window as the user reads it.
struct LabText {
    const char *what;
    std::function<QString(Form1 &)> text;
    QString russian, english;
};

template <typename Control>
Control *part(QWidget *window, const char *name)
{
    // Searches the window's descendants by type and object name together. The check is EXPECT and
    // not ASSERT, because a fatal assertion needs a function that returns void; the name printed
    // tells which control was not found.
    auto *control = window->findChild<Control *>(QString::fromLatin1(name));
    EXPECT_TRUE(control) << name;
    return control;
}

QString caption(QWidget *window, const char *name) { return part<Label>(window, name)->caption(); }

// The expected texts hold for the state the test below sets up: a matte map with the source at 30
// and 20, and the windows opened one from another with the vase as the chosen surface. Another
// model, angle or surface there means other status lines here.
const std::vector<LabText> LabTexts{
    {"sphere: title", [](Form1 &f) { return f.sphereWindow()->windowTitle(); }, u"Сфера — Велинора"_qs,
     u"Sphere — Velinora"_qs},
    {"sphere: status", [](Form1 &f) { return caption(f.sphereWindow(), "status"); },
     u"Поверхность матовая, источник (30° ; 20°)"_qs, u"Surface: matte, source (30° ; 20°)"_qs},
    {"sphere: menu", [](Form1 &f) { return part<QAction>(f.sphereWindow(), "copySphere")->text(); },
     u"Копировать сферу"_qs, u"Copy sphere"_qs},
    {"surface: title", [](Form1 &f) { return f.surfaceWindow()->windowTitle(); }, u"Поверхность — Велинора"_qs,
     u"Surface — Velinora"_qs},
    {"surface: option", [](Form1 &f) { return part<QAbstractButton>(f.surfaceWindow(), "CastShadows")->text(); },
     u"Падающие тени"_qs, u"Cast shadows"_qs},
    {"surface: button", [](Form1 &f) { return part<QAbstractButton>(f.surfaceWindow(), "Recover")->text(); },
     u"Восстановить форму…"_qs, u"Recover the shape…"_qs},
    {"surface: tooltip", [](Form1 &f) { return part<QWidget>(f.surfaceWindow(), "Side")->toolTip(); },
     u"Число пикселей по стороне изображения."_qs, u"The number of pixels along a side of the image."_qs},
    {"surface: chosen entry", [](Form1 &f) { return part<QComboBox>(f.surfaceWindow(), "SurfaceList")->currentText(); },
     u"Ваза"_qs, u"Vase"_qs},
    {"surface: status", [](Form1 &f) { return caption(f.surfaceWindow(), "status"); },
     u"Ваза. Поверхность матовая, источник (30° ; 20°)"_qs, u"Vase. Surface: matte, source (30° ; 20°)"_qs},
    {"recovery: title", [](Form1 &f) { return f.recoveryWindow()->windowTitle(); },
     u"Восстановление формы — Велинора"_qs, u"Shape recovery — Velinora"_qs},
    {"recovery: button", [](Form1 &f) { return part<QAbstractButton>(f.recoveryWindow(), "Heights")->text(); },
     u"Высоты…"_qs, u"Heights…"_qs},
    {"recovery: option", [](Form1 &f) { return part<QAbstractButton>(f.recoveryWindow(), "Quantize")->text(); },
     u"8 бит"_qs, u"8 bits"_qs},
    {"recovery: status", [](Form1 &f) { return caption(f.recoveryWindow(), "status"); },
     u"Ваза, поверхность матовая, размер 256 × 256."_qs, u"Vase, matte surface, size 256 × 256."_qs},
    {"recovery: figures' words",
     [](Form1 &f) { return caption(f.recoveryWindow(), "Figures").section(u' ', 0, 0); }, u"Восстановлено"_qs,
     u"Recovered"_qs},
    {"recovery: a picture's menu",
     [](Form1 &f) {
         auto *menu = part<QMenu>(f.recoveryWindow(), "Brightness1Menu");
         // Sends the signal that opening the menu would send, so the entry is read as a user would
         // meet it without a popup on the screen.
         emit menu->aboutToShow();
         return part<QAction>(menu, "png2")->text();
     },
     u"Сохранить PNG ×2…"_qs, u"Save PNG ×2…"_qs},
    {"recovery: the probe's read-out",
     [](Form1 &f) { return caption(f.recoveryWindow(), "readOut").section(u' ', 0, 0); }, u"ф1"_qs, u"φ1"_qs},
    {"heights: title", [](Form1 &f) { return f.heightsWindow()->windowTitle(); }, u"Высоты — Велинора"_qs,
     u"Heights — Velinora"_qs},
    {"heights: option",
     [](Form1 &f) { return part<QAbstractButton>(f.heightsWindow(), "fromTrueGradients")->text(); },
     u"Из истинных наклонов"_qs, u"From the true slopes"_qs},
    {"heights: chosen method", [](Form1 &f) { return part<QComboBox>(f.heightsWindow(), "method")->currentText(); },
     u"Наименьшие квадраты по области"_qs, u"Least squares over the domain"_qs},
    {"heights: status", [](Form1 &f) { return caption(f.heightsWindow(), "status"); },
     u"Ваза, 256 × 256 пикселей"_qs, u"Vase, 256 × 256 pixels"_qs},
    // On the offscreen platform the solids are drawn without OpenGL.
    {"heights: solids' note", [](Form1 &f) { return part<QLabel>(f.heightsWindow(), "noOpenGL")->text(); },
     u"OpenGL недоступен: формы нарисованы упрощённо."_qs,
     u"OpenGL is not available: the shapes are drawn simplified."_qs},
    {"heights: figures' first line",
     [](Form1 &f) { return caption(f.heightsWindow(), "figures").section(u'\n', 0, 0); },
     u"Метод: Наименьшие квадраты по области"_qs, u"Method: Least squares over the domain"_qs},
};

// The figures' numbers, their words aside.
QString numbersOf(const QString &text)
{
    // Digits, full stops and spaces are kept, then runs of spaces are reduced to one. "Ваза, 256 ×
    // 256 пикселей" and "Vase, 256 × 256 pixels" both give "256 256". Signs and commas are
    // dropped, and a digit inside a name counts too: "φ1" leaves "1".
    QString digits;
    for (const QChar c : text) {
        if (c.isDigit() || c == u'.' || c == u' ')
            digits += c;
    }
    return digits.simplified();
}

// Switched with the four windows open, each at once speaks the choice, its
// numbers kept, and back again.
TEST_F(Remembering, EveryLabWindowSpeaksTheChoiceAtOnce)
{
    LoadedForm f;
    f->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.form.get()));
    renderWithSource(f, reflectance::ModelMatte, "30", "20", 50);
    // The order is fixed by the windows themselves: recovery is opened on the surface window and
    // heights on the recovery window.
    f->sphereWindow()->open();
    f->surfaceWindow()->open();
    settle();
    f->recoveryWindow()->open(f->surfaceWindow());
    settle();
    f->heightsWindow()->open(f->recoveryWindow());
    settle();
    // The keyboard's probe, from the picture's centre.
    QWidget *brightness = part<QWidget>(f->recoveryWindow(), "Brightness1");
    brightness->setFocus();
    QTest::keyClick(brightness, Qt::Key_Right);
    const QString readOut = numbersOf(caption(f->recoveryWindow(), "readOut"));
    // Had these texts been empty, the comparisons in the loop would match empty with empty and
    // prove nothing; the same goes for the two assertions on the figures.
    ASSERT_FALSE(readOut.isEmpty());
    const QString recoveryFigures = numbersOf(caption(f->recoveryWindow(), "Figures"));
    const QString heightsFigures = numbersOf(caption(f->heightsWindow(), "figures"));
    ASSERT_FALSE(recoveryFigures.isEmpty());
    ASSERT_FALSE(heightsFigures.isEmpty());
    for (const Language language : {Language::English, Language::Russian, Language::English}) {
        SCOPED_TRACE(str(LanguageCode(language)));
        languageEntry(*f, language)->trigger();
        QCoreApplication::processEvents();
        // Asked right after the events are handled, when a computation started by the switch would
        // still be likely to show as busy.
        EXPECT_EQ(Pipeline::busyCount(), 0) << "nothing recomputed for a language";
        for (const LabText &row : LabTexts)
            EXPECT_EQ(str(row.text(*f)), str(language == Language::English ? row.english : row.russian)) << row.what;
        EXPECT_EQ(str(numbersOf(caption(f->recoveryWindow(), "Figures"))), str(recoveryFigures));
        EXPECT_EQ(str(numbersOf(caption(f->heightsWindow(), "figures"))), str(heightsFigures));
        EXPECT_EQ(str(numbersOf(caption(f->recoveryWindow(), "readOut"))), str(readOut));
    }
}

struct OptionCase {
    // Also serves as the test's name in the suite, so it must be unique and made of letters and
    // digits.
    const char *what;
    std::vector<const char *> arguments;
    std::optional<Language> language;
    // Three outcomes: no value when nothing was refused, the text itself for an unknown language
    // such as "de", and a present but empty string when the option came without a value.
    std::optional<QString> refused;
    std::vector<const char *> left; // what the window or the command sees
};

class LanguageOptionTaken : public ::testing::TestWithParam<OptionCase> {};

TEST_P(LanguageOptionTaken, WhereverItStands)
{
    const OptionCase &c = GetParam();
    // All strings are stored before a pointer to any of them is taken. A vector that grows moves
    // its strings, and pointers taken earlier would dangle.
    std::vector<std::string> storage{"velinora"};
    for (const char *argument : c.arguments)
        storage.emplace_back(argument);
    std::vector<char *> argv;
    for (std::string &argument : storage)
        argv.push_back(argument.data());
    // As in main, a null pointer follows the last argument and is not counted in argc.
    argv.push_back(nullptr);
    int argc = int(storage.size());
    // Both argc and the array are changed in place. For "render --model matte --language en -o
    // map.png" argc starts at 8 with the program name and must end at 6.
    const LanguageOption option = TakeLanguageOption(argc, argv.data());
    EXPECT_EQ(option.language, c.language);
    EXPECT_EQ(option.refused, c.refused);
    std::vector<std::string> left;
    for (int i = 1; i < argc; ++i)
        left.emplace_back(argv[i]);
    EXPECT_EQ(left, std::vector<std::string>(c.left.begin(), c.left.end()));
    // The terminating null has to move up with the arguments: in the example above it belongs at
    // index 6.
    EXPECT_EQ(argv[argc], nullptr);
}

// Covers both spellings, with a space and with an equals sign, and the option alone, between
// others and repeated. In "Unknown" the refused value is removed with its option, so "--help" is
// all that remains.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, LanguageOptionTaken,
    ::testing::Values(OptionCase{"None", {"-style", "fusion"}, std::nullopt, std::nullopt, {"-style", "fusion"}},
                      OptionCase{"English", {"--language", "en"}, Language::English, std::nullopt, {}},
                      OptionCase{"RussianWithEquals", {"--language=ru"}, Language::Russian, std::nullopt, {}},
                      OptionCase{"AmongACommandsOptions",
                                 {"render", "--model", "matte", "--language", "en", "-o", "map.png"},
                                 Language::English,
                                 std::nullopt,
                                 {"render", "--model", "matte", "-o", "map.png"}},
                      OptionCase{"TheLastCounts", {"--language", "en", "--language=ru"}, Language::Russian,
                                 std::nullopt, {}},
                      OptionCase{"Unknown", {"--language", "de", "--help"}, std::nullopt, u"de"_qs, {"--help"}},
                      OptionCase{"WithoutValue", {"--language"}, std::nullopt, QString(), {}}),
    [](const auto &info) { return std::string(info.param.what); });

} // namespace
