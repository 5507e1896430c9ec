// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/languagemenu.h"

#include "runtime/language.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

void AddLanguageEntries(QMenu *menu)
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
        group->addAction(action);
        // The language in force may have changed since the menu was built.
        const auto check = [action, language = language] { action->setChecked(language == Translation::current()); };
        check();
        QObject::connect(menu, &QMenu::aboutToShow, action, check);
        QObject::connect(action, &QAction::triggered, menu, [language = language] {
            RememberLanguage(language);
            if (language != Translation::current())
                SwitchLanguage(language);
        });
    }
}
