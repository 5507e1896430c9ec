// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/figuremenus.h"

#include "app/profilepanel.h"
#include "figures/description.h"
#include "figures/figurefile.h"
#include "figures/profilefigure.h"
#include "runtime/runtime.h"
#include "ui/controls.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QRegularExpression>
#include <QShortcut>
#include <QStandardPaths>

#include <functional>

namespace {

const QString PngFilter = QStringLiteral("PNG (*.png)");

// Where the dialog opens: the folder saved into last in this run, at first
// the pictures folder.
QString proposedPath(QString folder, const QString &fileName)
{
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return folder.isEmpty() ? fileName : QDir(folder).filePath(fileName);
}

// The extensions a filter such as "PNG (*.png);;SVG (*.svg)" names, in order.
QStringList extensionsOf(const QString &filter)
{
    static const QRegularExpression pattern(QStringLiteral(R"(\*\.(\w+))"));
    QStringList extensions;
    for (const QRegularExpressionMatch &match : pattern.globalMatch(filter))
        extensions << match.captured(1);
    return extensions;
}

void showFailure(QWidget &parent, const QString &path, const QString &reason)
{
    const auto number = rt::ErrorNumber::PathFileAccess;
    messages::show(&parent,
                   rt::ErrorText(rt::ErrorForm::Message, int(number), rt::describe(number)) + QStringLiteral("\r\n")
                       + QDir::toNativeSeparators(path) + QStringLiteral(": ") + reason,
                   MessageStyle::Critical);
}

} // namespace

void saveThroughDialog(QString &folder, QWidget &parent, const QString &caption, const QString &fileName,
                       const QString &filter, const std::function<QByteArray(const QString &path)> &contents)
{
    QString path = fileDialogs::askSaveName(&parent, caption, proposedPath(folder, fileName), filter);
    if (path.isEmpty())
        return;
    const QFileInfo chosen(path);
    folder = chosen.absolutePath();
    // Whatever dialog answered, the name ends in what the entry writes.
    const QStringList extensions = extensionsOf(filter);
    if (!chosen.fileName().contains(u'.') && !chosen.isDir()) {
        path += u'.' + extensions.value(0);
    } else if (!extensions.contains(chosen.suffix(), Qt::CaseInsensitive)) {
        messages::show(&parent,
                       QDir::toNativeSeparators(path) + QStringLiteral("\r\nМожно сохранить только в формате ")
                           + filter.split(QStringLiteral(";;")).join(QStringLiteral(" или ")) + u'.',
                       MessageStyle::Critical);
        return;
    }
    QByteArray data;
    try {
        data = contents(path);
    } catch (const rt::RuntimeError &error) {
        messages::show(&parent, rt::ErrorText(rt::ErrorForm::Message, error.code(), error.description()), MessageStyle::Critical);
        return;
    }
    if (const auto failure = figures::WriteWhole(path, data))
        showFailure(parent, path,
                    failure->notRegularFile() ? QStringLiteral("это не обычный файл") : failure->systemReason());
}

QAction *addEntry(QMenu *menu, const QString &text, const std::function<void()> &triggered)
{
    QAction *action = menu->addAction(text);
    QObject::connect(action, &QAction::triggered, menu, triggered);
    return action;
}

// Right button, the Menu key or Shift+F10 on the box open its menu.
void attachMenu(PictureBox *box, QMenu *menu)
{
    box->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(box, &QWidget::customContextMenuRequested, menu,
                     [box, menu](const QPoint &at) { menu->popup(box->mapToGlobal(at)); });
    for (const QKeySequence &keys : {QKeySequence(Qt::Key_Menu), QKeySequence(Qt::SHIFT | Qt::Key_F10)}) {
        auto *shortcut = new QShortcut(keys, box, nullptr, nullptr, Qt::WidgetShortcut);
        QObject::connect(shortcut, &QShortcut::activated, menu,
                         [box, menu] { menu->popup(box->mapToGlobal(box->rect().center())); });
    }
}

FigureMenus::FigureMenus(PictureBox *map, PictureBox *profilePicture, const ProfilePanel &profile, QWidget *window)
    : QObject(window), window_(window), profile_(profile)
{
    FigureActions &a = a_;
    a.mapMenu = new QMenu(window);
    a.copyMap = addEntry(a.mapMenu, QStringLiteral("Копировать карту"), [this] {
        QGuiApplication::clipboard()->setImage(figures::MapImage(shownMap_, true, 1));
    });
    a.copyMap->setShortcut(QKeySequence::Copy);
    a.copyMap->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    map->addAction(a.copyMap);
    a.saveMap = addEntry(a.mapMenu, QStringLiteral("Сохранить карту…"), [this] { saveMap(1); });
    a.saveMap->setShortcut(QKeySequence::Save);
    a.saveMap->setShortcutContext(Qt::WindowShortcut);
    window->addAction(a.saveMap);
    a.saveMap2 = addEntry(a.mapMenu, QStringLiteral("Сохранить карту ×2…"), [this] { saveMap(2); });
    a.saveMap4 = addEntry(a.mapMenu, QStringLiteral("Сохранить карту ×4…"), [this] { saveMap(4); });
    a.mapMenu->addSeparator();
    a.saveValues = addEntry(a.mapMenu, QStringLiteral("Сохранить значения ф…"), [this] { saveValues(); });
    for (QAction *action : {a.copyMap, a.saveMap, a.saveMap2, a.saveMap4, a.saveValues})
        action->setEnabled(false);
    attachMenu(map, a.mapMenu);

    a.mapMenu->addSeparator();
    a.showSphere = a.mapMenu->addAction(QStringLiteral("Показать сферу"));
    a.showSphere->setShortcut(Qt::Key_F3);
    a.showSphere->setShortcutContext(Qt::WindowShortcut);
    window->addAction(a.showSphere);

    a.profileMenu = new QMenu(window);
    a.copyProfile = addEntry(a.profileMenu, QStringLiteral("Копировать график"), [this] { copyProfile(); });
    a.saveProfile = addEntry(a.profileMenu, QStringLiteral("Сохранить график…"), [this] { saveProfile(); });
    attachMenu(profilePicture, a.profileMenu);
}

void FigureMenus::mapCompleted(const figures::MapFigure &map, const QString &stem)
{
    shownMap_ = map;
    shownStem_ = stem;
    for (QAction *action : {a_.copyMap, a_.saveMap, a_.saveMap2, a_.saveMap4, a_.saveValues})
        action->setEnabled(true);
}

void FigureMenus::saveMap(int zoom)
{
    saveThroughDialog(saveFolder_, *window_, QStringLiteral("Сохранить карту"),
                      shownStem_ + figures::ZoomSuffix(zoom) + QStringLiteral(".png"), PngFilter,
                      [&](const QString &) {
                          return figures::PngBytes(figures::MapImage(shownMap_, true, zoom), zoom,
                                                   figures::MapDescription(shownMap_, true, zoom));
                      });
}

void FigureMenus::saveValues()
{
    saveThroughDialog(saveFolder_, *window_, QStringLiteral("Сохранить значения ф"), shownStem_ + QStringLiteral(".csv"),
                      QStringLiteral("CSV (*.csv)"),
                      [&](const QString &) { return figures::MapValuesCsv(shownMap_.inputs); });
}

// The profile of the panel's inputs, drawn again: where the panel stopped at
// a failure, the same error instead of a curve drawn halfway.
void FigureMenus::saveProfile()
{
    const profile::ProfileInputs &shown = profile_.shown();
    const QString name = figures::ProfileFileStem(shown) + QStringLiteral(".png");
    saveThroughDialog(saveFolder_, *window_, QStringLiteral("Сохранить график"), name,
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
        QGuiApplication::clipboard()->setImage(figures::ProfileImage(profile_.shown()));
    } catch (const rt::RuntimeError &error) {
        messages::show(window_, rt::ErrorText(rt::ErrorForm::Message, error), MessageStyle::Critical);
    }
}
