#include "probe/probe.h"

#include "app/form1.h"
#include "reflectance/reflectance.h"
#include "ui/runtime.h"

#include <algorithm>
#include <cmath>

using namespace reflectance;

namespace {

// Nearest whole number, halves to even, held within the 16-bit range: a bar
// top below the box (a negative brightness) simply shows no bar.
int nearestWithinInt16(double value)
{
    if (std::isnan(value))
        return 0;
    return int(std::clamp(rt::roundHalfEven(value), -32768.0, 32767.0));
}

QString degrees(double radians)
{
    return QStringLiteral("= ") + rt::formatPattern(radians * 180.0 / Pi, 2) + QStringLiteral("°");
}

} // namespace

void GrafikMouseMove(Form1 &form, float x, float y)
{
    const FormState &st = form.state;
    if (st.ShownModel < ModelMatte)
        return;

    double phi;
    float pointP, pointQ;
    try {
        const float centredX = rt::storeFloat(double(x) - double(form.Grafik->pixelWidth()) / 2.0);
        const float centredY = rt::storeFloat(double(y) - double(form.Grafik->pixelHeight()) / 2.0);
        pointP = rt::storeFloat(rt::checkedDivide(centredX, st.MapScale));
        pointQ = rt::storeFloat(rt::checkedDivide(centredY, st.MapScale));
        const double e = EmissionAngleOf(centredX, centredY, st.MapScale);
        const double c = CosIncidenceOf(pointP, pointQ, st.SourceP, st.SourceQ, st.NormalZ, st.SourceZ);
        const double i = IncidenceAngleOf(c);
        switch (st.ShownModel) {
        case ModelGlossy:
            phi = GlossyBrightness(std::cos(i), std::cos(e), std::cos(PhaseAngleOf(st.SourceP, st.SourceQ)),
                                   st.SpecularFraction, st.PeakSharpness);
            break;
        case ModelRocky:
            phi = RockyBrightness(std::cos(i), std::cos(e));
            break;
        default:
            phi = MatteBrightness(std::cos(i));
            break;
        }
    } catch (const rt::RuntimeError &) {
        // The read-out keeps its last values where the arithmetic has none.
        return;
    }

    form.Label13->setCaption(QStringLiteral("ф (i,e,g) = ") + rt::formatPattern(phi, 4));
    form.Shape3->setTop(nearestWithinInt16((1.0 - phi) * double(form.Indikator->pixelHeight())));
    const int grey = nearestWithinInt16(phi * 255.0);
    form.Shape3->setFillColour(Colour::rgb(grey, grey, grey));
    form.Label16->setCaption(degrees(std::atan(double(pointP) / st.NormalZ)));
    form.Label17->setCaption(degrees(-std::atan(double(pointQ) / st.NormalZ)));
}
