// SPDX-License-Identifier: GPL-3.0-or-later
// The one window: every control at its designed place, the form state, and
// the wiring of events to their handlers.
#pragma once

#include "app/figuremenus.h"
#include "app/formstate.h"
#include "app/mousepointer.h"
#include "figures/mapfigure.h"
#include "reflectance/mappixels.h"
#include "ui/controls.h"

class ParameterFields;
class RenderCommand;
class ProbePanel;
class ProfilePanel;
class SourceDrag;
class SphereWindow;

#include <QLine>
#include <QWidget>

#include <array>
#include <vector>


class Form1 : public QWidget {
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

    // The form state: the window's model, which the controllers read and write.
    FormState &state() { return state_; }
    const FormState &state() const { return state_; }

    // The controllers, each with the controls it drives.
    RenderCommand *renderCommand() const { return renderCommand_; }   // the model buttons' command
    ParameterFields *parameterFields() const { return parameterFields_; } // live checks, stored values
    ProbePanel *probePanel() const { return probePanel_; }           // marker and read-out
    ProfilePanel *profilePanel() const { return profilePanel_; }     // the profile panel
    SourceDrag *drag() const { return drag_; }                       // the source by pointer and keys
    FigureMenus *figureMenus() const { return figureMenus_; }        // copying and saving figures
    SphereWindow *sphereWindow() const { return sphereWindow_; }     // the sphere, in its own window


signals:
    void mousePointerChanged(MousePointer shape);

protected:
    void paintEvent(QPaintEvent *event) override;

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
    void nameFieldsByTheirCaptions();
    void wireEvents();

    // Lines drawn on the window itself (arrows and etched separators).
    struct StaticLine {
        QLine line;
        Colour colour;
        int width;
    };
    std::vector<StaticLine> staticLines_;
    MousePointer mousePointer_ = MousePointer::Default;

    FormState state_;

    // The controls, by their names in the design.
    // Map area
    PictureBox *Grafik;
    LineControl *Line14, *Line15, *Line16, *Line17;
    Label *Label10, *Label11;
    QLabel *Image1;
    PictureBox *Indikator;
    Shape *Shape3;

    // Band legend
    Label *Label5;
    std::array<Shape *, 7> Shape1;
    std::array<Label *, 7> Label1;
    std::array<TextField *, 7> Text4;
    std::array<Label *, 7> Label2;
    std::array<TextField *, 7> Text3;
    Shape *Shape2;
    Label *Label9;

    // Read-outs
    Label *Label21, *Label13, *Label16, *Label17;
    std::array<Label *, 2> Label14, Label15;

    // Source direction
    Label *Label6, *Label3, *Label20, *Label4, *Label12;
    TextField *Text1, *Text2;

    // Models and glossy-paint parameters
    CommandButton *Command1, *Command2, *Command3, *Command4;
    Label *Label7, *Label8;
    TextField *Text5, *Text6;

    // Map scale
    Label *Label18, *Label19;
    TextField *Text7;

    // Profile panel
    MultiLineText *Text8;
    OptionButton *Option1, *Option2;
    PictureBox *Picture1;
    Label *Label22, *Label23, *Label24, *Label25, *Label26;

    Timer *Timer1;

    RenderCommand *renderCommand_;
    ParameterFields *parameterFields_;
    ProbePanel *probePanel_;
    ProfilePanel *profilePanel_;
    SourceDrag *drag_;
    FigureMenus *figureMenus_;
    SphereWindow *sphereWindow_ = nullptr;
};
