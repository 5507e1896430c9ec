// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/probepanel.h"

#include "app/strokes.h"
#include "probe/marker.h"
#include "ui/controls.h"

// Keeps the light source's cross blinking on the map and turns pointer positions over the map into
// a read-out and an orientation signal. One pointer move runs two separate handlers, the read-out
// first and then the orientation, and both work from inputs(), gathered anew from the form state
// and the widgets' present sizes. The form state is held by reference and the widgets by pointer,
// so both must outlive the panel. In the other direction, linked windows ask for a second cross or
// an overlay on the same map.
ProbePanel::ProbePanel(const FormState &state, const ProbeWidgets &widgets, QObject *parent)
    : QObject(parent), state_(state), w_(widgets)
{
    connect(w_.map, &PictureBox::pointerMoved, this, &ProbePanel::readOutAt);
    connect(w_.map, &PictureBox::pointerMoved, this, &ProbePanel::pointOrientation);
    connect(w_.map, &PictureBox::pointerLeft, this, &ProbePanel::orientationLeft);
    connect(w_.blinkTimer, &Timer::tick, this, &ProbePanel::blink);
}

void ProbePanel::placeSourceMarker()
{
    w_.blinkTimer->setInterval(probe::BlinkInterval);
    for (LineControl *line : w_.marker)
        line->setVisible(true);
    PlaceStrokes(w_.marker, probe::MarkerStrokes(state_.sourceSlopeP, state_.sourceSlopeQ, state_.mapScale,
                                                 w_.map->pixelWidth(), w_.map->pixelHeight()));
}

void ProbePanel::blink()
{
    // The blink phase is the strokes' raster operation.
    const auto step = probe::BlinkAfter(w_.marker[0]->rasterOp());
    if (!step)
        return;
    // The strokes change together because the next tick reads the phase of the whole cross from
    // the first stroke alone.
    for (LineControl *line : w_.marker)
        line->setRasterOp(step->next);
    using Separator = probe::BlinkStep::Separator;
    if (step->separator != Separator::Keep)
        w_.separator->setVisible(step->separator == Separator::Show);
}

probe::ProbeInputs ProbePanel::inputs() const
{
    probe::ProbeInputs in;
    in.light = reflectance::Lighting::of(state_.shownModel, state_.sourceP, state_.sourceQ,
                                         state_.specularFraction, state_.peakSharpness, state_.normalZ,
                                         state_.sourceZ);
    in.mapWidth = w_.map->pixelWidth();
    in.mapHeight = w_.map->pixelHeight();
    in.mapScale = state_.mapScale;
    in.barHeight = w_.bar->pixelHeight();
    return in;
}

void ProbePanel::readOutAt(float x, float y)
{
    if (state_.shownModel < reflectance::ModelMatte)
        return;
    // The read-out keeps its last values where the arithmetic has none.
    const auto readOut = probe::ReadOutAt(inputs(), x, y);
    if (!readOut)
        return;
    w_.brightness->setCaption(readOut->brightnessCaption);
    // The number is kept beside its caption so that retranslate() can word it again without a
    // pointer position.
    brightnessShown_ = readOut->brightness;
    w_.barLevel->setTop(readOut->barTop);
    w_.barLevel->setFillColour(Colour::rgb(readOut->grey, readOut->grey, readOut->grey));
    w_.sigmaX->setCaption(readOut->sigmaXCaption);
    w_.sigmaY->setCaption(readOut->sigmaYCaption);
}

void ProbePanel::retranslate()
{
    if (brightnessShown_)
        w_.brightness->setCaption(probe::BrightnessCaption(*brightnessShown_));
}

void ProbePanel::showReadOut()
{
    for (QWidget *widget : w_.readOutFrame)
        widget->setVisible(true);
}

void ProbePanel::pointOrientation(float x, float y)
{
    if (state_.shownModel < reflectance::ModelMatte)
        return;
    const probe::ProbeInputs in = inputs();
    try {
        const reflectance::MapPosition at = reflectance::PositionAt(x, y, in.mapWidth, in.mapHeight, in.mapScale);
        emit orientationPointed(at.pointP, at.pointQ);
    } catch (const rt::RuntimeError &) {
        // Unlike the read-out, which keeps its last values, an orientation that cannot be computed
        // is withdrawn, as if the pointer had left the map.
        emit orientationLeft();
    }
}

void ProbePanel::showLinked(float p, float q)
{
    const auto pixel = probe::MapPixelOf(inputs(), p, q);
    if (!pixel) {
        // An orientation that falls on no map pixel takes the cross away, since the strokes would
        // otherwise stay at the previous place.
        hideLinked();
        return;
    }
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
