// SPDX-License-Identifier: GPL-3.0-or-later
// The interface language: Russian, the language the texts are written in,
// unless English is asked for by --language or was chosen in the map's
// context menu at an earlier start.
#pragma once

#include <QString>
#include <QTranslator>

#include <optional>

enum class Language { Russian, English };

// "ru", "en": the codes --language takes and the settings keep.
QString LanguageCode(Language language);
std::optional<Language> LanguageOfCode(const QString &code);

// --language CODE or --language=CODE, wherever it stands on the command
// line, taken out of argv so that neither the window nor a subcommand sees
// it. refused holds the value given when it names no language.
struct LanguageOption {
    std::optional<Language> language;
    std::optional<QString> refused;
};
LanguageOption TakeLanguageOption(int &argc, char **argv);

// The language asked for, else the one remembered, else Russian.
Language LanguageInForce(std::optional<Language> asked);
std::optional<Language> RememberedLanguage();
void RememberLanguage(Language language);

// The program's translation and Qt's own (dialog buttons, the file dialog,
// the replace question) for the language, installed into the running
// application for the life of the object; the one made last is in force.
// The command line leaves Qt's out: its own texts are English, and so are
// the parser's messages among them.
enum class QtTexts { Included, Left };
class Translation {
public:
    explicit Translation(Language language, QtTexts qtTexts = QtTexts::Included);
    ~Translation();
    Translation(const Translation &) = delete;
    Translation &operator=(const Translation &) = delete;

    Language language() const { return language_; }
    // The texts of another language in place of this one's, at once: every
    // window is sent QEvent::LanguageChange.
    void switchTo(Language language);

    // The language of the translation installed last, Russian before any.
    static Language current();

private:
    void install();
    void uninstall();

    Language language_;
    QtTexts qtTexts_;
    Language previousLanguage_;
    Translation *previous_;
    QTranslator own_;
    QTranslator qt_;
};

// The language in force at once: the translation installed last switches to
// it, or, where none is, one is installed for the rest of the run.
void SwitchLanguage(Language language);
