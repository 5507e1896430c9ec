// The context menus of the map and the profile panel: copying and saving
// their figures.
#pragma once

#include "reflectance/mappoint.h"

class Form1;
class QAction;
class QMenu;

struct FigureActions {
    QMenu *mapMenu = nullptr;
    QAction *copyMap = nullptr;
    QAction *saveMap = nullptr; // at x1, x2 and x4
    QAction *saveMap2 = nullptr;
    QAction *saveMap4 = nullptr;
    QAction *saveValues = nullptr;

    QMenu *profileMenu = nullptr;
    QAction *copyProfile = nullptr;
    QAction *saveProfile = nullptr;
};

// Builds both menus, their shortcuts and the keys that open them; the map's
// entries stay disabled until the first completed map.
void BuildFigureMenus(Form1 &form);

// Keeps the map just completed for its figures and enables them.
void KeepMapFigure(Form1 &form, const reflectance::MapInputs &inputs);
