// The map renderer: every position of a map, coloured as MapPixelAt colours
// it, into a pixel target; the columns spread over the cores.
#pragma once

#include "reflectance/mappoint.h"

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace reflectance {

// 0xAARRGGBB pixels, row by row; positions outside are skipped.
struct PixelTarget {
    uint32_t *bits = nullptr;
    std::ptrdiff_t stride = 0; // pixels from one row to the next
    int width = 0;
    int height = 0;

    static PixelTarget of(QImage &image) // an image of Format_RGB32
    {
        return {reinterpret_cast<uint32_t *>(image.bits()), image.bytesPerLine() / 4, image.width(), image.height()};
    }
};

// Draws maps, keeping what one render can hand to the next.
class MapRenderer {
public:
    // Walks x = 0 .. width and, in each column, y = 0 .. height (both ends
    // included), colouring every position that lies on the target. An
    // arithmetic failure raises rt::RuntimeError with every earlier position
    // already written and every later one as it was, however many threads draw.
    void render(const MapInputs &inputs, const PixelTarget &target);

private:
    std::vector<uint32_t> former_; // the pixels of the columns under way, kept for a failure
};

// One render with a renderer of its own.
void RenderMapPixels(const MapInputs &inputs, const PixelTarget &target);

// The same walk with the reflectance functions alone, no colour and no store;
// gives a checksum so that nothing is optimised away. For measuring.
double EvaluateMapFloor(const MapInputs &inputs);

} // namespace reflectance
