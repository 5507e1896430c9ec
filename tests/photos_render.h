// SPDX-License-Identifier: GPL-3.0-or-later
// Photographs made here: a surface of the program's own shapes lit through
// the surface's one-point rule under lights given in camera coordinates, an
// albedo pattern, camera noise, clipping, 8-bit rounding and a gamma curve;
// and a mirror sphere whose highlight lies where its normal bisects the light
// and the viewer.
#pragma once

#include "surface/surface.h"

#include <QImage>

#include <array>
#include <cmath>
#include <random>
#include <vector>

namespace photofixture {

using Vec = std::array<double, 3>;

inline Vec unit(Vec v)
{
    const double n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    return {v[0] / n, v[1] / n, v[2] / n};
}

inline double dot(const Vec &a, const Vec &b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The angle between two directions in degrees, from their difference (exact for small angles).
inline double degreesBetween(const Vec &a, const Vec &b)
{
    const Vec u = unit(a), v = unit(b);
    const double half = std::sqrt((u[0] - v[0]) * (u[0] - v[0]) + (u[1] - v[1]) * (u[1] - v[1]) +
                                  (u[2] - v[2]) * (u[2] - v[2])) / 2;
    return 2 * std::asin(std::min(half, 1.0)) * 180 / 3.14159265358979323846;
}

// A light at this angle from the viewer and this azimuth (degrees, counter-clockwise from x).
inline Vec lightAt(double fromViewer, double azimuth)
{
    const double t = fromViewer * 3.14159265358979323846 / 180, a = azimuth * 3.14159265358979323846 / 180;
    return {std::sin(t) * std::cos(a), std::sin(t) * std::sin(a), std::cos(t)};
}

// Eight lights around the viewer, 35° to 50° from it.
inline std::vector<Vec> eightLights()
{
    std::vector<Vec> lights;
    for (int k = 0; k < 8; ++k)
        lights.push_back(lightAt(35 + 5 * (k % 4), 45.0 * k + 10));
    return lights;
}

// The true unit normal of a field's pixel in camera coordinates (y up).
inline Vec trueNormal(const surface::HeightField &field, std::size_t i)
{
    return unit({double(field.p[i]), -double(field.q[i]), 1});
}

struct Camera {
    double noise = 0;       // σ of the Gaussian noise added to each value
    bool quantize = true;   // 8 bits, else 16
    double gamma = 1;       // stored as value^(1/gamma)
    bool colour = false;
    uint32_t seed = 7;
};

// The albedo at a pixel, per channel: squares of 16 pixels in two tones.
inline Vec albedoAt(int c, int r, bool colour)
{
    const bool odd = ((c / 16) + (r / 16)) % 2;
    if (!colour)
        return odd ? Vec{0.8, 0.8, 0.8} : Vec{0.5, 0.5, 0.5};
    return odd ? Vec{0.9, 0.6, 0.3} : Vec{0.4, 0.7, 0.8};
}

// The photograph of field under light (camera coordinates), off the domain black.
inline QImage photograph(const surface::HeightField &field, const Vec &light, const Camera &camera, int index,
                         double intensity = 1)
{
    const reflectance::Lighting lighting =
        reflectance::Lighting::of(reflectance::ModelMatte, light[0] / light[2], -light[1] / light[2], 0.5f, 16);
    std::mt19937_64 random(camera.seed * 1000003ull + uint64_t(index));
    std::normal_distribution<double> gauss(0, camera.noise > 0 ? camera.noise : 1);
    const int w = field.columns, h = field.rows;
    // Written straight into the format stored: Qt's conversions to 16-bit grey pass through 8 bits.
    const QImage::Format format = camera.colour ? (camera.quantize ? QImage::Format_RGBA8888 : QImage::Format_RGBA64)
                                                : (camera.quantize ? QImage::Format_Grayscale8 : QImage::Format_Grayscale16);
    const int channels = camera.colour ? 4 : 1;
    QImage image(w, h, format);
    for (int r = 0; r < h; ++r) {
        for (int c = 0; c < w; ++c) {
            const std::size_t i = field.at(c, r);
            double phi = 0;
            if (field.inside[i])
                phi = surface::BrightnessOf(lighting, field.p[i], field.q[i]).phi * intensity;
            const Vec albedo = albedoAt(c, r, camera.colour);
            for (int k = 0; k < channels; ++k) {
                double value = k == 3 ? 1 : albedo[std::size_t(k)] * phi;
                if (camera.noise > 0 && k < 3)
                    value += gauss(random);
                value = std::pow(std::clamp(value, 0.0, 1.0), 1 / camera.gamma);
                if (camera.quantize)
                    image.scanLine(r)[channels * c + k] = uchar(std::lround(value * 255));
                else
                    reinterpret_cast<uint16_t *>(image.scanLine(r))[channels * c + k] =
                        uint16_t(std::lround(value * 65535));
            }
        }
    }
    return image;
}

// The domain as a mask image, white on it.
inline QImage maskImage(const surface::HeightField &field)
{
    QImage image(field.columns, field.rows, QImage::Format_Grayscale8);
    for (int r = 0; r < field.rows; ++r) {
        for (int c = 0; c < field.columns; ++c)
            image.scanLine(r)[c] = field.inside[field.at(c, r)] ? 255 : 0;
    }
    return image;
}

// A mirror sphere of this radius centred in a w x h image, pixel (c, r)
// centred at (c + 0.5, r + 0.5): each pixel the mean of 4 x 4 samples of the
// environment the sphere reflects, a dim room and one lamp of angular
// radius spread (degrees) in direction light, saturating at its middle.
struct ChromeScene {
    int width = 320, height = 300;
    double x = 160, y = 150, radius = 120;
    double spread = 2.5;
};

inline QImage chromePhotograph(const ChromeScene &scene, const Vec &light, double noise = 0, uint32_t seed = 3)
{
    std::mt19937_64 random(seed);
    std::normal_distribution<double> gauss(0, noise > 0 ? noise : 1);
    const Vec l = unit(light);
    const double spread = scene.spread * 3.14159265358979323846 / 180;
    QImage image(scene.width, scene.height, QImage::Format_Grayscale8);
    for (int r = 0; r < scene.height; ++r) {
        for (int c = 0; c < scene.width; ++c) {
            double sum = 0;
            for (int sy = 0; sy < 4; ++sy) {
                for (int sx = 0; sx < 4; ++sx) {
                    const double x = (c + (sx + 0.5) / 4 - scene.x) / scene.radius;
                    const double y = -(r + (sy + 0.5) / 4 - scene.y) / scene.radius;
                    const double off = x * x + y * y;
                    if (off >= 1) {
                        sum += 0.15;
                        continue;
                    }
                    const Vec n{x, y, std::sqrt(1 - off)};
                    const Vec reflected{2 * n[2] * n[0], 2 * n[2] * n[1], 2 * n[2] * n[2] - 1};
                    const double angle = std::acos(std::clamp(dot(reflected, l), -1.0, 1.0));
                    sum += std::min(1.0, 0.05 + 1.5 * std::exp(-(angle / spread) * (angle / spread)));
                }
            }
            double value = sum / 16;
            if (noise > 0)
                value += gauss(random);
            image.scanLine(r)[c] = uchar(std::lround(std::clamp(value, 0.0, 1.0) * 255));
        }
    }
    return image;
}

inline QImage chromeMask(const ChromeScene &scene)
{
    QImage image(scene.width, scene.height, QImage::Format_Grayscale8);
    for (int r = 0; r < scene.height; ++r) {
        for (int c = 0; c < scene.width; ++c) {
            const double x = c + 0.5 - scene.x, y = r + 0.5 - scene.y;
            image.scanLine(r)[c] = x * x + y * y < scene.radius * scene.radius ? 255 : 0;
        }
    }
    return image;
}

} // namespace photofixture
