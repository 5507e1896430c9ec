// SPDX-License-Identifier: GPL-3.0-or-later
#include "probe/marker.h"

#include "reflectance/mappoint.h"

namespace probe {

namespace {

// End points far off the map (a source near the horizon) are kept as they
// come, even beyond the float range: the stroke is then simply not seen.
float coordinate(double value) { return static_cast<float>(value); }

} // namespace

std::array<StrokeEnds, 4> MarkerStrokes(float slopeP, float slopeQ, float mapScale, float width, float height)
{
    const double p = slopeP, q = slopeQ, s = mapScale, w = width, h = height;
    // The slope q counts upward, the map's frame downward.
    const QPointF centre = reflectance::MapPointOf(p, -q, s, w, h);
    const float row = coordinate(centre.y());
    const float column = coordinate(centre.x());
    return {{
        {coordinate(p * s - 2 + w / 2), coordinate(p * s - 6 + w / 2), row, row},
        {coordinate(p * s + 2 + w / 2), coordinate(p * s + 6 + w / 2), row, row},
        {column, column, coordinate(centre.y() - 2), coordinate(centre.y() - 6)},
        {column, column, coordinate(centre.y() + 2), coordinate(centre.y() + 6)},
    }};
}

std::array<StrokeEnds, 4> SmallCross(float x, float y)
{
    return {{{x - 2, x - 4, y, y}, {x + 2, x + 4, y, y}, {x, x, y - 2, y - 4}, {x, x, y + 2, y + 4}}};
}

std::array<Stroke, 4> MarkerOverlay(const std::array<StrokeEnds, 4> &ends, RasterOp look)
{
    std::array<Stroke, 4> strokes;
    for (std::size_t k = 0; k < ends.size(); ++k)
        strokes[k] = {ends[k].x1, ends[k].y1, ends[k].x2, ends[k].y2, MarkerColour, look};
    return strokes;
}

std::optional<BlinkStep> BlinkAfter(RasterOp current)
{
    using Separator = BlinkStep::Separator;
    switch (current) {
    case RasterInvert:
        return BlinkStep{RasterNop, Separator::Hide};
    case RasterNop:
        return BlinkStep{RasterMergePen, Separator::Keep};
    case RasterMergePen:
        return BlinkStep{RasterXorPen, Separator::Show};
    case RasterXorPen:
        return BlinkStep{RasterInvert, Separator::Keep};
    }
    return std::nullopt;
}

} // namespace probe
