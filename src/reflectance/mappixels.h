// The pixel work of a map render, apart from any widget: inputs in, pixels out.
#pragma once

#include "reflectance/pixelcolour.h"
#include "reflectance/reflectance.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace reflectance {

struct MapInputs {
    Model model = ModelMatte;
    float width = 297;  // the surface's size as it reports it
    float height = 297;
    float mapScale = 50;
    double sourceP = 0; // the source gradient in the map's frame (q downward)
    double sourceQ = 0;
    float specularFraction = 0.5f;
    float peakSharpness = 16;
    std::array<float, BandCount> levels{};
    std::array<float, BandCount> tolerances{};
    int threads = 0; // columns spread over this many threads; 0: one per core
};

// 0xAARRGGBB pixels, row by row; positions outside are skipped.
struct PixelTarget {
    uint32_t *bits = nullptr;
    std::ptrdiff_t stride = 0; // pixels from one row to the next
    int width = 0;
    int height = 0;
};

// Walks x = 0 .. width and, in each column, y = 0 .. height (both ends
// included), colouring every position that lies on the target. An arithmetic
// failure raises rt::RuntimeError with every earlier position already written
// and every later one as it was, however many threads draw.
void RenderMapPixels(const MapInputs &inputs, const PixelTarget &target);

// The same walk with the reflectance functions alone, no colour and no store;
// gives a checksum so that nothing is optimised away. For measuring.
double EvaluateMapFloor(const MapInputs &inputs);

} // namespace reflectance
