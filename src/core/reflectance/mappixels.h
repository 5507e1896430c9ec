// SPDX-License-Identifier: GPL-3.0-or-later
// The map renderer: every position of a map, coloured as MapPixelAt colours
// it, into a pixel target; the rows spread over the cores.
#pragma once

#include <optional>

#include "reflectance/mappoint.h"

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <functional>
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

// One column or one row of a map: its offset from the centre, its gradient
// and whether it is an axis, the values PositionAt gives. usable is false
// where PositionAt would raise.
struct MapLine {
    float centred = 0, gradient = 0;
    bool usable = false, axis = false;
};

// What the positions of a map stand for apart from the light, in the bits
// that PositionAt, NormOf and EmissionAngleOf give them: it depends only on
// the map's size and scale, so it is built once and reused by every render
// under another light.
struct MapGeometry {
    float width = 0, height = 0, mapScale = 0; // what it was built for
    bool withEmission = false;
    bool built = false;
    std::vector<MapLine> columns, rows;
    bool columnsUsable = false, rowsUsable = false; // every one of them is
    // Row by row, columns.size() positions each: the normal's length
    // sqrt(p^2 + q^2 + 1), and cos e where the model needs it.
    std::vector<double> normalLength;
    std::vector<double> cosEmission;

    std::size_t at(int x, int y) const { return std::size_t(y) * columns.size() + std::size_t(x); }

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

// Whether this light may make a position fail whose gradient is a float:
// a source beyond 2^256, or a paint its model says may fail. cos i cannot
// come near the range where taking i fails: where its numerator is positive
// it is at least 2^-53, and the two lengths stay below 2^386 for a source
// within 2^256.
bool LightingMayFail(const Lighting &light);
bool LightingMayFail(const MapInputs &in);

// Draws rows y0 .. y1 - 1 of a picture, in any order; raises at a failure.
using RowDrawer = std::function<void(int y0, int y1)>;

// Draws a whole picture position by position in column order, raising at the
// first position that fails.
using OrderedDrawer = std::function<void()>;

// The walk in column order: x = 0 .. columns - 1 and, in each column,
// y = 0 .. rows - 1, storing pixelAt(x, y) where it lies on the target.
template <typename PixelAt>
void DrawInColumnOrder(int columns, int rows, const PixelTarget &target, PixelAt &&pixelAt)
{
    for (int x = 0; x < columns; ++x) {
        for (int y = 0; y < rows; ++y) {
            const uint32_t pixel = pixelAt(x, y);
            if (x < target.width && y < target.height)
                target.bits[std::ptrdiff_t(y) * target.stride + x] = pixel;
        }
    }
}

// Draws rows 0 .. rows - 1 of a picture through drawRows, spread over threads
// in bands of rows handed out as threads become free. What is drawn, and what
// a failure leaves, is what the walk in column order gives: where any band
// fails, the picture gets back the pixels it had and drawInOrder draws it
// again, stopping where that walk stops. former keeps the pixels under way
// from one call to the next; a caller that knows no position can fail passes
// mayFail false, and nothing is kept.
void DrawInBands(int rows, const PixelTarget &target, int threads, std::vector<uint32_t> &former, bool mayFail,
                 const RowDrawer &drawRows, const OrderedDrawer &drawInOrder);

// Runs task(0) .. task(count - 1), each once, on up to threads threads, the
// calling one among them, each task taken by the next thread to become free;
// returns when all have run and raises the first exception a task raised.
// The helper threads sleep while they wait: none spins on a core that other
// programs need.
void RunSpread(int count, int threads, const std::function<void(int)> &task);

// Threads to draw a picture of this many positions with: asked, or where 0 as
// many as pay for so few pixels, at most one per core the process may run on
// and at most the first count in OMP_NUM_THREADS where that is set.
int ThreadsFor(int asked, std::size_t positions);

// The thread count the environment asks for, as OpenMP programs read it:
// the first of the counts in OMP_NUM_THREADS.
std::optional<int> ThreadsAskedByEnvironment();

// One render with a renderer of its own.
void RenderMapPixels(const MapInputs &inputs, const PixelTarget &target);

// The reflectance functions for every position as MapPixelAt evaluates them,
// nothing reused, no colour and no store; gives a checksum so that nothing is
// optimised away. For measuring.
double EvaluateMapFloor(const MapInputs &inputs);

} // namespace reflectance
