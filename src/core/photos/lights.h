// SPDX-License-Identifier: GPL-3.0-or-later
// The lights of a photograph set, in camera coordinates: x to the right of the
// image, y up, z towards the camera, the viewer at (0, 0, 1). From a lights
// file, or calibrated from photographs of a mirror sphere.
#pragma once

#include "photos/photos.h"
#include "reflectance/models.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <vector>

namespace photos {

struct Light {
    std::array<double, 3> direction{0, 0, 1}; // unit
    double intensity = 1;                     // relative; 1 unless the file's lengths are taken
};

// A lights file: one light a line, "x y z" separated by spaces, tabs or
// commas, optionally after a line holding only the count; blank lines and
// lines starting with # are skipped. Each direction is normalised; its length
// becomes the intensity only with intensities. Raises PhotoError for a wrong
// count, a bad number, a zero vector, a light behind the object (z <= 0) or
// lights all in one plane; expected, where not 0, is the photographs' count.
std::vector<Light> ParseLights(const QByteArray &text, const QString &name, int expected, bool intensities);
// The file read as the photographs are (a regular file only).
std::vector<Light> ReadLights(const QString &path, int expected, bool intensities);

// The file that reads back to the same lights: the count, then "x y z" a
// line, each number the shortest that reads back to the same double (times
// the intensity where it is not 1).
QByteArray LightsFileBytes(const std::vector<Light> &lights);

// Raises PhotoError when the directions lie in one plane (or nearly): the
// least singular value of their matrix below a thousandth of its largest.
void CheckNotCoplanar(const std::vector<Light> &lights, const QString &name);

// The angle between a light and the viewer, in degrees.
double AngleFromViewer(const Light &light);

// The light as the map draws it, for the matte model: the source gradient
// (x/z, −y/z) in the map's frame (q downward), so that cos i of the map at
// the orientation (p, q) is n·L for the camera's normal (p, −q, 1)/|…|.
reflectance::Lighting LightingOf(const Light &light);

// "light 2: 0.3420 0.0000 0.9397 (20.00° from the viewer)", k counted from 1.
QString LightLine(int k, const Light &light);

// --- a mirror sphere ------------------------------------------------------------

// The sphere's outline in the image, pixel (c, r) centred at (c + 0.5, r + 0.5),
// and the RMS distance of the mask's boundary from that circle.
struct SphereOutline {
    double x = 0, y = 0, radius = 0, rms = 0;
};

// The boundary points of a mask (midway between each pixel inside and each
// 4-neighbour outside), fitted by the algebraic least-squares circle. Raises
// PhotoError for a mask with no pixel or that is no disc (the fit's RMS
// above MaxOutlineRms pixels, or no boundary to fit).
inline constexpr double MaxOutlineRms = 1.5;
SphereOutline FitOutline(const Mask &mask);

// The highlight: the brightness-weighted centroid of the sphere's pixels
// within HighlightShare of the brightest one.
inline constexpr double HighlightShare = 0.05;
struct Highlight {
    double x = 0, y = 0;
    double peak = 0; // the brightest pixel's brightness
};
// Raises PhotoError where the sphere has no pixel brighter than shadow, where
// two separate highlights are as bright, or where the centroid lies outside
// the mask.
Highlight FindHighlight(const Photo &chrome, const Mask &mask, const SphereOutline &outline, double shadow);

// The light that the viewer sees reflected at a point of the sphere:
// L = 2(n·v)n − v, n the sphere's normal there.
Light LightOfHighlight(const Highlight &highlight, const SphereOutline &outline, const QString &name);

// Raises PhotoError unless there is one chrome photograph per photograph.
void CheckChromeCount(int chrome, int expected);

struct Calibration {
    SphereOutline outline;
    std::vector<Highlight> highlights;
    std::vector<Light> lights;
};

// One chrome photograph per light, in the order of the object's photographs
// (expected of them), and the sphere's mask. Raises PhotoError for another
// count, photographs of another size than the mask, a mask that is no disc,
// a photograph with no highlight or two, or lights all in one plane.
Calibration Calibrate(const std::vector<Photo> &chrome, const Mask &mask, int expected, double shadow);

} // namespace photos
