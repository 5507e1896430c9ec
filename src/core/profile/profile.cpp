// SPDX-License-Identifier: GPL-3.0-or-later
#include "profile/profile.h"

#include "reflectance/mappoint.h"

#include <cmath>

using namespace reflectance;

namespace profile {

namespace {

const Colour GridColour = Colour::rgb(150, 150, 210);

// The section's source lies in the viewer's direction: ps = qs = 0, and e = g = 0.
struct Section {
    Lighting light;
    double (*brightness)(const Lighting &, double cosI, double cosE);
    float width;

    explicit Section(const ProfileInputs &in)
        : light(Lighting::of(SectionModel(in.section), 0, 0, in.specularFraction, in.peakSharpness)),
          brightness(EntryOf(light.model).brightness), width(in.width)
    {
    }

    // The brightness at the panel's column x, the map's gradient at that
    // column of a map as wide as the panel.
    double atColumn(float x, float mapScale) const
    {
        const MapPosition at = PositionAt(x, 0, width, 0, mapScale);
        const double c = CosIncidenceOf(at.pointP, 0, 0, 0, 1, 1);
        return atCosine(std::cos(IncidenceAngleOf(c)));
    }
    // The angle stands for the incidence angle itself.
    double atAngle(double a) const { return atCosine(std::cos(a)); }

private:
    // cos e = cos g = 1 along the section.
    double atCosine(double cosI) const { return brightness(light, cosI, 1.0); }
};

float ordinate(const ProfileInputs &in, double phi) { return rt::storeFloat((1.0 - phi) * in.height); }

void drawOverGradient(const ProfileInputs &in, const Section &section, DrawingTarget &canvas)
{
    canvas.pset(0, ordinate(in, section.atColumn(0, in.mapScale)));
    for (float x = 0; x <= in.width; x += 1)
        canvas.lineTo(x, ordinate(in, section.atColumn(x, in.mapScale)));
}

// The angle of column x, from -pi/2 at x = 0 to pi/2 at x = W.
double angleOfColumn(const ProfileInputs &in, float x)
{
    const float centred = rt::storeFloat(double(x) - double(in.width) / 2.0);
    return double(centred) * Pi / double(in.width);
}

void drawOverAngle(const ProfileInputs &in, const Section &section, DrawingTarget &canvas)
{
    const float height = in.height;
    for (float x = 0; x <= in.width; x += 1) {
        // Twice the angle in degrees, floored: it advances by more than one per
        // column, so some multiples are skipped and their ticks do not appear.
        const auto halfDegrees = static_cast<int64_t>(std::floor(angleOfColumn(in, x) * 180.0 * 2.0 / Pi));
        if (halfDegrees % 20 == 0)
            canvas.line(x, height, x, height - 10, GridColour);
        if (halfDegrees % 60 == 0)
            canvas.lineTo(x, rt::storeFloat(double(height) - 2.0 * double(height) / 3.0), GridColour);
    }

    const double firstAngle = -double(in.width) / 2.0 * Pi / double(in.width);
    canvas.pset(0, ordinate(in, section.atAngle(firstAngle)));
    for (float x = 0; x <= in.width; x += 1)
        canvas.lineTo(x, ordinate(in, section.atAngle(angleOfColumn(in, x))));
}

} // namespace

void DrawProfile(const ProfileInputs &inputs, DrawingTarget &canvas)
{
    canvas.cls();
    const Section section(inputs);
    if (inputs.axis == AxisGradient)
        drawOverGradient(inputs, section, canvas);
    else
        drawOverAngle(inputs, section, canvas);
}

} // namespace profile
