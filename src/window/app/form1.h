// SPDX-License-Identifier: GPL-3.0-or-later
// The one window: every control at its fixed place (docs/design-rules.md),
// the form state, and the wiring of events to their handlers.
#pragma once

#include "app/figuremenus.h"
#include "app/formcontrols.h"
#include "app/formstate.h"
#include "app/mousepointer.h"
#include "figures/mapfigure.h"
#include "reflectance/mappixels.h"
#include "ui/controls.h"

class ParameterFields;
class MapDrawing;
class ProbePanel;
class ProfilePanel;
class SourceDrag;
class SphereWindow;
class SurfaceWindow;
class RecoveryWindow;
class HeightsWindow;
class SfsWindow;
class Session;
struct Lab;
class HelpWindow;
class AboutWindow;

#include <QLine>
#include <QWidget>

#include <array>
#include <memory>
#include <vector>


// The controls are its own: private, by their roles; each object is named
// by its design name from the table in formcontrols.h.
class Form1 : public QWidget, private FormControls {
    Q_OBJECT
public:
    explicit Form1(QWidget *parent = nullptr);
    ~Form1() override;

    // The window's Load: fills the state and the fields with their defaults.
    // Runs once, before the window is first shown.
    void load();

    // The window's pointer.
    MousePointer mousePointer() const { return mousePointer_; }
    void setMousePointer(MousePointer shape);

    // The form state: the window's model, which its controllers write.
    const FormState &state() const { return state_; }
    // Values stored as the fields and options store them; the next drawing reads them.
    void setMapScale(float scale) { state_.mapScale = scale; }
    void setSpecularFraction(float s) { state_.specularFraction = s; }
    void setPeakSharpness(float n) { state_.peakSharpness = n; }
    void setProfileAxis(profile::Axis axis) { state_.profileAxis = axis; }
    void setProfileSection(int16_t section) { state_.profileSection = section; }

    // The controllers, each with the controls it drives.
    MapDrawing *mapDrawing() const { return mapDrawing_; }       // the map the model buttons draw
    ParameterFields *parameterFields() const { return parameterFields_; } // live checks, stored values
    ProbePanel *probePanel() const { return probePanel_; }           // marker and read-out
    ProfilePanel *profilePanel() const { return profilePanel_; }     // the profile panel
    SourceDrag *drag() const { return drag_; }                       // the source by pointer and keys
    FigureMenus *figureMenus() const { return figureMenus_; }        // copying and saving figures
    // The laboratory's windows, made from the table in labwindows.h.
    SphereWindow *sphereWindow() const;     // the sphere, in its own window
    SurfaceWindow *surfaceWindow() const;   // a surface imaged through the map
    RecoveryWindow *recoveryWindow() const; // its shape recovered from images
    HeightsWindow *heightsWindow() const;   // and integrated into heights
    SfsWindow *sfsWindow() const;           // its shape from one image
    Session *session() const { return session_; }                    // what the laboratory reads

    // The help (F1) and the About window, made when first opened, in the language in force.
    HelpWindow *showHelp();
    AboutWindow *showAbout();


signals:
    void mousePointerChanged(MousePointer shape);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildMapArea();
    void buildLegend();
    void buildReadouts();
    void buildSourceLine();
    void buildModelButtons();
    void buildScaleLine();
    void buildProfilePanel();
    void setTabOrder();
    void nameControls();
    void retranslate();
    void nameFieldsByTheirCaptions();
    void wireEvents();
    void buildLab();

    // Lines drawn on the window itself (arrows and etched separators).
    struct StaticLine {
        QLine line;
        Colour colour;
        int width;
    };
    std::vector<StaticLine> staticLines_;
    MousePointer mousePointer_ = MousePointer::Default;
    // On the map: the orientation under the pointer in a linked window.
    std::array<LineControl *, 4> linkedCross_{};

    FormState state_;


    MapDrawing *mapDrawing_;
    ParameterFields *parameterFields_;
    ProbePanel *probePanel_;
    ProfilePanel *profilePanel_;
    SourceDrag *drag_;
    FigureMenus *figureMenus_;
    Session *session_ = nullptr;
    std::unique_ptr<Lab> lab_; // what the table's rows make their windows with
    HelpWindow *helpWindow_ = nullptr;
    AboutWindow *aboutWindow_ = nullptr;
};
