// SPDX-License-Identifier: GPL-3.0-or-later
// The one renderer of every picture of orientations (the map, the sphere):
// a grid built once for a picture's geometry, drawn under any light by the
// map's colour rules, in bands of rows spread over the cores.
#pragma once

#include "reflectance/mappoint.h"

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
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

// What each position of a picture stands for apart from the light, in the
// bits its one-point rule computes them in, row by row: the gradient (q
// downward), the normal's length sqrt(p^2 + q^2 + 1) as NormOf gives it,
// cos e where the grid is built with it, and how the position is drawn.
struct OrientationGrid {
    enum Flag : uint8_t {
        Axis = 1,       // drawn as the axes are
        OffSurface = 2, // no orientation: the background
        ByRule = 4,     // its orientation could not be had: the one-point rule draws it, and raises there
    };

    std::vector<float> p, q;
    std::vector<double> normalLength;
    std::vector<double> cosEmission; // empty where built without
    std::vector<uint8_t> flags;
    bool anyByRule = false; // some position is flagged ByRule

    int columnCount() const { return columns_; }
    int rowCount() const { return rows_; }
    std::size_t size() const { return flags.size(); }
    std::size_t at(int x, int y) const { return std::size_t(y) * std::size_t(columns_) + std::size_t(x); }

    // columns x rows positions, every one off the surface until placed.
    void reset(int columns, int rows, bool emission);
    // Position i shows gradient (p, q); its cos e, where wanted, is the caller's.
    void place(std::size_t i, float p, float q, bool axis)
    {
        this->p[i] = p;
        this->q[i] = q;
        normalLength[i] = NormOf(p, q, 1.0);
        flags[i] = axis ? Axis : 0;
    }

private:
    int columns_ = 0, rows_ = 0;
};

// cos e of orientation (p, q) itself, as OrientationColourOf takes it.
inline double CosEmissionOf(float p, float q) { return std::cos(EmissionAngleOf(p, q, 1.0f)); }

// How a grid is drawn. The light's normal and source have z = 1 (as
// MapInputs::lighting gives them). The one-point rule draws a position by
// itself, raising where its arithmetic fails: it draws the positions flagged
// ByRule and, once any position has failed, the whole picture again in column
// order. A position off the surface is the background, as the rule has it.
struct GridLook {
    Lighting light;
    Bands bands;
    uint32_t background = 0;
    std::function<uint32_t(int x, int y)> onePoint;
    int threads = 0; // as MapInputs::threads counts them
};

// Colours every position x = 0 .. columns - 1, y = 0 .. rows - 1 of the grid
// that lies on the target, each lit position as the model's brightness and
// the map's colour rules give it. A failure raises rt::RuntimeError with
// every earlier position in column order written and every later one as it
// was, however many threads draw (a rule of the design: docs/design-rules.md).
// former keeps the pixels under way from one call to the next. A grid without the cos e the light's model takes is
// refused (std::logic_error) before anything is drawn.
void DrawGrid(const OrientationGrid &grid, const GridLook &look, const PixelTarget &target,
              std::vector<uint32_t> &former);

// Whether this light may make a position fail whose gradient is a float:
// a source beyond 2^256, or a paint its model says may fail. cos i cannot
// come near the range where taking i fails: where its numerator is positive
// it is at least 2^-53, and the two lengths stay below 2^386 for a source
// within 2^256.
bool LightingMayFail(const Lighting &light);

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
// A thread out of work spins some tens of microseconds, to catch the next
// tasks of the same frame, and then sleeps: none spins on a core that other
// programs need for longer.
void RunSpread(int count, int threads, const std::function<void(int)> &task);

// Threads to draw a picture of this many positions with: asked, or where 0 as
// many as pay for so few pixels, at most one per core the process may run on
// and at most the first count in OMP_NUM_THREADS where that is set.
int ThreadsFor(int asked, std::size_t positions);

// The thread count the environment asks for, as OpenMP programs read it:
// the first of the counts in OMP_NUM_THREADS.
std::optional<int> ThreadsAskedByEnvironment();

} // namespace reflectance
