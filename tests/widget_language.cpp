// SPDX-License-Identifier: GPL-3.0-or-later
// The interface language: the window and its messages in English under the
// English translation, Qt's own texts in Russian under the Russian one, the
// choice in the map's context menu remembered for the next start, and
// --language taken wherever it stands.
#include "support.h"

#include "app/figuremenus.h"
#include "runtime/language.h"
#include "app/spherewindow.h"

#include <QAction>
#include <QMenu>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

QAction *languageEntry(Form1 &form, Language language)
{
    for (QAction *action : form.figureMenus()->actions().mapMenu->actions()) {
        if (action->objectName() == u"language-"_qs + LanguageCode(language))
            return action;
    }
    return nullptr;
}

TEST(English, TheWindowAndItsMessagesSpeakIt)
{
    const Translation translation(Language::English);
    LoadedForm f;
    EXPECT_EQ(f->windowTitle(), u"Velinora"_qs);
    EXPECT_EQ(f.glossyButton->text(), u"Glossy white paint"_qs);
    EXPECT_EQ(f.bandCaption[0]->text(), u"φ (i,e,g) ="_qs);
    EXPECT_EQ(f.angleAxis->text(), u"In angle space"_qs);
    EXPECT_EQ(f->figureMenus()->actions().copyMap->text(), u"Copy map"_qs);
    EXPECT_EQ(f.scale->accessibleName(), u"Scale :"_qs);

    f.sourceAngleA->setText(u"x"_qs);
    QTest::mouseClick(f.matteButton, Qt::LeftButton);
    settle();
    ASSERT_EQ(f.recorder.messages().size(), 1u);
    EXPECT_EQ(f.recorder.messages()[0].text, u"Correct the value P"_qs);

    f.recorder.clear();
    f.sourceAngleA->setText(u"0"_qs);
    f.peakSharpness->setText(u"-1e30"_qs);
    QTest::mouseClick(f.glossyButton, Qt::LeftButton);
    settle();
    ASSERT_EQ(f.recorder.messages().size(), 1u);
    EXPECT_EQ(f.recorder.messages()[0].text, u" Error 6\r\nOverflow"_qs);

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
    QTest::mouseMove(f.map->client(), QPoint(148, 148));
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.brightnessReadOut->text().startsWith(u"φ (i,e,g) = "_qs)) << str(f.brightnessReadOut->text());
}

TEST(Russian, QtsOwnTextsFollowWhileTheProgramsStayAsWritten)
{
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
    const Translation translation(Language::English);
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", replace), QString::fromUtf8(replace));
}

// Settings go to the test's own folder, emptied first.
struct Remembering : ::testing::Test {
    Remembering()
    {
        QStandardPaths::setTestModeEnabled(true);
        QSettings(u"velinora"_qs, u"velinora"_qs).clear();
    }
    ~Remembering() override
    {
        QSettings(u"velinora"_qs, u"velinora"_qs).clear();
        QStandardPaths::setTestModeEnabled(false);
    }
};

TEST_F(Remembering, TheMenuChoiceCountsFromTheNextStart)
{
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
    EXPECT_EQ(RememberedLanguage(), Language::English);
    EXPECT_EQ(LanguageInForce(std::nullopt), Language::English);
    EXPECT_EQ(LanguageInForce(Language::Russian), Language::Russian) << "--language comes first";
    ASSERT_EQ(f.recorder.messages().size(), 1u);
    EXPECT_EQ(f.recorder.messages()[0].text, u"The interface will be in this language from the next start."_qs);
    EXPECT_EQ(f->windowTitle(), u"Велинора"_qs) << "this start keeps its language";

    russian->trigger();
    settle();
    EXPECT_EQ(RememberedLanguage(), Language::Russian);
    ASSERT_EQ(f.recorder.messages().size(), 2u);
    EXPECT_EQ(f.recorder.messages()[1].text, u"Интерфейс будет на этом языке со следующего запуска."_qs);
}

struct OptionCase {
    const char *what;
    std::vector<const char *> arguments;
    std::optional<Language> language;
    std::optional<QString> refused;
    std::vector<const char *> left; // what the window or the command sees
};

class LanguageOptionTaken : public ::testing::TestWithParam<OptionCase> {};

TEST_P(LanguageOptionTaken, WhereverItStands)
{
    const OptionCase &c = GetParam();
    std::vector<std::string> storage{"velinora"};
    for (const char *argument : c.arguments)
        storage.emplace_back(argument);
    std::vector<char *> argv;
    for (std::string &argument : storage)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    int argc = int(storage.size());
    const LanguageOption option = TakeLanguageOption(argc, argv.data());
    EXPECT_EQ(option.language, c.language);
    EXPECT_EQ(option.refused, c.refused);
    std::vector<std::string> left;
    for (int i = 1; i < argc; ++i)
        left.emplace_back(argv[i]);
    EXPECT_EQ(left, std::vector<std::string>(c.left.begin(), c.left.end()));
    EXPECT_EQ(argv[argc], nullptr);
}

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
