// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/figuremenus.h"

#include "figures/description.h"
#include "figures/figurefile.h"
#include "figures/profilefigure.h"
#include "runtime/runtime.h"
#include "ui/controls.h"
#include "ui/figuredialogs.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>

#include <algorithm>
#include <functional>

namespace {

// Builds the context menus of the map and the profile picture and carries out their copy and save
// entries. The handlers ask mapOnShow_ or shownProfile_ for their data at the moment an entry is
// chosen, so nothing here has to follow the figures as they change. The map's own entries start
// disabled until mapCompleted, because their handlers dereference the map without testing it.
// Saving hands saveThroughDialog the common saveFolder_, a suggested name and a function that
// makes the bytes.
const QString PngFilter = QStringLiteral("PNG (*.png)");

} // namespace

FigureMenus::FigureMenus(PictureBox *map, PictureBox *profilePicture, MapOnShow mapOnShow, ShownProfile shownProfile,
                         QWidget *window)
    : QObject(window), window_(window), mapOnShow_(std::move(mapOnShow)), shownProfile_(std::move(shownProfile))
{
    FigureActions &a = a_;
    a.mapMenu = new QMenu(window);
    a.copyMap = addEntry(a.mapMenu, QString(), [this] {
        QGuiApplication::clipboard()->setImage(figures::MapImage(mapOnShow_()->figure, true, 1));
    });
    a.copyMap->setShortcut(QKeySequence::Copy);
    // Works only while the map or a child of it has the focus, so the copy key stays with the text
    // fields elsewhere. The action must be added to the map for this context to apply.
    a.copyMap->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    map->addAction(a.copyMap);
    a.saveMap = addEntry(a.mapMenu, QString(), [this] { saveMap(1); });
    a.saveMap->setShortcut(QKeySequence::Save);
    a.saveMap->setShortcutContext(Qt::WindowShortcut);
    // The save key is to work anywhere in the window, so the action belongs to the window as well
    // as to the menu.
    window->addAction(a.saveMap);
    a.saveMap2 = addEntry(a.mapMenu, QString(), [this] { saveMap(2); });
    a.saveMap4 = addEntry(a.mapMenu, QString(), [this] { saveMap(4); });
    a.mapMenu->addSeparator();
    a.saveValues = addEntry(a.mapMenu, QString(), [this] { saveValues(); });
    for (QAction *action : {a.copyMap, a.saveMap, a.saveMap2, a.saveMap4, a.saveValues})
        action->setEnabled(false);
    attachMenu(map, a.mapMenu);

    a.profileMenu = new QMenu(window);
    a.copyProfile = addEntry(a.profileMenu, QString(), [this] { copyProfile(); });
    a.saveProfile = addEntry(a.profileMenu, QString(), [this] { saveProfile(); });
    attachMenu(profilePicture, a.profileMenu);
    // The actions above were made with empty texts, so this has to follow the last of them.
    retranslate();
}

void FigureMenus::retranslate()
{
    FigureActions &a = a_;
    a.copyMap->setText(tr("Копировать карту"));
    a.saveMap->setText(tr("Сохранить карту…"));
    a.saveMap2->setText(tr("Сохранить карту ×2…"));
    a.saveMap4->setText(tr("Сохранить карту ×4…"));
    a.saveValues->setText(tr("Сохранить значения ф…"));
    for (const auto &[entry, text] : windowTexts_)
        entry->setText(tr(text));
    a.copyProfile->setText(tr("Копировать график"));
    a.saveProfile->setText(tr("Сохранить график…"));
}

// The separator goes in first so that it stands above the entry. The entry is recorded twice:
// windowEntries serves the search in entryOf, and windowTexts_ keeps the untranslated text for
// later calls of retranslate.
void FigureMenus::addWindowEntry(QAction *entry, const char *text, bool startsGroup)
{
    if (startsGroup)
        a_.mapMenu->addSeparator();
    a_.mapMenu->addAction(entry);
    a_.windowEntries.push_back(entry);
    windowTexts_.emplace_back(entry, text);
    entry->setText(tr(text));
}

// Searches by object name, which must be set on the entry beforehand: "map" looks for "show-map".
// Gives the first match, or nullptr if there is none.
QAction *FigureActions::entryOf(const char *window) const
{
    const QString name = QStringLiteral("show-") + QString::fromLatin1(window);
    const auto found = std::ranges::find(windowEntries, name, &QAction::objectName);
    return found != windowEntries.end() ? *found : nullptr;
}

void FigureMenus::mapCompleted()
{
    for (QAction *action : {a_.copyMap, a_.saveMap, a_.saveMap2, a_.saveMap4, a_.saveValues})
        action->setEnabled(true);
}

// The map's entries are enabled only once a map is on show.
void FigureMenus::saveMap(int zoom)
{
    const ShownMap &shown = *mapOnShow_();
    saveThroughDialog(saveFolder_, *window_, tr("Сохранить карту"),
                      shown.stem + figures::ZoomSuffix(zoom) + QStringLiteral(".png"), PngFilter,
                      [&](const QString &) {
                          return figures::PngBytes(figures::MapImage(shown.figure, true, zoom), zoom,
                                                   figures::MapDescription(shown.figure, true, zoom));
                      });
}

void FigureMenus::saveValues()
{
    const ShownMap &shown = *mapOnShow_();
    saveThroughDialog(saveFolder_, *window_, tr("Сохранить значения ф"), shown.stem + QStringLiteral(".csv"),
                      QStringLiteral("CSV (*.csv)"),
                      [&](const QString &) { return figures::MapValuesCsv(shown.figure.inputs); });
}

// The profile of the panel's inputs, drawn again: where the panel stopped at
// a failure, the same error instead of a curve drawn halfway.
void FigureMenus::saveProfile()
{
    // One copy of the inputs serves the name, the picture and the description, so the three agree.
    const profile::ProfileInputs shown = shownProfile_();
    const QString name = figures::ProfileFileStem(shown) + QStringLiteral(".png");
    saveThroughDialog(saveFolder_, *window_, tr("Сохранить график"), name,
                      PngFilter + QStringLiteral(";;SVG (*.svg)"), [&](const QString &path) {
                          // The ending of the path decides the format, not the filter picked:
                          // "a.SVG" gives an SVG, any other ending a PNG.
                          if (path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive))
                              return figures::ProfileSvg(shown);
                          return figures::PngBytes(figures::ProfileImage(shown), 1,
                                                   figures::ProfileDescription(shown));
                      });
}

void FigureMenus::copyProfile()
{
    try {
        // The image is made before setImage is called, so a RuntimeError while drawing leaves the
        // clipboard's content as it was and ends in a message.
        QGuiApplication::clipboard()->setImage(figures::ProfileImage(shownProfile_()));
    } catch (const rt::RuntimeError &error) {
        messages::show(window_, rt::ErrorText(rt::ErrorForm::Message, error), MessageStyle::Critical);
    }
}
