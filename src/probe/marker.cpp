#include "probe/marker.h"

#include "app/form1.h"

namespace {

// End points far off the map (a source near the horizon) are kept as they
// come, even beyond the float range: the stroke is then simply not seen.
float coordinate(double value) { return static_cast<float>(value); }

void setPhase(Form1 &form, RasterOp op)
{
    for (LineControl *line : {form.Line14, form.Line15, form.Line16, form.Line17})
        line->setRasterOp(int(op));
}

} // namespace

void PlaceSourceMarker(Form1 &form)
{
    form.Timer1->setInterval(500);
    for (LineControl *line : {form.Line14, form.Line15, form.Line16, form.Line17})
        line->setVisible(true);

    const double p = form.state.SourceSlopeP, q = form.state.SourceSlopeQ, s = form.state.MapScale;
    const auto w = [&] { return double(form.Grafik->pixelWidth()); };
    const auto h = [&] { return double(form.Grafik->pixelHeight()); };

    // Each stroke starts 2 pixels from the centre and runs out to 6.
    form.Line14->setX1(coordinate(p * s - 2 + w() / 2));
    form.Line14->setX2(coordinate(p * s - 6 + w() / 2));
    form.Line14->setY1(coordinate(h() / 2 - s * q));
    form.Line14->setY2(coordinate(h() / 2 - s * q));

    form.Line15->setX1(coordinate(p * s + 2 + w() / 2));
    form.Line15->setX2(coordinate(p * s + 6 + w() / 2));
    form.Line15->setY1(coordinate(h() / 2 - s * q));
    form.Line15->setY2(coordinate(h() / 2 - s * q));

    form.Line16->setX1(coordinate(p * s + w() / 2));
    form.Line16->setX2(coordinate(p * s + w() / 2));
    form.Line16->setY1(coordinate(h() / 2 - s * q - 2));
    form.Line16->setY2(coordinate(h() / 2 - s * q - 6));

    form.Line17->setX1(coordinate(p * s + w() / 2));
    form.Line17->setX2(coordinate(p * s + w() / 2));
    form.Line17->setY1(coordinate(h() / 2 - s * q + 2));
    form.Line17->setY2(coordinate(h() / 2 - s * q + 6));
}

void Timer1Tick(Form1 &form)
{
    // The blink phase is the strokes' raster operation: 6 -> 11 -> 15 -> 7 -> 6.
    switch (RasterOp(form.Line14->rasterOp())) {
    case RasterOp::Invert:
        setPhase(form, RasterOp::Nop);
        form.Label4->setVisible(false);
        break;
    case RasterOp::Nop:
        setPhase(form, RasterOp::MergePen);
        break;
    case RasterOp::MergePen:
        setPhase(form, RasterOp::XorPen);
        form.Label4->setVisible(true);
        break;
    case RasterOp::XorPen:
        setPhase(form, RasterOp::Invert);
        break;
    }
}
