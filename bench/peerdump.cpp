// SPDX-License-Identifier: GPL-3.0-or-later
// What the benchmarks at each side draw, as files for the compiled peer to
// check itself against before it is timed: per side N, the map of each model
// (map-MODEL-N.ppm), the sphere's image (surface-MODEL-N.ppm), the tall
// hills' cast shadows (shadows-N.u8, one byte a pixel) and the matte
// photometric stereo of the sphere (stereo-N-phi.f64, -lit.u8, -status.u8,
// -normal.f64, -albedo.f64, -error.f64, -summary.f64: recovered, domain,
// mean, median, p95, max).
//   velinora_peerdump FOLDER N...
#include "sizes.h"
#include "stereo/stereo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Writes the vector's memory as it stands: no header, no count, the machine's own byte order. T
// must be a plain value type, and since nothing ties it to the name's ending, a reader relies on
// the caller pairing the two. A file that will not open or a short write gives false.
template <typename T>
bool save(const QDir &dir, const std::string &name, const std::vector<T> &values)
{
    QFile file(dir.filePath(QString::fromStdString(name)));
    const auto bytes = qint64(values.size() * sizeof(T));
    return file.open(QIODevice::WriteOnly)
           && file.write(reinterpret_cast<const char *>(values.data()), bytes) == bytes;
}

// Packs the image into one buffer of three bytes a pixel, then writes it after a text header. The
// pixels are read as 32-bit words, so the image must be in a 32-bit RGB format such as the
// Format_RGB32 that main gives its map.
bool savePpm(const QDir &dir, const std::string &name, const QImage &image)
{
    std::vector<uint8_t> rgb;
    rgb.reserve(std::size_t(image.width()) * std::size_t(image.height()) * 3);
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const uint32_t *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Red, green, blue from the top down, the unused high byte dropped by the cast:
            // 0xFF102030 gives 0x10, 0x20, 0x30.
            rgb.push_back(uint8_t(line[x] >> 16));
            rgb.push_back(uint8_t(line[x] >> 8));
            rgb.push_back(uint8_t(line[x]));
        }
    }
    QFile file(dir.filePath(QString::fromStdString(name)));
    // For a 256-pixel side the header is 15 bytes, so the whole file holds 15 + 256 * 256 * 3 =
    // 196623.
    const QByteArray head = QByteArray("P6\n") + QByteArray::number(image.width()) + ' '
                            + QByteArray::number(image.height()) + "\n255\n";
    return file.open(QIODevice::WriteOnly) && file.write(head) == head.size()
           && file.write(reinterpret_cast<const char *>(rgb.data()), qint64(rgb.size())) == qint64(rgb.size());
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s FOLDER N...\n", argv[0]);
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    // Once a write has failed, the && below skips every later one, so the folder may be left with
    // only part of the set.
    bool ok = true;
    for (int a = 2; a < argc; ++a) {
        const int side = std::atoi(argv[a]);
        const std::string n = std::to_string(side);
        for (const reflectance::ModelEntry &entry : reflectance::Models) {
            QImage image(side, side, QImage::Format_RGB32);
            reflectance::RenderMapPixels(sizes::mapOf(entry.model, side, 0), reflectance::PixelTarget::of(image));
            ok = ok && savePpm(dir, "map-" + std::string(entry.name) + "-" + n + ".ppm", image);
            // The sphere's field is built on the first call for this side and reused by the other
            // models and the stereo below.
            surface::SurfaceInputs in;
            in.map = sizes::mapOf(entry.model, side, 0);
            ok = ok && savePpm(dir, "surface-" + std::string(entry.name) + "-" + n + ".ppm",
                               surface::RenderSurface(sizes::sphereField(side), in));
        }
        ok = ok && save(dir, "shadows-" + n + ".u8", surface::CastShadows(sizes::tallHills(side), sizes::ShadowP,
                                                                           sizes::ShadowQ));
        const recovery::StereoInputs in;
        // The images and their recovery must share the same inputs, or the errors would measure
        // the mismatch.
        const recovery::StereoImages images = recovery::ImageUnder(sizes::sphereField(side), in);
        const recovery::Recovery r = recovery::Recover(images, in);
        std::vector<double> phi, normal;
        std::vector<uint8_t> lit, status;
        // Whole sources follow one another: all of source 0's values, then source 1's.
        for (int k = 0; k < images.sources(); ++k) {
            phi.insert(phi.end(), images.phi[k].begin(), images.phi[k].end());
            lit.insert(lit.end(), images.lit[k].begin(), images.lit[k].end());
        }
        // Normals go the other way, the components of one pixel side by side.
        for (std::size_t i = 0; i < r.status.size(); ++i) {
            status.push_back(uint8_t(r.status[i]));
            normal.insert(normal.end(), r.normal[i].begin(), r.normal[i].end());
        }
        const auto &s = r.summary;
        // The position is the only key to each number. The counts need their casts, as braces
        // refuse a narrowing conversion.
        const std::vector<double> summary{double(s.recovered), double(s.domain), s.mean, s.median, s.p95, s.max};
        const std::string stem = "stereo-" + n + "-";
        ok = ok && save(dir, stem + "phi.f64", phi) && save(dir, stem + "lit.u8", lit)
             && save(dir, stem + "status.u8", status) && save(dir, stem + "normal.f64", normal)
             && save(dir, stem + "albedo.f64", r.albedo) && save(dir, stem + "error.f64", r.errorDegrees)
             && save(dir, stem + "summary.f64", summary);
    }
    if (!ok)
        std::fprintf(stderr, "%s: a file in %s could not be written\n", argv[0], argv[1]);
    return ok ? 0 : 1;
}
