// SPDX-License-Identifier: GPL-3.0-or-later
// Heights into files: a 16-bit greyscale PNG that the surface window reads
// back, the domain's pixels as CSV, and OBJ and PLY meshes.
#pragma once

#include "figures/figurefile.h"
#include "heights/integrate.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace recovery {

enum class HeightFormat { Png, Csv, Obj, Ply };

// By the file name's suffix, in any case: .png, .csv, .obj, .ply.
std::optional<HeightFormat> HeightFormatOf(const QString &path);

// The grey levels of the PNG: grey 0 stands for lowest, 65535 for highest,
// linearly between; outside the domain grey 0. lowest is the domain's least
// height or 0 where none is below 0, so that heights as Integrate gives them
// (the lowest 0) read back as themselves with height scale highest − lowest:
// z = k·v/65535, within half a grey level. Flat heights (a single pixel, a
// field without slopes) take highest = lowest + 1, all grey 0.
struct GreyScale {
    double lowest = 0, highest = 0;
    double heightScale() const { return highest - lowest; }
    static GreyScale of(const HeightMap &heights);
};

// The PNG, its Description saying the scale: "Heights, grey 0 = 0, grey
// 65535 = 0.19166; read back with height scale 0.19166", each number
// shortest that reads back.
QByteArray HeightPngBytes(const HeightMap &heights);

// The header "x,y,z", then one line per pixel of the domain in row order: its
// column, its row and its height, which reads back to the same double.
QByteArray HeightCsvBytes(const HeightMap &heights);

// The meshes: one vertex per pixel of the domain in row order, at
// x = (c + 0.5)·pitch − W·pitch/2, y = H·pitch/2 − (r + 0.5)·pitch (y up, so
// that seen from above the mesh is the image) and its height as z; two
// triangles, counter-clockwise from above, for every 2 × 2 block of pixels
// of the domain. OBJ in text with doubles that read back exactly; PLY in
// ASCII with float properties.
QByteArray HeightObjBytes(const HeightMap &heights);
QByteArray HeightPlyBytes(const HeightMap &heights);

QByteArray HeightBytes(const HeightMap &heights, HeightFormat format);

// Written whole through figures::WriteWhole.
std::optional<figures::WriteFailure> WriteHeights(const QString &path, const HeightMap &heights,
                                                  HeightFormat format);

} // namespace recovery
