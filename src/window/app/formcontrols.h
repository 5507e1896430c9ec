// SPDX-License-Identifier: GPL-3.0-or-later
// The window's controls by their names in the design, listed once: the
// window builds them, and whoever must find them again goes by these names.
#pragma once

#include "ui/controls.h"

#include <QLabel>
#include <QString>

#include <array>
#include <cstddef>

struct FormControls {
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

// Calls visit(member, name) for every control that is a QObject, arrays whole.
template <class Self, class Visit>
void ForEachNamedControl(Self &c, Visit visit)
{
    visit(c.Grafik, "Grafik");
    visit(c.Label10, "Label10");
    visit(c.Label11, "Label11");
    visit(c.Image1, "Image1");
    visit(c.Indikator, "Indikator");
    visit(c.Shape3, "Shape3");
    visit(c.Label5, "Label5");
    visit(c.Shape1, "Shape1");
    visit(c.Label1, "Label1");
    visit(c.Text4, "Text4");
    visit(c.Label2, "Label2");
    visit(c.Text3, "Text3");
    visit(c.Shape2, "Shape2");
    visit(c.Label9, "Label9");
    visit(c.Label21, "Label21");
    visit(c.Label13, "Label13");
    visit(c.Label16, "Label16");
    visit(c.Label17, "Label17");
    visit(c.Label14, "Label14");
    visit(c.Label15, "Label15");
    visit(c.Label6, "Label6");
    visit(c.Label3, "Label3");
    visit(c.Label20, "Label20");
    visit(c.Label4, "Label4");
    visit(c.Label12, "Label12");
    visit(c.Text1, "Text1");
    visit(c.Text2, "Text2");
    visit(c.Command1, "Command1");
    visit(c.Command2, "Command2");
    visit(c.Command3, "Command3");
    visit(c.Command4, "Command4");
    visit(c.Label7, "Label7");
    visit(c.Label8, "Label8");
    visit(c.Text5, "Text5");
    visit(c.Text6, "Text6");
    visit(c.Label18, "Label18");
    visit(c.Label19, "Label19");
    visit(c.Text7, "Text7");
    visit(c.Text8, "Text8");
    visit(c.Option1, "Option1");
    visit(c.Option2, "Option2");
    visit(c.Picture1, "Picture1");
    visit(c.Label22, "Label22");
    visit(c.Label23, "Label23");
    visit(c.Label24, "Label24");
    visit(c.Label25, "Label25");
    visit(c.Label26, "Label26");
    visit(c.Timer1, "Timer1");
}

// Calls visit(member, name) for the source marker's four lines on Grafik.
template <class Self, class Visit>
void ForEachMarkerLine(Self &c, Visit visit)
{
    visit(c.Line14, "Line14");
    visit(c.Line15, "Line15");
    visit(c.Line16, "Line16");
    visit(c.Line17, "Line17");
}

// The name of element k of a control array: "Text4(2)".
inline QString ElementName(const char *array, std::size_t k)
{
    return QStringLiteral("%1(%2)").arg(QLatin1String(array)).arg(k);
}
