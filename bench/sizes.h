// SPDX-License-Identifier: GPL-3.0-or-later
// What the benchmarks at 256, 1024 and 2048 pixels a side draw, shared with
// the dump that the compiled peer checks itself against: the window's map at
// that side, the sphere and the tall hills, beyond the largest side the
// program builds in sampled as it samples them.
#pragma once

#include "reflectance/fieldvalues.h"
#include "reflectance/mappixels.h"
#include "surface/surface.h"

#include <cmath>
#include <map>
#include <tuple>

namespace sizes {

using namespace reflectance;

inline constexpr int Sides[] = {256, 1024, 2048};

// The window's map after start-up, the source at 30 and 20 degrees, on side
// x side pixels at the scale that shows the window's gradients.
inline MapInputs mapOf(Model model, int side, int threads)
{
    MapInputs in;
    in.model = model;
    in.width = float(side);
    in.height = float(side);
    in.mapScale = *MapScaleOfPointsPerDegree(0.873 * side / MapSide);
    std::tie(in.sourceP, in.sourceQ) = SourceInMapFrame(SlopeOfDegrees(30), SlopeOfDegrees(20), 1);
    for (int k = 0; k < BandCount; ++k) {
        in.levels[k] = StartLevel(k);
        in.tolerances[k] = StartTolerance();
    }
    in.threads = threads;
    return in;
}

// A field of side x side pixels, each set by sample(x, y, i, field) from the
// pixel's centre, as BuiltInField samples its shapes.
template <typename Sample>
surface::HeightField sampled(int side, Sample &&sample)
{
    surface::HeightField field = surface::BuiltInField(surface::Shape::Sphere, surface::MinSide, 1);
    field.columns = field.rows = side;
    field.pitch = 1.0 / side;
    const std::size_t n = std::size_t(side) * std::size_t(side);
    field.z.assign(n, 0.0);
    field.p.assign(n, 0.0f);
    field.q.assign(n, 0.0f);
    field.inside.assign(n, 0);
    field.stamp = surface::NewStamp();
    for (int r = 0; r < side; ++r) {
        for (int c = 0; c < side; ++c)
            sample(field.x(c), field.y(r), field.at(c, r), field);
    }
    return field;
}

// The sphere of radius 0.45, k = 1.
inline surface::HeightField sphereOf(int side)
{
    if (side <= surface::MaxSide)
        return surface::BuiltInField(surface::Shape::Sphere, side, 1);
    return sampled(side, [](double x, double y, std::size_t i, surface::HeightField &f) {
        const double depth = (0.45 * 0.45 - x * x) - y * y;
        if (!(x * x + y * y < 0.45 * 0.45 && depth > 0.0))
            return;
        const double h = std::sqrt(depth);
        f.inside[i] = 1;
        f.z[i] = h;
        f.p[i] = float(-(-x / h));
        f.q[i] = float(-(-y / h));
    });
}

// The hills at height scale k.
inline surface::HeightField hillsOf(int side, double k)
{
    if (side <= surface::MaxSide)
        return surface::BuiltInField(surface::Shape::Hills, side, k);
    return sampled(side, [k](double x, double y, std::size_t i, surface::HeightField &f) {
        struct Hill {
            double a, x, y, sigma;
        };
        constexpr Hill hills[] = {{0.12, -0.18, -0.12, 0.10}, {0.08, 0.20, 0.05, 0.08}, {-0.06, -0.05, 0.22, 0.07}};
        double h = 0.2, dhdx = 0.0, dhdy = 0.0;
        for (const Hill &hill : hills) {
            const double dx = x - hill.x, dy = y - hill.y, spread = 2.0 * (hill.sigma * hill.sigma);
            const double e = hill.a * std::exp(-(dx * dx + dy * dy) / spread);
            h += e;
            dhdx += e * (-dx / (hill.sigma * hill.sigma));
            dhdy += e * (-dy / (hill.sigma * hill.sigma));
        }
        f.inside[i] = 1;
        f.z[i] = k * h;
        f.p[i] = float(-k * dhdx);
        f.q[i] = float(-k * dhdy);
    });
}

// Each built once.
inline const surface::HeightField &sphereField(int side)
{
    static std::map<int, surface::HeightField> fields;
    auto found = fields.find(side);
    if (found == fields.end())
        found = fields.emplace(side, sphereOf(side)).first;
    return found->second;
}

// The hills three times as high under the low source from the left that
// CastShadows/512 has.
inline constexpr double TallHills = 3, ShadowP = -2.7474774, ShadowQ = -0.36397022;

inline const surface::HeightField &tallHills(int side)
{
    static std::map<int, surface::HeightField> fields;
    auto found = fields.find(side);
    if (found == fields.end())
        found = fields.emplace(side, hillsOf(side, TallHills)).first;
    return found->second;
}

} // namespace sizes
