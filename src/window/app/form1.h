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

    FormState state;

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

    // The model buttons' command.
    RenderCommand *renderCommand;
    // The live checks of the fields and the values stored from them.
    ParameterFields *parameterFields;
    // The source marker and the read-out under the pointer.
    ProbePanel *probePanel;
    // The profile panel's drawing and options.
    ProfilePanel *profilePanel;
    // The source taken by the pointer or the arrow keys on the map.
    SourceDrag *drag;
    // The last completed map and the profile on show, as their figures show them.
    FigureMenus *figureMenus;
    // The sphere the map on show predicts, in its own window.
    SphereWindow *sphereWindow = nullptr;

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
    void wireEvents();

    // Lines drawn on the window itself (arrows and etched separators).
    struct StaticLine {
        QLine line;
        Colour colour;
        int width;
    };
    std::vector<StaticLine> staticLines_;
    MousePointer mousePointer_ = MousePointer::Default;
};
