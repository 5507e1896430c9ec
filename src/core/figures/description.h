// SPDX-License-Identifier: GPL-3.0-or-later
// What a figure says it is, so that one found later can be drawn again: the
// options of the command that draws the same figure, each value written
// shortest that reads back to the same number.
#pragma once

#include "figures/mapfigure.h"
#include "profile/profile.h"
#include "stereo/stereo.h"

#include <QString>

#include <optional>

namespace figures {

// "Reflectance map, drawn by: velinora render --model glossy --angle-p 30
// --angle-q 20 --scale 0.873 --s 0.5 --n 16 --band 0.9:0.005 ... --zoom 1
// --cross"; the sphere's leaves out the scale, which plays no part in it.
QString MapDescription(const MapFigure &figure, bool withCross, int zoom);
QString SphereDescription(const MapFigure &figure, int zoom);

// "Surface image, drawn by: velinora image --surface vase --size 256
// --height-scale 1 --cast-shadows --model glossy --angle-p 30 ... --zoom 1";
// surface is a shape's name or the file's, size none for a file.
struct SurfaceOptions {
    QString surface;
    std::optional<int> size;
    double heightScale = 1;
    bool castShadows = false;
};
QString SurfaceDescription(const MapFigure &figure, const SurfaceOptions &surface, int zoom);

// "Recovered normals, drawn by: velinora recover --surface sphere --size 256
// --height-scale 1 --model glossy --s 0.5 --n 16 --source 30:20 --source
// -30:20 --source 0:-35 --noise 0 --seed 1", with --quantize where asked.
QString RecoveryDescription(const SurfaceOptions &surface, const recovery::StereoInputs &in);

// "Brightness profile, drawn by: velinora profile --axis angle --model glossy
// --scale 0.873 --s 0.5 --n 16".
QString ProfileDescription(const profile::ProfileInputs &inputs);

} // namespace figures
