// SPDX-License-Identifier: GPL-3.0-or-later
// Photometric stereo on photographs under K lights, for a matte surface: per
// pixel the least-squares ρn from the samples that are neither in shadow nor
// saturated, its albedo (grey, and per channel for colour photographs), the
// fit's residual, the lights used; then the figures, the values and the
// slopes for the integrators.
#pragma once

#include "heights/integrate.h"
#include "photos/lights.h"
#include "photos/photos.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace photos {

inline constexpr double DefaultShadow = 0.02, DefaultSaturation = 0.98;

struct StereoOptions {
    double shadow = DefaultShadow;         // a sample counts above this brightness
    double saturation = DefaultSaturation; // and below this one
    int threads = 0;                       // as reflectance::ThreadsFor counts them
};

enum class PixelStatus : uint8_t { Outside, Recovered, TooFewLights };

// "outside", "recovered", "too few lights".
const char *StatusName(PixelStatus status);

// Over the recovered pixels, the residual: the median the middle value (the
// mean of the two middle ones for an even count), p95 the value of rank
// ceil(0.95 R) counted from the smallest; all 0 where R is 0.
struct Summary {
    std::size_t recovered = 0, domain = 0;
    double mean = 0, median = 0, p95 = 0;
};

// Per pixel, row by row: the unit normal in camera coordinates, the albedo ρ,
// for colour photographs the albedo per channel from the same normal, the
// RMS of the fit over the samples used (in brightness), the samples used and
// the status. Values are 0 where the pixel is not recovered.
struct PhotoRecovery {
    int columns = 0, rows = 0;
    bool colour = false;
    std::vector<std::array<float, 3>> normal;
    std::vector<float> albedo;
    std::vector<std::array<float, 3>> colourAlbedo; // colour photographs only
    std::vector<float> residual;
    std::vector<uint16_t> lightsUsed;
    std::vector<PixelStatus> status;
    Summary summary;

    std::size_t at(int c, int r) const { return std::size_t(r) * std::size_t(columns) + std::size_t(c); }
    std::size_t size() const { return status.size(); }
};

// Every pixel of the mask from its K samples. A pixel needs three samples
// that count, whose lights are not in one plane (the least singular value of
// their directions' matrix below a thousandth of its largest), else it has
// too few lights. A light's intensity scales its direction in the fit. Spread
// over the cores by rows. The lights, the mask and the photographs must
// agree in count and size (std::invalid_argument).
PhotoRecovery Recover(const PhotoSet &set, const std::vector<Light> &lights, const Mask &mask,
                      const StereoOptions &options);
// The same into out, whose storage is kept from one recovery to the next.
void Recover(const PhotoSet &set, const std::vector<Light> &lights, const Mask &mask, const StereoOptions &options,
             PhotoRecovery &out);

// "recovered R of D pixels; residual mean M, median M, p95 P", four decimals
// and '.'; where nothing is recovered, "recovered 0 of D pixels; no residual".
QString SummaryLine(const Summary &summary);

// The header "x,y,nx,ny,nz,albedo,residual,lights_used,status", then one line
// per pixel in row order: its column, its row counted down, the normal, the
// albedo and the residual (empty where not recovered), the samples used
// (empty outside the mask) and the status. Every number reads back to the
// same float; '.' whatever the locale.
QByteArray ValuesCsv(const PhotoRecovery &recovery);

// The normal map: R = (nx + 1)/2, G = (ny + 1)/2, B = (nz + 1)/2 of the full
// scale of 8 or 16 bits, rounded; alpha 0 where not recovered.
QImage NormalMapImage(const PhotoRecovery &recovery, int bits);
// The albedo, grey or per channel, ρ of the full scale clipped at 1; alpha 0 where not recovered.
QImage AlbedoImage(const PhotoRecovery &recovery, int bits);
// The residual, grey, the largest residual at the full scale (scale the
// residual there, 0 where none is recovered); alpha 0 where not recovered.
struct ResidualPicture {
    QImage image;
    double scale = 0;
};
ResidualPicture ResidualImage(const PhotoRecovery &recovery, int bits);

// The figures as PNG files, each with its Description.
QByteArray NormalMapPng(const PhotoRecovery &recovery, int bits);
QByteArray AlbedoPng(const PhotoRecovery &recovery, int bits);
QByteArray ResidualPng(const PhotoRecovery &recovery, int bits);

// The slopes for the integrators, the mask the domain, resolved where
// recovered: ∂z/∂x = −nx/nz, ∂z/∂y = ny/nz (y down), the pitch 1 / columns.
// A recovered normal at or beyond the horizon (nz <= 0) is unresolved.
recovery::GradientField GradientsOf(const PhotoRecovery &recovery, const Mask &mask);

} // namespace photos
