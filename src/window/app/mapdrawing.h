// SPDX-License-Identifier: GPL-3.0-or-later
// The map drawing behind the three model buttons: the fields read under
// their reports, the profile drawn where the model wants it, the map drawn.
#pragma once

#include "app/formstate.h"
#include "app/mousepointer.h"
#include "app/shownmap.h"
#include "figures/mapfigure.h"
#include "reflectance/mappixels.h"
#include "reflectance/mappoint.h"

#include <QObject>
#include <QString>

#include <array>
#include <optional>

class ParameterFields;
class PictureBox;
class ProbePanel;
class ProfilePanel;
class TextField;
class QWidget;

// Whether the render shows the wait pointer: the button's render does, a step
// of the source by pointer or keys, taken at pointer speed, does not.
enum class WaitPointer { Shown, NotShown };

class MapDrawing : public QObject {
    Q_OBJECT
public:
    struct Fields {
        TextField *first, *second;    // the source angles
        TextField *share, *sharpness; // s and n
        std::array<TextField *, 7> levels, tolerances;
    };
    struct Panels {
        ParameterFields &fields;
        ProfilePanel &profile;
        ProbePanel &probe;
    };
    MapDrawing(FormState &state, const Fields &fields, PictureBox *map, const Panels &panels, QWidget *window);

    // Returns whether the map was completed; a failure has shown its message.
    bool draw(reflectance::Model model, WaitPointer wait = WaitPointer::Shown);

    // What the map renderer takes from the window: the map's size and the
    // form state as it stands.
    reflectance::MapInputs inputsFor(reflectance::Model model) const;

    reflectance::MapRenderer &renderer() { return renderer_; }

    // The last completed map; none before the first.
    const ShownMap *shown() const { return shown_ ? &*shown_ : nullptr; }

signals:
    void mousePointerWanted(MousePointer shape);
    // A map was drawn whole; shown() now gives it.
    void mapCompleted(const ShownMap &map);

private:
    void renderMap(const reflectance::MapInputs &inputs, WaitPointer wait);

    FormState &state_;
    Fields f_;
    PictureBox *map_;
    Panels panels_;
    QWidget *window_;
    reflectance::MapRenderer renderer_;
    std::optional<ShownMap> shown_;
};
