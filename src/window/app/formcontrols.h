// SPDX-License-Identifier: GPL-3.0-or-later
// The window's controls by their roles, and the one table that gives each its
// name in the design: the window names its controls from the table (their
// object names), and tests and screen readers find them by it.
#pragma once

#include "ui/controls.h"

#include <QLabel>
#include <QString>

#include <array>
#include <cstddef>

struct FormControls {
    // Map area
    PictureBox *map;
    LineControl *markerLeft, *markerRight, *markerUp, *markerDown; // the source's cross, on the map
    Label *qAxisLetter, *pAxisLetter;
    QLabel *scaleLegend;        // "масштаб 100°", written upwards beside the map
    PictureBox *brightnessBar;  // the box of the bar beside the map
    Shape *brightnessLevel;     // the bar in it

    // Band legend
    Label *legendHeading;
    std::array<Shape *, 7> bandSwatch;
    std::array<Label *, 7> bandCaption;       // "ф (i,e,g) ="
    std::array<TextField *, 7> bandLevel;
    std::array<Label *, 7> bandPlusMinus;     // "± "
    std::array<TextField *, 7> bandTolerance;
    Shape *shadowSwatch;                      // the self-shadowed zone
    Label *shadowCaption;

    // Read-outs under the pointer
    Label *readOutHeading, *brightnessReadOut, *sigmaXReadOut, *sigmaYReadOut;
    std::array<Label *, 2> sigmaLetter, sigmaSubscript; // σ and its x, y

    // Source direction: "Направление источника определяется углами ( a° ; b° )"
    Label *sourceCaption, *sourceAnglesCaption, *sourceDegreeSign, *sourceSeparator, *sourceClosing;
    TextField *sourceAngleA, *sourceAngleB;

    // Models and glossy-paint parameters
    CommandButton *matteButton, *glossyButton, *rockyButton, *mirrorButton;
    Label *specularShareCaption, *peakSharpnessCaption;
    TextField *specularShare, *peakSharpness; // s and n

    // Map scale, in points per degree
    Label *scaleCaption, *scaleUnit;
    TextField *scale;

    // Profile panel
    MultiLineText *profileHeading;
    OptionButton *gradientAxis, *angleAxis;
    PictureBox *profilePlot;
    Label *angleCaptionMinus90, *angleCaption0, *angleCaption90, *angleCaptionMinus30, *angleCaption30;

    Timer *blinkTimer; // the cross's blink
};

// The table: calls visit(member, design name) for every control that is a
// QObject, arrays whole (element k of an array is named "Text4(k)", see
// ElementName). Nowhere else does a design name stand.
template <class Self, class Visit>
void ForEachNamedControl(Self &c, Visit visit)
{
    visit(c.map, "Grafik");
    visit(c.qAxisLetter, "Label10");
    visit(c.pAxisLetter, "Label11");
    visit(c.scaleLegend, "Image1");
    visit(c.brightnessBar, "Indikator");
    visit(c.brightnessLevel, "Shape3");
    visit(c.legendHeading, "Label5");
    visit(c.bandSwatch, "Shape1");
    visit(c.bandCaption, "Label1");
    visit(c.bandLevel, "Text4");
    visit(c.bandPlusMinus, "Label2");
    visit(c.bandTolerance, "Text3");
    visit(c.shadowSwatch, "Shape2");
    visit(c.shadowCaption, "Label9");
    visit(c.readOutHeading, "Label21");
    visit(c.brightnessReadOut, "Label13");
    visit(c.sigmaXReadOut, "Label16");
    visit(c.sigmaYReadOut, "Label17");
    visit(c.sigmaLetter, "Label14");
    visit(c.sigmaSubscript, "Label15");
    visit(c.sourceCaption, "Label6");
    visit(c.sourceAnglesCaption, "Label3");
    visit(c.sourceDegreeSign, "Label20");
    visit(c.sourceSeparator, "Label4");
    visit(c.sourceClosing, "Label12");
    visit(c.sourceAngleA, "Text1");
    visit(c.sourceAngleB, "Text2");
    visit(c.matteButton, "Command1");
    visit(c.glossyButton, "Command2");
    visit(c.rockyButton, "Command3");
    visit(c.mirrorButton, "Command4");
    visit(c.specularShareCaption, "Label7");
    visit(c.peakSharpnessCaption, "Label8");
    visit(c.specularShare, "Text5");
    visit(c.peakSharpness, "Text6");
    visit(c.scaleCaption, "Label18");
    visit(c.scaleUnit, "Label19");
    visit(c.scale, "Text7");
    visit(c.profileHeading, "Text8");
    visit(c.gradientAxis, "Option1");
    visit(c.angleAxis, "Option2");
    visit(c.profilePlot, "Picture1");
    visit(c.angleCaptionMinus90, "Label22");
    visit(c.angleCaption0, "Label23");
    visit(c.angleCaption90, "Label24");
    visit(c.angleCaptionMinus30, "Label25");
    visit(c.angleCaption30, "Label26");
    visit(c.blinkTimer, "Timer1");
}

// The same for the source marker's four strokes, lines on the map rather
// than QObjects: the map finds them by these names.
template <class Self, class Visit>
void ForEachMarkerLine(Self &c, Visit visit)
{
    visit(c.markerLeft, "Line14");
    visit(c.markerRight, "Line15");
    visit(c.markerUp, "Line16");
    visit(c.markerDown, "Line17");
}

// The name of element k of a control array: "Text4(2)".
inline QString ElementName(const char *array, std::size_t k)
{
    return QStringLiteral("%1(%2)").arg(QLatin1String(array)).arg(k);
}
