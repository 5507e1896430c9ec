// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QSettings>

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// Settles the interface language from the command line, then the stored setting, then Russian, and
// keeps the matching translators installed in the application. Two function-local statics hold the
// language in force and the newest Translation. Each Translation saves both when built and puts
// them back when destroyed, so objects nest and must go in reverse order of construction.
const char *const OptionName = "--language";
const QString SettingsKey = QStringLiteral("language");

Language &installed()
{
    static Language language = Language::Russian;
    return language;
}

// The translation made last and still alive.
Translation *&latest()
{
    static Translation *translation = nullptr;
    return translation;
}

QSettings settings() { return QSettings(QStringLiteral("velinora"), QStringLiteral("velinora")); }

// Where the program's own translations are built in.
QString ownFile(Language language) { return QStringLiteral(":/i18n/velinora_%1.qm").arg(LanguageCode(language)); }

} // namespace

QString LanguageCode(Language language) { return language == Language::English ? u"en"_qs : u"ru"_qs; }

std::optional<Language> LanguageOfCode(const QString &code)
{
    constexpr std::array Languages{Language::Russian, Language::English};
    // The match is exact and case-sensitive, so "EN" or an empty code gives nullopt.
    const auto language = std::ranges::find(Languages, code, LanguageCode);
    if (language == Languages.end())
        return std::nullopt;
    return *language;
}

LanguageOption TakeLanguageOption(int &argc, char **argv)
{
    LanguageOption option;
    const std::size_t nameLength = std::strlen(OptionName);
    // argv[0] stays. kept is the next free slot and never passes i, so arguments can be moved down
    // in place: "prog --language en x" becomes "prog x" with argc 2.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const char *argument = argv[i];
        std::optional<QString> value;
        if (std::strcmp(argument, OptionName) == 0) {
            // With nothing after it, the option yields an empty but present string, which then
            // ends up in refused.
            value = i + 1 < argc ? QString::fromLocal8Bit(argv[++i]) : QString();
        } else if (std::strncmp(argument, OptionName, nameLength) == 0 && argument[nameLength] == '=') {
            value = QString::fromLocal8Bit(argument + nameLength + 1);
        } else {
            argv[kept++] = argv[i];
            continue;
        }
        // The last one given counts, as for the other options.
        option.language = LanguageOfCode(*value);
        // Both fields are rewritten each time, so a later valid code also clears an earlier
        // refusal.
        option.refused = option.language ? std::nullopt : value;
    }
    argv[kept] = nullptr;
    argc = kept;
    return option;
}

std::optional<Language> RememberedLanguage() { return LanguageOfCode(settings().value(SettingsKey).toString()); }

void RememberLanguage(Language language)
{
    QSettings kept = settings();
    kept.setValue(SettingsKey, LanguageCode(language));
    kept.sync();
}

Language LanguageInForce(std::optional<Language> asked)
{
    if (asked)
        return *asked;
    // A missing or unknown stored code reads as nullopt and falls back here.
    return RememberedLanguage().value_or(Language::Russian);
}

// The initialisers must read the shared state before the body overwrites it.
Translation::Translation(Language language, QtTexts qtTexts)
    : language_(language), qtTexts_(qtTexts), previousLanguage_(installed()), previous_(latest())
{
    install();
    latest() = this;
}

Translation::~Translation()
{
    uninstall();
    installed() = previousLanguage_;
    latest() = previous_;
}

void Translation::install()
{
    // The language first: a window that retranslates reads it.
    installed() = language_;
    // The program's texts are written in Russian, Qt's in English.
    if (language_ != Language::Russian && own_.load(ownFile(language_)))
        QCoreApplication::installTranslator(&own_);
    // When no file loads, nothing is installed and the source texts show.
    if (qtTexts_ == QtTexts::Included && language_ != Language::English
        && qt_.load(QStringLiteral("qtbase_") + LanguageCode(language_),
                    QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qt_);
}

void Translation::uninstall()
{
    // A translation outliving the application (one kept for the run) has nothing to take out.
    if (!QCoreApplication::instance())
        return;
    QCoreApplication::removeTranslator(&own_);
    QCoreApplication::removeTranslator(&qt_);
}

void Translation::switchTo(Language language)
{
    // Must come first: install() adds no program translator for Russian, so the English one would
    // otherwise stay in place.
    uninstall();
    language_ = language;
    install();
}

Language Translation::current() { return installed(); }

void SwitchLanguage(Language language)
{
    if (Translation *translation = latest()) {
        translation->switchTo(language);
        return;
    }
    // Built once, on the first call that finds no translation; its constructor registers it in
    // latest(), so later calls switch it instead.
    static Translation kept(language);
}
