#include "profile/profile.h"

#include "app/form1.h"
#include "reflectance/reflectance.h"
#include "ui/runtime.h"

#include <cmath>

using namespace reflectance;

namespace {

const Colour GridColour = Colour::rgb(150, 150, 210);

// The section's source lies in the viewer's direction: ps = qs = 0, and e = g = 0.
struct Section {
    bool matte;
    float s, n;

    double atCosine(double cosI) const { return matte ? MatteBrightness(cosI) : GlossyBrightness(cosI, 1, 1, s, n); }
    double atGradient(float p) const
    {
        const double c = CosIncidenceOf(p, 0, 0, 0, 1, 1);
        return atCosine(std::cos(IncidenceAngleOf(c)));
    }
    // The angle stands for the incidence angle itself.
    double atAngle(double a) const { return matte ? std::cos(a) : GlossyBrightness(std::cos(a), 1, 1, s, n); }
};

float ordinate(const PictureBox &box, double phi) { return rt::storeFloat((1.0 - phi) * box.pixelHeight()); }

void drawOverGradient(PictureBox &box, const Section &section, float mapScale)
{
    const float firstP = rt::storeFloat(rt::checkedDivide(-double(box.pixelWidth()) / 2.0, mapScale));
    box.pset(0, ordinate(box, section.atGradient(firstP)));
    const float width = box.pixelWidth();
    for (float x = 0; x <= width; x += 1) {
        const float centred = rt::storeFloat(double(x) - double(box.pixelWidth()) / 2.0);
        const float p = rt::storeFloat(rt::checkedDivide(centred, mapScale));
        box.lineTo(x, ordinate(box, section.atGradient(p)));
    }
}

// The angle of column x, from -pi/2 at x = 0 to pi/2 at x = W.
double angleOfColumn(const PictureBox &box, float x)
{
    const float centred = rt::storeFloat(double(x) - double(box.pixelWidth()) / 2.0);
    return double(centred) * Pi / double(box.pixelWidth());
}

void drawOverAngle(PictureBox &box, const Section &section)
{
    const float width = box.pixelWidth();
    for (float x = 0; x <= width; x += 1) {
        // Twice the angle in degrees, floored: it advances by more than one per
        // column, so some multiples are skipped and their ticks do not appear.
        const auto halfDegrees = static_cast<int64_t>(std::floor(angleOfColumn(box, x) * 180.0 * 2.0 / Pi));
        const float height = box.pixelHeight();
        if (halfDegrees % 20 == 0)
            box.line(x, height, x, height - 10, GridColour);
        if (halfDegrees % 60 == 0)
            box.lineTo(x, rt::storeFloat(double(height) - 2.0 * double(height) / 3.0), GridColour);
    }

    const double firstAngle = -double(box.pixelWidth()) / 2.0 * Pi / double(box.pixelWidth());
    box.pset(0, ordinate(box, section.atAngle(firstAngle)));
    for (float x = 0; x <= width; x += 1)
        box.lineTo(x, ordinate(box, section.atAngle(angleOfColumn(box, x))));
}

// Redraws, and where the arithmetic fails leaves the panel as far as it got.
void redrawQuietly(Form1 &form)
{
    try {
        ПрорисовкаПрофиля(form);
    } catch (const rt::RuntimeError &) {
    }
}

void setAngleLabelsVisible(Form1 &form, bool visible)
{
    for (Label *label : {form.Label22, form.Label23, form.Label24, form.Label25, form.Label26})
        label->setVisible(visible);
}

} // namespace

void ПрорисовкаПрофиля(Form1 &form)
{
    PictureBox &box = *form.Picture1;
    const FormState &st = form.state;
    box.cls();
    const Section section{st.ProfileModel == profile::ModelMatte, st.SpecularFraction, st.PeakSharpness};
    if (st.ProfileAxisMode == profile::AxisGradient)
        drawOverGradient(box, section, st.MapScale);
    else
        drawOverAngle(box, section);
}

void Option1Click(Form1 &form)
{
    form.state.ProfileAxisMode = profile::AxisGradient;
    redrawQuietly(form);
    setAngleLabelsVisible(form, false);
}

void Option2Click(Form1 &form)
{
    form.state.ProfileAxisMode = profile::AxisAngle;
    redrawQuietly(form);
    setAngleLabelsVisible(form, true);
}
