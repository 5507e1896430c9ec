// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/probepanel.h"

#include "app/strokes.h"
#include "probe/marker.h"
#include "ui/controls.h"

// Follows the pointer over the map and blinks the source's marker. Each pointer move goes two
// ways: GrafikMouseMove fills the read-out, and pointOrientation tells linked windows which
// orientation is meant. Both work from inputs(), built afresh from the form state and the widgets'
// present sizes. The state is held by reference and must outlive the panel. In the other
// direction, showLinked and hideLinked mark on this map what a linked window points at.
ProbePanel::ProbePanel(const FormState &state, const ProbeWidgets &widgets, QObject *parent)
    : QObject(parent), state_(state), w_(widgets)
{
    connect(w_.map, &PictureBox::pointerMoved, this, &ProbePanel::GrafikMouseMove);
    connect(w_.map, &PictureBox::pointerMoved, this, &ProbePanel::pointOrientation);
    connect(w_.map, &PictureBox::pointerLeft, this, &ProbePanel::orientationLeft);
    connect(w_.blink, &Timer::tick, this, &ProbePanel::Timer1Tick);
}

// The strokes are computed from the source's slopes, the map's scale and its pixel size at this
// moment, so a change in any of them needs another call.
void ProbePanel::PlaceSourceMarker()
{
    w_.blink->setInterval(probe::BlinkInterval);
    for (LineControl *line : w_.marker)
        line->setVisible(true);
    PlaceStrokes(w_.marker, probe::MarkerStrokes(state_.SourceSlopeP, state_.SourceSlopeQ, state_.MapScale,
                                                 w_.map->pixelWidth(), w_.map->pixelHeight()));
}

void ProbePanel::Timer1Tick()
{
    // The blink phase is the strokes' raster operation.
    const auto step = probe::BlinkAfter(w_.marker[0]->rasterOp());
    if (!step)
        return;
    for (LineControl *line : w_.marker)
        line->setRasterOp(step->next);
    using Separator = probe::BlinkStep::Separator;
    // Keep leaves the separator as it is, so it need not change at each step of the strokes.
    if (step->separator != Separator::Keep)
        w_.separator->setVisible(step->separator == Separator::Show);
}

probe::ProbeInputs ProbePanel::inputs() const
{
    probe::ProbeInputs in;
    in.light = reflectance::Lighting::of(reflectance::Model(state_.ShownModel), state_.SourceP, state_.SourceQ,
                                         state_.SpecularFraction, state_.PeakSharpness, state_.NormalZ,
                                         state_.SourceZ);
    in.mapWidth = w_.map->pixelWidth();
    in.mapHeight = w_.map->pixelHeight();
    in.mapScale = state_.MapScale;
    in.barHeight = w_.bar->pixelHeight();
    return in;
}

void ProbePanel::GrafikMouseMove(float x, float y)
{
    // A shown model below ModelMatte has no read-out, and the captions stay as they are.
    if (state_.ShownModel < reflectance::ModelMatte)
        return;
    // The read-out keeps its last values where the arithmetic has none.
    const auto readOut = probe::ReadOutAt(inputs(), x, y);
    if (!readOut)
        return;
    w_.brightness->setCaption(readOut->brightnessCaption);
    w_.barLevel->setTop(readOut->barTop);
    w_.barLevel->setFillColour(Colour::rgb(readOut->grey, readOut->grey, readOut->grey));
    w_.sigmaX->setCaption(readOut->sigmaXCaption);
    w_.sigmaY->setCaption(readOut->sigmaYCaption);
}

void ProbePanel::ShowReadOut()
{
    for (QWidget *widget : w_.readOutFrame)
        widget->setVisible(true);
}

void ProbePanel::pointOrientation(float x, float y)
{
    if (state_.ShownModel < reflectance::ModelMatte)
        return;
    const probe::ProbeInputs in = inputs();
    try {
        const reflectance::MapPosition at = reflectance::PositionAt(x, y, in.mapWidth, in.mapHeight, in.mapScale);
        emit orientationPointed(at.pointP, at.pointQ);
    } catch (const rt::RuntimeError &) {
        // A position without an orientation counts as leaving the map, so linked windows do not go
        // on marking the previous one.
        emit orientationLeft();
    }
}

void ProbePanel::showLinked(float p, float q)
{
    const auto pixel = probe::MapPixelOf(inputs(), p, q);
    if (!pixel) {
        // Without this the cross would stay at the last orientation that did lie on the map.
        hideLinked();
        return;
    }
    // Moved before being shown, so that the cross does not appear at its old place first.
    PlaceStrokes(w_.linked, probe::SmallCross(float(pixel->x()), float(pixel->y())));
    for (LineControl *line : w_.linked)
        line->setVisible(true);
}

void ProbePanel::hideLinked()
{
    for (LineControl *line : w_.linked)
        line->setVisible(false);
}

void ProbePanel::showOverlay(const QImage &overlay) { w_.map->setOverlayImage(overlay); }
