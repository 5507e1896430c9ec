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

#include <functional>

namespace {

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
    a.copyMap->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    map->addAction(a.copyMap);
    a.saveMap = addEntry(a.mapMenu, QString(), [this] { saveMap(1); });
    a.saveMap->setShortcut(QKeySequence::Save);
    a.saveMap->setShortcutContext(Qt::WindowShortcut);
    window->addAction(a.saveMap);
    a.saveMap2 = addEntry(a.mapMenu, QString(), [this] { saveMap(2); });
    a.saveMap4 = addEntry(a.mapMenu, QString(), [this] { saveMap(4); });
    a.mapMenu->addSeparator();
    a.saveValues = addEntry(a.mapMenu, QString(), [this] { saveValues(); });
    for (QAction *action : {a.copyMap, a.saveMap, a.saveMap2, a.saveMap4, a.saveValues})
        action->setEnabled(false);
    attachMenu(map, a.mapMenu);

    a.mapMenu->addSeparator();
    a.showSphere = a.mapMenu->addAction(QString());
    a.showSphere->setShortcut(Qt::Key_F3);
    a.showSphere->setShortcutContext(Qt::WindowShortcut);
    window->addAction(a.showSphere);
    a.showSurface = a.mapMenu->addAction(QString());
    a.showSurface->setShortcut(Qt::Key_F4);
    a.showSurface->setShortcutContext(Qt::WindowShortcut);
    window->addAction(a.showSurface);
    a.showPhotos = a.mapMenu->addAction(QString());
    a.showPhotos->setObjectName(QStringLiteral("showPhotos"));
    a.showPhotos->setShortcut(Qt::Key_F6);
    a.showPhotos->setShortcutContext(Qt::ApplicationShortcut);
    window->addAction(a.showPhotos);

    a.mapMenu->addSeparator();
    a.showHelp = a.mapMenu->addAction(QString());
    a.showHelp->setObjectName(QStringLiteral("help"));
    a.showHelp->setShortcut(Qt::Key_F1);
    // From every window of the program, the help's own included.
    a.showHelp->setShortcutContext(Qt::ApplicationShortcut);
    window->addAction(a.showHelp);
    a.showAbout = a.mapMenu->addAction(QString());
    a.showAbout->setObjectName(QStringLiteral("about"));

    a.profileMenu = new QMenu(window);
    a.copyProfile = addEntry(a.profileMenu, QString(), [this] { copyProfile(); });
    a.saveProfile = addEntry(a.profileMenu, QString(), [this] { saveProfile(); });
    attachMenu(profilePicture, a.profileMenu);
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
    a.showSphere->setText(tr("Показать сферу"));
    a.showSurface->setText(tr("Показать поверхность"));
    a.showPhotos->setText(tr("Фотографии…"));
    a.showHelp->setText(tr("Справка"));
    a.showAbout->setText(tr("О программе"));
    a.copyProfile->setText(tr("Копировать график"));
    a.saveProfile->setText(tr("Сохранить график…"));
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
    const profile::ProfileInputs shown = shownProfile_();
    const QString name = figures::ProfileFileStem(shown) + QStringLiteral(".png");
    saveThroughDialog(saveFolder_, *window_, tr("Сохранить график"), name,
                      PngFilter + QStringLiteral(";;SVG (*.svg)"), [&](const QString &path) {
                          if (path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive))
                              return figures::ProfileSvg(shown);
                          return figures::PngBytes(figures::ProfileImage(shown), 1,
                                                   figures::ProfileDescription(shown));
                      });
}

void FigureMenus::copyProfile()
{
    try {
        QGuiApplication::clipboard()->setImage(figures::ProfileImage(shownProfile_()));
    } catch (const rt::RuntimeError &error) {
        messages::show(window_, rt::ErrorText(rt::ErrorForm::Message, error), MessageStyle::Critical);
    }
}
