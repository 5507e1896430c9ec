// SPDX-License-Identifier: GPL-3.0-or-later
// The map as a figure: the stored pixels of a completed map, with the source
// cross drawn once in its invert look when wanted and enlarged in whole
// blocks, and the numbers behind every pixel as CSV.
#pragma once

#include "reflectance/mappoint.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <optional>

namespace figures {

using reflectance::MapSide;

// A completed map: what it was drawn from and its pixels.
struct MapFigure {
    reflectance::MapInputs inputs;
    float slopeP = 0, slopeQ = 0; // the source's slopes, q upward: where the cross stands
    // Format_RGB32, the inputs' size; null for a map that completed, whose
    // pixels are drawn again from its inputs when a figure is asked for.
    QImage image;
};

// The map of these inputs in a new image of their size; raises
// rt::RuntimeError where the map's arithmetic fails.
QImage RenderMap(const reflectance::MapInputs &inputs);

// The figure's pixels, with the source cross when asked, every map pixel a
// zoom x zoom block.
QImage MapImage(const MapFigure &figure, bool withCross, int zoom);

// Every pixel as a zoom x zoom block, never smoothed.
QImage Enlarged(const QImage &image, int zoom);

// The header "x,y,p,q,cos_i,phi,zone,cos_e", then one line per pixel of the
// map in row order: the gradient as the map computes it (q downward), cos i,
// the brightness (empty in self-shadow), "lit" or "shadow" and the cos e the
// glossy or rocky model takes there (empty for the matte map, which takes
// none). Every number reads back to the same double; '.' is the separator
// whatever the locale.
// Raises rt::RuntimeError where the map's arithmetic fails.
QByteArray MapValuesCsv(const reflectance::MapInputs &inputs);

// "matte", "glossy", "rocky" ("map" for no model), and back.
QString ModelName(reflectance::Model model);
std::optional<reflectance::Model> ModelNamed(const QString &name);

// Every model's name, in the table's order.
QStringList ModelNames();

// A file name that says what the map is: "velinora-glossy-30-20", the model
// and the two source angles as typed.
QString MapFileStem(reflectance::Model model, const QString &angleP, const QString &angleQ);

// What a saved file's name adds for a figure enlarged zoom times: "" at 1,
// "-x2", "-x4".
QString ZoomSuffix(int zoom);

} // namespace figures
