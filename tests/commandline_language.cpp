// SPDX-License-Identifier: GPL-3.0-or-later
// The real program's command line in the language chosen: --language wherever
// it stands, else the one remembered from the window's menu, else Russian; a
// language it does not know is refused before anything else.
#include "program.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Starts the program's render command with a parameter that overflows, so that the language in
// force shows in one short line of stderr. A row holds the arguments, an optional remembered
// language and the expected status and message. The parameterized test writes the remembered
// language to a settings file, runs the program against it and checks that no figure was left
// behind.
struct LanguageLine {
    const char *what;
    QStringList arguments;     // -o FILE follows
    const char *remembered;    // the window's choice at an earlier start, or null
    int status;
    const char *err;
};

class CommandLineLanguage : public ::testing::TestWithParam<LanguageLine> {};

TEST_P(CommandLineLanguage, ChoosesTheTextsOfItsMessages)
{
    const LanguageLine &c = GetParam();
    QTemporaryDir dir;
    const QString config = dir.filePath(u"config"_qs);
    // With a null pointer neither folder nor file is made, so the program finds no earlier choice
    // there.
    if (c.remembered) {
        ASSERT_TRUE(QDir().mkpath(config + u"/velinora"_qs));
        QFile settings(config + u"/velinora/velinora.conf"_qs);
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write(QByteArray("[General]\nlanguage=") + c.remembered + '\n');
    }
    const QString target = dir.filePath(u"figure.png"_qs);
    const Outcome run = runProgram(c.arguments + QStringList{u"-o"_qs, target}, [&](QProcess &process) {
        QProcessEnvironment env = process.processEnvironment();
        // Set for the child process only, so the settings of whoever runs the tests cannot decide
        // the language.
        env.insert(u"XDG_CONFIG_HOME"_qs, config);
        process.setProcessEnvironment(env);
    });
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, QString::fromUtf8(c.err) + u'\n');
    EXPECT_FALSE(QFile::exists(target));
}

// The UnknownLanguage row adds to these same arguments and yet expects status 2, not 1: the
// language is refused before the overflow is reached.
const QStringList Overflowing{u"render"_qs, u"--model"_qs, u"glossy"_qs, u"--n"_qs, u"-1000"_qs};

// The last argument turns what into the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, CommandLineLanguage,
    ::testing::Values(
        LanguageLine{"RussianByDefault", Overflowing, nullptr, 1, "velinora: error 6: Переполнение"},
        LanguageLine{"EnglishAsked", Overflowing + QStringList{u"--language"_qs, u"en"_qs}, nullptr, 1,
                     "velinora: error 6: Overflow"},
        LanguageLine{"EnglishAskedFirst", QStringList{u"--language=en"_qs} + Overflowing, nullptr, 1,
                     "velinora: error 6: Overflow"},
        LanguageLine{"EnglishRemembered", Overflowing, "en", 1, "velinora: error 6: Overflow"},
        LanguageLine{"RussianAskedOverTheRemembered", Overflowing + QStringList{u"--language"_qs, u"ru"_qs}, "en",
                     1, "velinora: error 6: Переполнение"},
        LanguageLine{"UnknownLanguage", Overflowing + QStringList{u"--language"_qs, u"de"_qs}, nullptr, 2,
                     "velinora: invalid value 'de' for --language: expected en|ru"},
        LanguageLine{"UnknownRememberedIsRussian", Overflowing, "fr", 1, "velinora: error 6: Переполнение"}),
    [](const auto &info) { return std::string(info.param.what); });

} // namespace
