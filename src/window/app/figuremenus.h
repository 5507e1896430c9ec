// SPDX-License-Identifier: GPL-3.0-or-later
// The context menus of the map and the profile panel: copying and saving
// their figures.
#pragma once

#include "figures/mapfigure.h"
#include "reflectance/mappoint.h"

#include <QByteArray>
#include <QString>

#include <functional>

class Form1;
class QAction;
class QMenu;
class QWidget;
class PictureBox;

struct FigureActions {
    QMenu *mapMenu = nullptr;
    QAction *copyMap = nullptr;
    QAction *saveMap = nullptr; // at x1, x2 and x4
    QAction *saveMap2 = nullptr;
    QAction *saveMap4 = nullptr;
    QAction *saveValues = nullptr;
    QAction *showSphere = nullptr;

    QMenu *profileMenu = nullptr;
    QAction *copyProfile = nullptr;
    QAction *saveProfile = nullptr;

    QString saveFolder; // where a figure was last saved in this run
};

// Builds both menus, their shortcuts and the keys that open them; the map's
// entries stay disabled until the first completed map.
void BuildFigureMenus(Form1 &form);

// Keeps the map just completed for its figures and enables them.
void KeepMapFigure(Form1 &form, const figures::MapFigure &map, const QString &stem);

// Asks over parent for a name, starting in folder (the one last saved into;
// the pictures folder while it is empty, and it takes the one chosen), and writes what contents gives for it. A name without an extension
// gets the filter's first; one with an extension the filter does not name is
// refused with a message naming those it does. Any failure is reported over
// parent and leaves every file as it was.
void saveThroughDialog(QString &folder, QWidget &parent, const QString &caption, const QString &fileName,
                       const QString &filter, const std::function<QByteArray(const QString &path)> &contents);

QAction *addEntry(QMenu *menu, const QString &text, const std::function<void()> &triggered);

// Right button, the Menu key or Shift+F10 on the box open its menu.
void attachMenu(PictureBox *box, QMenu *menu);
