// SPDX-License-Identifier: GPL-3.0-or-later
// The image of a lit sphere: every orientation the viewer sees appears on it
// once, so painted by the map's rules it is the picture the map predicts.
#pragma once

#include "reflectance/mappixels.h"
#include "reflectance/mappoint.h"

#include <QImage>
#include <QPointF>
#include <QString>

#include <cstdint>
#include <vector>

namespace sphere {

// As large as the map beside it.
inline constexpr int SphereSide = reflectance::MapSide;
inline constexpr float SphereRadius = 140;

struct SphereInputs {
    reflectance::MapInputs map; // model, source, s, n, bands and threads; its size and scale play no part
    int side = SphereSide;
    float radius = SphereRadius;
    Colour background = colours::White; // outside the disc; a composed colour

    static SphereInputs of(const reflectance::MapInputs &map, Colour background)
    {
        SphereInputs in;
        in.map = map;
        in.background = background;
        return in;
    }
};

// Pixel (x, y) of the sphere: its offsets from the centre and, on the disc,
// the orientation of the outward normal there, each a float.
struct SpherePoint {
    float u = 0, v = 0;
    bool onSphere = false;
    float p = 0, q = 0;
};
SpherePoint SpherePointAt(const SphereInputs &in, double x, double y);

// The position (x, y) on the sphere where orientation (p, q) appears, unrounded.
QPointF SpherePositionOf(const SphereInputs &in, float p, float q);

// What the sphere shows at pixel (x, y); raises where its arithmetic fails there.
Colour SpherePixelAt(const SphereInputs &in, int x, int y);

// The sphere's grid: side x side pixels, those off the disc off the surface,
// in the bits that SpherePointAt, NormOf and EmissionAngleOf give them; built
// once per size and radius.
struct SphereGeometry : reflectance::OrientationGrid {
    int side = 0;
    float radius = 0;
    bool built = false;

    bool fits(const SphereInputs &in) const;
    void build(const SphereInputs &in, int threads); // threads as MapInputs::threads counts them
};

class SphereRenderer {
public:
    // Colours every pixel x, y = 0 .. side - 1 that lies on the target. A
    // failure raises rt::RuntimeError with every pixel before it in column
    // order written and every later one as it was, however many threads draw.
    void render(const SphereInputs &inputs, const reflectance::PixelTarget &target);

    const SphereGeometry &geometry() const { return geometry_; }

private:
    SphereGeometry geometry_;
    std::vector<uint32_t> former_;
};

// The sphere in a new image of its size, over black; raises where it fails.
QImage RenderSphere(const SphereInputs &inputs);

// The background outside the disc as the window shows it.
Colour ShownBackground();

// The status line under a drawn sphere: "Поверхность глянцевая белая краска,
// источник (30° ; 20°)", the source's slopes (q upward) in degrees as the
// read-out writes angles.
QString StatusCaption(reflectance::Model model, float slopeP, float slopeQ);

// The status line where the sphere's arithmetic failed: "Сфера не дорисована:
// ошибка № 6, " and the description.
QString FailureCaption(const rt::RuntimeError &error);

} // namespace sphere
