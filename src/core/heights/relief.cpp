// SPDX-License-Identifier: GPL-3.0-or-later
#include "heights/relief.h"

#include "reflectance/reflectance.h"

#include <algorithm>
#include <cmath>

namespace recovery {

// Turns a height map into slopes, the slopes into a clipped cosine of incidence, and that into
// grey pixels; a separate helper averages the offset between two height arrays. ShadedRelief
// drives the chain for one pixel after another and only reads its inputs, so no state is shared
// between calls.
double MatteShade(const reflectance::Lighting &light, double dzdx, double dzdy)
{
    // The surface window's orientation of the same slopes: p = −∂z/∂x, q = −∂z/∂y.
    const double c = reflectance::CosIncidenceOf(float(-dzdx), float(-dzdy), light.sourceP, light.sourceQ,
                                                 light.normalZ, light.sourceZ);
    return c > 0.0 ? c : 0.0;
}

namespace {

// The difference along one axis at index i, whose neighbours lie back and
// ahead steps away (when before and after say they exist).
double difference(const HeightMap &h, std::size_t i, std::size_t step, bool before, bool after)
{
    // The border flag is tested first, so the mask is not read outside the grid or across the end
    // of a row.
    before = before && h.inside[i - step];
    after = after && h.inside[i + step];
    // Heights 1, 2, 5 at pitch 1 give (5 − 1) / 2 = 2 in the middle, 1 at the first and 3 at the
    // last.
    if (before && after)
        return (h.z[i + step] - h.z[i - step]) / (2.0 * h.pitch);
    if (after)
        return (h.z[i + step] - h.z[i]) / h.pitch;
    if (before)
        return (h.z[i] - h.z[i - step]) / h.pitch;
    return 0.0;
}

} // namespace

Slopes SlopesAt(const HeightMap &heights, int c, int r)
{
    const std::size_t i = heights.at(c, r);
    return {difference(heights, i, 1, c > 0, c + 1 < heights.columns),
            difference(heights, i, std::size_t(heights.columns), r > 0, r + 1 < heights.rows)};
}

// Adding 0.5 before floor rounds halves up: a shade of 0.5 gives 127.5 + 0.5 = 128.
int ShadeGrey(double shade) { return std::clamp(int(std::floor(shade * 255.0 + 0.5)), 0, 255); }

QImage ShadedRelief(const HeightMap &heights, const reflectance::Lighting &light, QRgb background)
{
    QImage image(heights.columns, heights.rows, QImage::Format_RGB32);
    for (int r = 0; r < heights.rows; ++r) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(r));
        for (int c = 0; c < heights.columns; ++c) {
            if (!heights.inside[heights.at(c, r)]) {
                line[c] = background;
                continue;
            }
            const Slopes s = SlopesAt(heights, c, r);
            const int grey = ShadeGrey(MatteShade(light, s.dzdx, s.dzdy));
            line[c] = qRgb(grey, grey, grey);
        }
    }
    return image;
}

// Only the size of inside bounds the loop, so truth and recovered must be at least that long.
double MeanDifference(std::span<const double> truth, std::span<const double> recovered,
                      std::span<const uint8_t> inside)
{
    double sum = 0;
    std::size_t count = 0;
    for (std::size_t i = 0; i < inside.size(); ++i) {
        if (inside[i]) {
            sum += truth[i] - recovered[i];
            ++count;
        }
    }
    return count ? sum / double(count) : 0.0;
}

} // namespace recovery
