// SPDX-License-Identifier: GPL-3.0-or-later
#include "stereo/isophotes.h"

#include "reflectance/mappoint.h"
#include "runtime/runtime.h"
#include "surface/surface.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace recovery {

// Evaluates the brightness of each light over the whole map once, then draws level lines from
// those stored grids by comparing neighbouring pixels, so new levels need no new reflectance
// arithmetic. prepare fills the grids and sets the size and scale that overlay reads, so it has to
// run first and again when lights, size or scale change.
void IsophoteMaps::prepare(std::span<const reflectance::Lighting> lights, int width, int height, float mapScale)
{
    width_ = width;
    height_ = height;
    mapScale_ = mapScale;
    phi_.resize(std::min(lights.size(), IsophoteColours.size()));
    for (int k = 0; k < int(phi_.size()); ++k) {
        std::vector<double> &phi = phi_[std::size_t(k)];
        // A pixel whose evaluation raises below keeps this NaN, which overlay takes as having no
        // brightness.
        phi.assign(std::size_t(width) * std::size_t(height), std::numeric_limits<double>::quiet_NaN());
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                try {
                    const reflectance::MapPosition at =
                        reflectance::PositionAt(x, y, float(width), float(height), mapScale);
                    phi[std::size_t(y) * std::size_t(width) + std::size_t(x)] =
                        surface::BrightnessOf(lights[std::size_t(k)], at.pointP, at.pointQ).phi;
                } catch (const rt::RuntimeError &) {
                }
            }
        }
    }
}

QImage IsophoteMaps::overlay(const IsophoteLevels &levels) const
{
    QImage image(width_, height_, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // Strict, so a value equal to the level counts as below it: at level 0.5, neighbours 0.5 and
    // 0.6 cross, 0.4 and 0.5 do not.
    const auto side = [](double value, double level) { return value > level; };
    const std::size_t shown = std::min({phi_.size(), levels.phi.size(), levels.lit.size()});
    for (int k = 0; k < int(shown); ++k) {
        if (!levels.lit[std::size_t(k)])
            continue;
        const std::vector<double> &phi = phi_[std::size_t(k)];
        const double level = levels.phi[std::size_t(k)];
        const QRgb colour = IsophoteColours[std::size_t(k)].argb();
        for (int y = 0; y < height_; ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < width_; ++x) {
                const std::size_t i = std::size_t(y) * std::size_t(width_) + std::size_t(x);
                // NaN compares false with any level, so without this skip a false line would edge
                // the failed area.
                if (std::isnan(phi[i]))
                    continue;
                const bool here = side(phi[i], level);
                // Each pair of neighbours is compared once, from its left or upper pixel. The
                // bounds tests come first: at the last column i + 1 is already the next row.
                const bool crosses = (x + 1 < width_ && !std::isnan(phi[i + 1]) && side(phi[i + 1], level) != here)
                                     || (y + 1 < height_ && !std::isnan(phi[i + std::size_t(width_)])
                                         && side(phi[i + std::size_t(width_)], level) != here);
                if (crosses)
                    line[x] = colour;
            }
        }
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (const auto &[p, q] : levels.crossings) {
        // Rounds to a whole pixel: p = 1.5 at scale 40 and width 400 gives floor(260.5) = 260.
        const double x = std::floor(p * mapScale_ + width_ / 2.0 + 0.5);
        const double y = std::floor(q * mapScale_ + height_ / 2.0 + 0.5);
        // Written as a negation so that NaN is rejected along with far-off positions.
        if (!(std::fabs(x) < 1e6 && std::fabs(y) < 1e6))
            continue;
        painter.setPen(QPen(Qt::black, 1));
        painter.drawEllipse(QPointF(x, y), 4, 4);
        painter.setPen(QPen(Qt::white, 1));
        painter.drawEllipse(QPointF(x, y), 5, 5);
    }
    return image;
}

} // namespace recovery
