// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/probepanel.h"

#include "app/form1.h"
#include "app/strokes.h"
#include "probe/marker.h"
#include "probe/probe.h"

namespace {

std::array<LineControl *, 4> strokes(Form1 &form) { return {form.Line14, form.Line15, form.Line16, form.Line17}; }

} // namespace

void PlaceSourceMarker(Form1 &form)
{
    form.Timer1->setInterval(probe::BlinkInterval);
    for (LineControl *line : strokes(form))
        line->setVisible(true);
    const FormState &st = form.state;
    const auto ends = probe::MarkerStrokes(st.SourceSlopeP, st.SourceSlopeQ, st.MapScale, form.Grafik->pixelWidth(),
                                           form.Grafik->pixelHeight());
    PlaceStrokes(strokes(form), ends);
}

void Timer1Tick(Form1 &form)
{
    // The blink phase is the strokes' raster operation.
    const auto step = probe::BlinkAfter(form.Line14->rasterOp());
    if (!step)
        return;
    for (LineControl *line : strokes(form))
        line->setRasterOp(step->next);
    using Separator = probe::BlinkStep::Separator;
    if (step->separator != Separator::Keep)
        form.Label4->setVisible(step->separator == Separator::Show);
}

probe::ProbeInputs ProbeInputsOf(const Form1 &form)
{
    const FormState &st = form.state;
    probe::ProbeInputs inputs;
    inputs.light = reflectance::Lighting::of(reflectance::Model(st.ShownModel), st.SourceP, st.SourceQ,
                                             st.SpecularFraction, st.PeakSharpness, st.NormalZ, st.SourceZ);
    inputs.mapWidth = form.Grafik->pixelWidth();
    inputs.mapHeight = form.Grafik->pixelHeight();
    inputs.mapScale = st.MapScale;
    inputs.barHeight = form.Indikator->pixelHeight();
    return inputs;
}

void GrafikMouseMove(Form1 &form, float x, float y)
{
    if (form.state.ShownModel < reflectance::ModelMatte)
        return;
    // The read-out keeps its last values where the arithmetic has none.
    const auto readOut = probe::ReadOutAt(ProbeInputsOf(form), x, y);
    if (!readOut)
        return;
    form.Label13->setCaption(readOut->brightnessCaption);
    form.Shape3->setTop(readOut->barTop);
    form.Shape3->setFillColour(Colour::rgb(readOut->grey, readOut->grey, readOut->grey));
    form.Label16->setCaption(readOut->sigmaXCaption);
    form.Label17->setCaption(readOut->sigmaYCaption);
}

void ShowReadOut(Form1 &form)
{
    for (QWidget *w : std::initializer_list<QWidget *>{form.Label14[0], form.Label14[1], form.Label15[0],
                                                      form.Label15[1], form.Label21, form.Indikator})
        w->setVisible(true);
}
