// SPDX-License-Identifier: GPL-3.0-or-later
// The picture of photometric stereo on the map: for one pixel, the isophote
// of its brightness under each of the three sources, in three colours of
// their own, with the orientations where they meet ringed.
#pragma once

#include "reflectance/models.h"
#include "runtime/colour.h"

#include <QImage>

#include <array>
#include <vector>

namespace recovery {

inline constexpr int IsophoteCount = 3;

inline constexpr std::array<Colour, IsophoteCount> IsophoteColours{
    Colour::rgb(230, 40, 40), Colour::rgb(20, 160, 40), Colour::rgb(40, 90, 240)};

// One pixel's brightnesses: where it has one under source k, and what.
struct IsophoteLevels {
    std::array<double, IsophoteCount> phi{};
    std::array<bool, IsophoteCount> lit{};
    std::vector<std::array<double, 2>> crossings; // gradients where all three are met
};

// The map's brightness under each of three lights, computed once for a map
// of this size and scale; the isophotes of any levels are then drawn from it.
class IsophoteMaps {
public:
    void prepare(const std::array<reflectance::Lighting, IsophoteCount> &lights, int width, int height,
                 float mapScale);
    bool prepared() const { return width_ > 0; }
    // Forgets the lights, as when they change.
    void clear() { width_ = 0; }

    // Transparent but for the isophotes (a pixel where the brightness under
    // source k crosses its level between it and its right or lower
    // neighbour) and a ring at each crossing; Format_ARGB32.
    QImage overlay(const IsophoteLevels &levels) const;

private:
    int width_ = 0, height_ = 0;
    float mapScale_ = 0;
    // Brightness per map pixel, row by row; 0 where the source does not
    // light that orientation, NaN where the arithmetic has none.
    std::array<std::vector<double>, IsophoteCount> phi_;
};

} // namespace recovery
