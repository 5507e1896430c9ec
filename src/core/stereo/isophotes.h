// SPDX-License-Identifier: GPL-3.0-or-later
// The picture of photometric stereo on the map: for one pixel, the isophote
// of its brightness under each of its sources, each in a colour of its own,
// with the orientations where they meet ringed.
#pragma once

#include "reflectance/models.h"
#include "runtime/colour.h"

#include <QImage>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace recovery {

// Source k's colour: red, green and blue for the first three, as many as
// a recovery takes sources.
inline constexpr std::array<Colour, 12> IsophoteColours{
    Colour::rgb(230, 40, 40),  Colour::rgb(20, 160, 40),  Colour::rgb(40, 90, 240),  Colour::rgb(240, 150, 0),
    Colour::rgb(160, 60, 210), Colour::rgb(0, 175, 190),  Colour::rgb(225, 60, 170), Colour::rgb(140, 95, 30),
    Colour::rgb(120, 200, 0),  Colour::rgb(0, 105, 110),  Colour::rgb(250, 120, 120), Colour::rgb(25, 35, 125)};

// One pixel's brightnesses: where it has one under source k, and what.
struct IsophoteLevels {
    std::vector<double> phi;
    std::vector<uint8_t> lit;
    std::vector<std::array<double, 2>> crossings; // gradients where all are met
};

// The map's brightness under each light, computed once for a map of this
// size and scale; the isophotes of any levels are then drawn from it.
class IsophoteMaps {
public:
    // At most one light per colour of IsophoteColours; the others are left out.
    void prepare(std::span<const reflectance::Lighting> lights, int width, int height, float mapScale);
    bool prepared() const { return width_ > 0; }
    // Forgets the lights, as when they change.
    void clear() { width_ = 0; }

    // Transparent but for the isophotes (a pixel where the brightness under
    // source k crosses its level between it and its right or lower
    // neighbour) and a ring at each crossing; Format_ARGB32. Levels beyond
    // the prepared lights are left out.
    QImage overlay(const IsophoteLevels &levels) const;

private:
    int width_ = 0, height_ = 0;
    float mapScale_ = 0;
    // Brightness per map pixel, row by row; 0 where the source does not
    // light that orientation, NaN where the arithmetic has none.
    std::vector<std::vector<double>> phi_;
};

} // namespace recovery
