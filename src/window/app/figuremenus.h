// SPDX-License-Identifier: GPL-3.0-or-later
// The context menus of the map and the profile panel: copying and saving
// their figures.
#pragma once

#include "figures/mapfigure.h"
#include "reflectance/mappoint.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>

class ProfilePanel;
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

};

// The context menus of the map and the profile panel, their shortcuts and
// the keys that open them; the map's entries stay disabled until the first
// completed map, which they keep for its figures.
class FigureMenus : public QObject {
    Q_OBJECT
public:
    FigureMenus(PictureBox *map, PictureBox *profilePicture, const ProfilePanel &profile, QWidget *window);

    const FigureActions &actions() const { return a_; }
    // The folder a figure was last saved into in this run, shared with the
    // window's other figures.
    QString &saveFolder() { return saveFolder_; }
    const figures::MapFigure &shownMap() const { return shownMap_; }
    const QString &shownStem() const { return shownStem_; } // e.g. velinora-glossy-30-20

    void mapCompleted(const figures::MapFigure &map, const QString &stem);

private:
    void saveMap(int zoom);
    void saveValues();
    void saveProfile();
    void copyProfile();

    QWidget *window_;
    const ProfilePanel &profile_;
    FigureActions a_;
    QString saveFolder_;
    figures::MapFigure shownMap_;
    QString shownStem_;
};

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
