// SPDX-License-Identifier: GPL-3.0-or-later
// The map renderer: the map's grid of orientations, built once for a size
// and scale, drawn by the grid renderer as MapPixelAt colours each position.
#pragma once

#include "reflectance/grid.h"
#include "reflectance/mappoint.h"

#include <cstdint>
#include <vector>

namespace reflectance {

// One column or one row of a map: its offset from the centre, its gradient
// and whether it is an axis, the values PositionAt gives. usable is false
// where PositionAt would raise.
struct MapLine {
    float centred = 0, gradient = 0;
    bool usable = false, axis = false;
};

// The map's grid: every position of a map, x = 0 .. width and y = 0 ..
// height (both ends included), in the bits that PositionAt, NormOf and
// EmissionAngleOf give it. It depends only on the map's size and scale, so it
// is built once and reused by every render under another light; a position
// whose line PositionAt refuses is drawn by the one-point rule.
struct MapGeometry : OrientationGrid {
    float width = 0, height = 0, mapScale = 0; // what it was built for
    bool withEmission = false;
    bool built = false;
    std::vector<MapLine> columns, rows;
    bool columnsUsable = false, rowsUsable = false; // every one of them is

    // Builds it for these inputs unless it was built for them already, on
    // threads as MapInputs::threads counts them.
    void prepare(const MapInputs &in, int threads);

private:
    bool fits(const MapInputs &in, bool emission) const;
    void build(const MapInputs &in, bool emission, int threads);
};

// Draws maps, keeping what one render can hand to the next.
class MapRenderer {
public:
    // Walks x = 0 .. width and, in each column, y = 0 .. height (both ends
    // included), colouring every position that lies on the target. An
    // arithmetic failure raises rt::RuntimeError with every earlier position
    // already written and every later one as it was, however many threads draw.
    void render(const MapInputs &inputs, const PixelTarget &target);

    const MapGeometry &geometry() const { return geometry_; }

private:
    MapGeometry geometry_;
    std::vector<uint32_t> former_; // the pixels under way, kept for a failure
};

// Whether the light of these inputs may make a map position fail whose
// gradient is a float (see LightingMayFail of a Lighting).
bool LightingMayFail(const MapInputs &in);

// One render with a renderer of its own.
void RenderMapPixels(const MapInputs &inputs, const PixelTarget &target);

// The reflectance functions for every position as MapPixelAt evaluates them,
// nothing reused, no colour and no store; gives a checksum so that nothing is
// optimised away. For measuring.
double EvaluateMapFloor(const MapInputs &inputs);

} // namespace reflectance
