// SPDX-License-Identifier: GPL-3.0-or-later
// The blinking cross at the source's gradient, as values.
#pragma once

#include "runtime/raster.h"

#include <array>
#include <optional>

namespace probe {

inline constexpr int BlinkInterval = 500; // milliseconds per phase
inline constexpr Colour MarkerColour = Colour::rgb(255, 128, 0);

// One stroke's end points; (x1, y1) is the inner end.
struct StrokeEnds {
    float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
};

// The left, right, upper and lower strokes around the pixel of the source
// gradient (slopeP, slopeQ upward) on a map of width x height at mapScale.
// Each starts 2 pixels from the centre and runs out to 6; nothing is clamped.
std::array<StrokeEnds, 4> MarkerStrokes(float slopeP, float slopeQ, float mapScale, float width, float height);

// A small cross around the pixel at (x, y): strokes from 2 to 4 pixels out.
std::array<StrokeEnds, 4> SmallCross(float x, float y);

// The cross as overlay strokes in one look.
std::array<Stroke, 4> MarkerOverlay(const std::array<StrokeEnds, 4> &ends, RasterOp look);

// The blink goes 6 -> 11 -> 15 -> 7 -> 6; the ";" between the angle fields is
// hidden on the way into 11 and shown again on the way into 7
// (docs/design-rules.md).
struct BlinkStep {
    RasterOp next;
    enum class Separator { Keep, Hide, Show } separator;
};
std::optional<BlinkStep> BlinkAfter(RasterOp current);

} // namespace probe
