// SPDX-License-Identifier: GPL-3.0-or-later
// What every window's figures share: a context menu on a picture box, and
// the save dialog that writes a figure whole.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QAction;
class QMenu;
class QWidget;

// Asks over parent for a name, starting in folder (the one last saved into;
// the pictures folder while it is empty, and it takes the one chosen), and
// writes what contents gives for it. A name without an extension gets the
// filter's first; one with an extension the filter does not name is refused
// with a message naming those it does. Any failure is reported over parent
// and leaves every file as it was.
void saveThroughDialog(QString &folder, QWidget &parent, const QString &caption, const QString &fileName,
                       const QString &filter, const std::function<QByteArray(const QString &path)> &contents);

// An entry of the menu that calls triggered.
QAction *addEntry(QMenu *menu, const QString &text, const std::function<void()> &triggered);

// Right button, the Menu key or Shift+F10 on the picture open its menu.
void attachMenu(QWidget *box, QMenu *menu);
