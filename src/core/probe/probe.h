// SPDX-License-Identifier: GPL-3.0-or-later
// The read-out under the pointer, as a value.
#pragma once

#include "reflectance/mappoint.h"

#include <QPoint>
#include <QString>

#include <optional>

namespace probe {

struct ProbeInputs {
    reflectance::Lighting light; // of the map on show, with s and n as they stand
    float mapWidth = reflectance::MapSide; // the map's size as it reports it
    float mapHeight = reflectance::MapSide;
    float mapScale = 50;
    float barHeight = 105; // the bar box's height
};

struct ReadOut {
    double brightness = 0;
    double sigmaX = 0, sigmaY = 0; // slope angles in degrees, sigmaY upward
    int barTop = 0;                // the bar's top inside its box
    int grey = 0;                  // the bar's grey level
    QString brightnessCaption;     // "ф (i,e,g) = 0.9999"
    QString sigmaXCaption;         // "= -0.57°"
    QString sigmaYCaption;
};

// The read-out for pointer position (x, y) on the map; none where the
// arithmetic fails.
std::optional<ReadOut> ReadOutAt(const ProbeInputs &inputs, float x, float y);

// The read-out the probe gives for orientation (p, q) itself, its emission
// angle from that gradient; none where the arithmetic fails.
std::optional<ReadOut> ReadOutOfOrientation(const ProbeInputs &inputs, float p, float q);

// The map pixel that stands for the orientation nearest (p, q); none where
// that lies off the map.
std::optional<QPoint> MapPixelOf(const ProbeInputs &inputs, float p, float q);

// An angle in degrees as the read-out shows it, without the degree sign.
QString AngleText(double degrees);
// "ф (i,e,g) = 0.9999" in the language in force.
QString BrightnessCaption(double brightness);

} // namespace probe
