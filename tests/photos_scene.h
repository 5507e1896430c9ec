// SPDX-License-Identifier: GPL-3.0-or-later
// Twelve 512 x 340 colour photographs of the hills under twelve lights, 8
// bits with camera noise, shadows and highlights clipped: the benchmark's
// photographs, and their dump for the numpy peer (the photographs'
// brightness and channels, the lights, the mask and the program's normals,
// albedo, colour albedo, residual and statuses, as raw little-endian arrays).
#pragma once

#include "photos_render.h"

#include "photos/photostereo.h"
#include "surface/surface.h"

#include <QFile>

namespace photoscene {

using namespace photos;

constexpr int Columns = 512, Rows = 340, Count = 12;

struct Scene {
    PhotoSet set;
    std::vector<Light> lights;
    Mask mask;
};

inline const Scene &scene()
{
    static const Scene made = [] {
        // The hills on 512 x 512, their top 340 rows.
        const surface::HeightField square = surface::BuiltInField(surface::Shape::Hills, Columns, 1);
        surface::HeightField field = square;
        field.rows = Rows;
        const std::size_t size = std::size_t(Columns) * Rows;
        field.z.resize(size);
        field.p.resize(size);
        field.q.resize(size);
        field.inside.resize(size);
        photofixture::Camera camera;
        camera.colour = true;
        camera.noise = 0.01;
        Scene s;
        std::vector<Photo> photos;
        for (int k = 0; k < Count; ++k) {
            const photofixture::Vec light = photofixture::lightAt(25 + 10 * (k % 4), 30.0 * k);
            s.lights.push_back({light, 1});
            // Bright enough that the hills' tops facing a light clip.
            photos.push_back(PhotoOfImage(photofixture::photograph(field, light, camera, k, 1.3),
                                          QStringLiteral("hills%1.png").arg(k + 1)));
        }
        s.set = PhotoSetOf(std::move(photos));
        s.mask = BrightMask(s.set, DefaultShadow);
        return s;
    }();
    return made;
}

inline bool writeRaw(const QString &path, const void *data, std::size_t bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(static_cast<const char *>(data), qint64(bytes)) == qint64(bytes);
}

inline int dump(const QString &folder)
{
    const Scene &s = scene();
    const std::size_t size = s.set.size();
    std::vector<float> brightness, rgb;
    for (const Photo &photo : s.set.photos) {
        brightness.insert(brightness.end(), photo.brightness.begin(), photo.brightness.end());
        rgb.insert(rgb.end(), photo.rgb.begin(), photo.rgb.end());
    }
    QByteArray lights;
    for (const Light &light : s.lights)
        lights += QByteArray::number(light.direction[0], 'g', 17) + ' ' + QByteArray::number(light.direction[1], 'g', 17) +
                  ' ' + QByteArray::number(light.direction[2], 'g', 17) + '\n';
    const PhotoRecovery r = Recover(s.set, s.lights, s.mask, {});
    std::vector<uint8_t> status(size);
    for (std::size_t i = 0; i < size; ++i)
        status[i] = uint8_t(r.status[i]);
    const bool ok =
        writeRaw(folder + QStringLiteral("/brightness.f32"), brightness.data(), brightness.size() * 4) &&
        writeRaw(folder + QStringLiteral("/rgb.f32"), rgb.data(), rgb.size() * 4) &&
        writeRaw(folder + QStringLiteral("/lights.txt"), lights.constData(), std::size_t(lights.size())) &&
        writeRaw(folder + QStringLiteral("/mask.u8"), s.mask.inside.data(), size) &&
        writeRaw(folder + QStringLiteral("/normals.f32"), r.normal.data(), size * 12) &&
        writeRaw(folder + QStringLiteral("/albedo.f32"), r.albedo.data(), size * 4) &&
        writeRaw(folder + QStringLiteral("/colour.f32"), r.colourAlbedo.data(), size * 12) &&
        writeRaw(folder + QStringLiteral("/residual.f32"), r.residual.data(), size * 4) &&
        writeRaw(folder + QStringLiteral("/status.u8"), status.data(), size);
    return ok ? 0 : 1;
}

} // namespace photoscene
