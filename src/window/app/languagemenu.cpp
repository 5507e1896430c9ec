// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/languagemenu.h"

#include "runtime/language.h"
#include "ui/controls.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

void AddLanguageEntries(QMenu *menu, QWidget *window)
{
    menu->addSeparator();
    auto *group = new QActionGroup(menu);
    // Each language by its own name, readable whichever is in force.
    const std::pair<Language, QString> names[] = {{Language::English, u"English"_qs},
                                                  {Language::Russian, u"Русский"_qs}};
    for (const auto &[language, name] : names) {
        QAction *action = menu->addAction(name);
        action->setObjectName(QStringLiteral("language-") + LanguageCode(language));
        action->setCheckable(true);
        action->setChecked(language == Translation::current());
        group->addAction(action);
        QObject::connect(action, &QAction::triggered, menu, [window, language = language] {
            RememberLanguage(language);
            // In the language chosen, which the user can read.
            const char *const kept = QT_TRANSLATE_NOOP("Language", "Интерфейс будет на этом языке со следующего запуска.");
            messages::show(window, TextInLanguage(language, "Language", kept), MessageStyle::Plain);
        });
    }
}
