// SPDX-License-Identifier: GPL-3.0-or-later
// The window's controls as tests and benchmarks reach them: found on the form
// by their design names, never through the window's members.
#pragma once

#include "ui/controls.h"

#include <QLabel>

#include <array>
#include <string>

class Form1;
class QObject;

struct Controls {
    // Finds every control of the form; a missing one stops the program with its name.
    explicit Controls(const Form1 &form);

    // The design name of one of these controls, such as "Text4(2)"; empty for anything else.
    std::string nameOf(const QObject *control) const;
    std::string nameOf(const LineControl *line) const;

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
};
