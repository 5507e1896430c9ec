// SPDX-License-Identifier: GPL-3.0-or-later
#include "reflectance/mappixels.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace reflectance {

namespace {

MapLine lineAt(int i, float size, float mapScale)
{
    MapLine line;
    line.centred = float(double(i) - double(size) / 2.0);
    // A zero scale is left to PositionAt: no division by zero here.
    line.gradient = mapScale != 0.0f ? float(double(line.centred) / double(mapScale)) : 0.0f;
    line.usable = std::isfinite(line.centred) && mapScale != 0.0f && std::isfinite(line.gradient);
    // The offset is passed twice so that the answer rests on this line alone; build then joins
    // column and row with an or.
    line.axis = onAxis(line.centred, line.centred);
    return line;
}

} // namespace

bool LightingMayFail(const MapInputs &in) { return LightingMayFail(in.lighting()); }

void MapGeometry::prepare(const MapInputs &in, int threads)
{
    const bool emission = NeedsEmission(in.model);
    if (!fits(in, emission))
        build(in, emission, threads);
}

bool MapGeometry::fits(const MapInputs &in, bool emission) const
{
    // Bits are compared, not values: a NaN size matches itself and brings no rebuild, while 0 and
    // -0 count as different. A grid holding cos e also serves a model that needs none, but not the
    // reverse.
    return built && std::bit_cast<uint32_t>(width) == std::bit_cast<uint32_t>(in.width)
           && std::bit_cast<uint32_t>(height) == std::bit_cast<uint32_t>(in.height)
           && std::bit_cast<uint32_t>(mapScale) == std::bit_cast<uint32_t>(in.mapScale) && (withEmission || !emission);
}

void MapGeometry::build(const MapInputs &in, bool emission, int threads)
{
    width = in.width;
    height = in.height;
    mapScale = in.mapScale;
    withEmission = emission;
    columns.clear();
    rows.clear();
    // Both ends count, so width 297 gives 298 columns; a negative or NaN width gives none.
    for (int x = 0; float(x) <= in.width; ++x)
        columns.push_back(lineAt(x, in.width, in.mapScale));
    for (int y = 0; float(y) <= in.height; ++y)
        rows.push_back(lineAt(y, in.height, in.mapScale));
    const int columnCount = int(columns.size()), rowCount = int(rows.size());
    // Must come before the spread: it sizes the arrays the tasks write into, and size() below
    // counts them. Each task then writes its own row only, so no lock is needed.
    reset(columnCount, rowCount, emission);

    const auto usable = [](const MapLine &l) { return l.usable; };
    columnsUsable = std::all_of(columns.begin(), columns.end(), usable);
    rowsUsable = std::all_of(rows.begin(), rows.end(), usable);
    RunSpread(rowCount, ThreadsFor(threads, size()), [&](int y) {
        const MapLine &row = rows[std::size_t(y)];
        for (int x = 0; x < columnCount; ++x) {
            const MapLine &column = columns[std::size_t(x)];
            const std::size_t i = at(x, y);
            if (!column.usable || !row.usable) {
                flags[i] = ByRule;
                continue;
            }
            place(i, column.gradient, row.gradient, column.axis || row.axis);
            // Taken from offsets and scale, as ShadeAt does, since going through the rounded
            // gradient could change the last bits.
            if (emission)
                cosEmission[i] = std::cos(EmissionAngleOf(column.centred, row.centred, in.mapScale));
        }
    });
    anyByRule = !columnsUsable || !rowsUsable;
    built = true;
}

void MapRenderer::render(const MapInputs &inputs, const PixelTarget &target)
{
    geometry_.prepare(inputs, inputs.threads);
    // The background 0 is never seen, as build leaves no position off the surface.
    const GridLook look{inputs.lighting(), inputs.bands(), 0,
                        [&](int x, int y) { return MapPixelAt(inputs, x, y).argb(); }, inputs.threads};
    DrawGrid(geometry_, look, target, former_);
}

// The grid is dropped after the call; repeated renders gain from keeping a MapRenderer.
void RenderMapPixels(const MapInputs &inputs, const PixelTarget &target) { MapRenderer().render(inputs, target); }

double EvaluateMapFloor(const MapInputs &inputs)
{
    const Lighting light = inputs.lighting();
    double sum = 0.0;
    for (int x = 0; float(x) <= inputs.width; ++x) {
        for (int y = 0; float(y) <= inputs.height; ++y) {
            const MapPosition at = PositionAt(x, y, inputs.width, inputs.height, inputs.mapScale);
            const Shading shading = ShadeAt(light, at, inputs.mapScale, Evaluation::MapPixel);
            // Brightness stays 0 where the position is unlit, so only cos i counts there.
            sum += shading.cosIncidence + shading.brightness;
        }
    }
    return sum;
}

} // namespace reflectance
