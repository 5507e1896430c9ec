// SPDX-License-Identifier: GPL-3.0-or-later
// The context menus of the map and the profile panel: copying and saving
// their figures.
#pragma once

#include "app/shownmap.h"
#include "figures/mapfigure.h"
#include "profile/profile.h"
#include "reflectance/mappoint.h"
#include "ui/figuredialogs.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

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
    // The windows' entries, in the order of their table (labwindows.h).
    std::vector<QAction *> windowEntries;
    // The entry of the window named so in the table ("sphere", "help").
    QAction *entryOf(const char *window) const;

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
    // The inputs of the profile on show, as the main window gives them.
    using ShownProfile = std::function<profile::ProfileInputs()>;
    FigureMenus(PictureBox *map, PictureBox *profilePicture, MapOnShow mapOnShow, ShownProfile shownProfile,
                QWidget *window);

    const FigureActions &actions() const { return a_; }
    // The folder a figure was last saved into in this run, shared with the
    // window's other figures.
    QString &saveFolder() { return saveFolder_; }
    // A map was completed: the map's entries are enabled.
    void mapCompleted();
    // Adds a window's entry: its text, in context "FigureMenus", set now and
    // at each change of language.
    void addWindowEntry(QAction *entry, const char *text, bool startsGroup);
    // The entries in the language now in force.
    void retranslate();

private:
    void saveMap(int zoom);
    void saveValues();
    void saveProfile();
    void copyProfile();

    QWidget *window_;
    MapOnShow mapOnShow_;
    ShownProfile shownProfile_;
    FigureActions a_;
    std::vector<std::pair<QAction *, const char *>> windowTexts_;
    QString saveFolder_;
};

