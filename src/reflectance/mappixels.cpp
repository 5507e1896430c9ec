// SPDX-License-Identifier: GPL-3.0-or-later
#include "reflectance/mappixels.h"

#include "reflectance/pixelcolouring.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <bit>
#include <climits>
#include <exception>
#include <type_traits>


namespace reflectance {

namespace {

MapLine lineAt(int i, float size, float mapScale)
{
    MapLine line;
    line.centred = float(double(i) - double(size) / 2.0);
    // A zero scale is left to PositionAt: no division by zero here.
    line.gradient = mapScale != 0.0f ? float(double(line.centred) / double(mapScale)) : 0.0f;
    line.usable = std::isfinite(line.centred) && mapScale != 0.0f && std::isfinite(line.gradient);
    line.axis = onAxis(line.centred, line.centred);
    return line;
}


bool needsEmission(Model model) { return model != ModelMatte; }

// What a render keeps for all its positions.
struct Walk {
    const MapInputs &in;
    const MapGeometry &geometry;
    Lighting light;
    double sourceLength; // of the source vector, z = 1
    PixelColouring colours;

    Walk(const MapInputs &inputs, const MapGeometry &built)
        : in(inputs), geometry(built), light(inputs.lighting()), sourceLength(NormOf(light.sourceP, light.sourceQ, 1.0)),
          colours(inputs.bands())
    {
    }
    int columns() const { return int(geometry.columns.size()); }
    int rows() const { return int(geometry.rows.size()); }
};

inline constexpr int BatchSize = 16;

// Draws rows yBegin .. yEnd - 1 of column x, a few at a time: cos i for all of
// them first, so that the divisions overlap, then one after the other the
// brightness, the colour and the store. At a failure it raises with every
// earlier position stored and failedRow on the failing one. Without Paint
// only the arithmetic is done, summed into checksum: for measuring.
template <Model M, bool Paint = true>
void drawColumn(const Walk &w, const PixelTarget &target, int x, int yBegin, int yEnd, int &failedRow,
                double *checksum = nullptr)
{
    const MapLine &column = w.geometry.columns[std::size_t(x)];
    const MapLine *const rows = w.geometry.rows.data();
    const std::size_t first = std::size_t(x) * std::size_t(w.rows());
    const double *const normalLength = w.geometry.normalLength.data() + first;
    const double *const cosE = needsEmission(M) ? w.geometry.cosEmission.data() + first : nullptr;
    // The last column and row lie off the surface: walked, not stored.
    uint32_t *const top = x < target.width ? target.bits + x : nullptr;
    const int storedRows = top ? target.height : 0;
    const std::ptrdiff_t stride = target.stride;

    double c[BatchSize];
    for (int y0 = yBegin; y0 < yEnd; y0 += BatchSize) {
        const int count = std::min(BatchSize, yEnd - y0);
        const int stored = std::clamp(storedRows - y0, 0, count);
        uint32_t *const pixels = top ? top + std::ptrdiff_t(y0) * stride : nullptr;
        // One position after the other by the one-point rule, to fail where
        // the walk in order fails; what is stored already is stored again.
        const auto exactly = [&] {
            for (int j = 0; j < count; ++j) {
                failedRow = y0 + j;
                const uint32_t pixel = MapPixelAt(w.in, x, y0 + j).argb();
                if (j < stored)
                    pixels[j * stride] = pixel;
            }
        };
        bool usable = column.usable;
        for (int j = 0; j < count; ++j)
            usable &= rows[y0 + j].usable;
        if (!usable) [[unlikely]] {
            exactly();
            continue;
        }
        try {
            // The map's normal and source both have z = 1.
            for (int j = 0; j < count; ++j)
                c[j] = CosIncidenceWithNorms(column.gradient, rows[y0 + j].gradient, w.light.sourceP, w.light.sourceQ,
                                             1.0, 1.0, normalLength[y0 + j], w.sourceLength);
            for (int j = 0; j < count; ++j) {
                const MapLine &row = rows[y0 + j];
                const double brightness = LitBrightnessOf<M>(w.light, c[j], cosE ? cosE[y0 + j] : 1.0);
                if constexpr (Paint) {
                    const uint32_t pixel =
                        w.colours.pixel(column.centred, row.centred, c[j], brightness, column.axis | row.axis);
                    if (j < stored)
                        pixels[j * stride] = pixel;
                } else {
                    *checksum += c[j] + brightness;
                }
            }
        } catch (const rt::RuntimeError &) {
            exactly();
        }
    }
}

} // namespace

// The positions spread over threads in bands of whole rows, a few per
// thread, each walked column by column: a thread writes whole rows, which no
// other thread touches. Each band's former pixels are kept before it is
// drawn: where a position fails, every later position in column order gets
// them back, so that the map shows what the walk in column order leaves, and
// the failure of the first failing position is raised.
void DrawInBands(int columns, int rows, const PixelTarget &target, int threads, std::vector<uint32_t> &former,
                 const ColumnDrawer &drawColumn)
{
    int failedRow = 0;
    if (threads <= 1) {
        for (int x = 0; x < columns; ++x)
            drawColumn(x, 0, rows, failedRow);
        return;
    }

    const int bands = std::clamp(threads * 4, 1, std::max(rows, 1));
    const int bandRows = (rows + bands - 1) / bands;
    struct Band {
        int y0, y1;
    };
    const auto bandAt = [&](int b) { return Band{b * bandRows, std::min(rows, (b + 1) * bandRows)}; };
    const auto order = [&](int x, int y) { return int64_t(x) * rows + y; };

    const int keptColumns = std::clamp(target.width, 0, columns);
    const int keptRows = std::clamp(target.height, 0, rows);
    former.resize(std::size_t(keptColumns) * std::size_t(keptRows));
    const auto copyBand = [&](const Band &band, bool back, int64_t after) {
        for (int y = band.y0; y < std::min(band.y1, keptRows); ++y) {
            uint32_t *const line = target.bits + std::ptrdiff_t(y) * target.stride;
            uint32_t *const kept = former.data() + std::size_t(y) * keptColumns;
            for (int x = 0; x < keptColumns; ++x) {
                if (!back)
                    kept[x] = line[x];
                else if (order(x, y) > after)
                    line[x] = kept[x];
            }
        }
    };

    std::vector<char> drawn(std::size_t(bands), 0);
    std::vector<std::exception_ptr> failures(static_cast<std::size_t>(bands));
    std::vector<int64_t> failedAt(std::size_t(bands), INT64_MAX);
    std::atomic<int64_t> firstFailure{INT64_MAX};

#pragma omp parallel for schedule(dynamic, 1) num_threads(threads)
    for (int b = 0; b < bands; ++b) {
        const Band band = bandAt(b);
        copyBand(band, false, 0);
        drawn[std::size_t(b)] = 1;
        // Nothing after a failure will be shown.
        for (int x = 0; x < columns && order(x, band.y0) < firstFailure.load(std::memory_order_relaxed); ++x) {
            int row = band.y0;
            try {
                drawColumn(x, band.y0, band.y1, row);
            } catch (...) {
                const int64_t at = order(x, row);
                failures[std::size_t(b)] = std::current_exception();
                failedAt[std::size_t(b)] = at;
                for (int64_t seen = firstFailure.load(); at < seen && !firstFailure.compare_exchange_weak(seen, at);) {
                }
                break;
            }
        }
    }

    const int64_t failed = firstFailure.load();
    if (failed == INT64_MAX)
        return;
    for (int b = 0; b < bands; ++b) {
        if (drawn[std::size_t(b)])
            copyBand(bandAt(b), true, failed);
    }
    const auto first = std::find(failedAt.begin(), failedAt.end(), failed);
    std::rethrow_exception(failures[std::size_t(first - failedAt.begin())]);
}

int ThreadsFor(int asked) { return asked > 0 ? asked : QThread::idealThreadCount(); }

void MapGeometry::prepare(const MapInputs &in, int threads)
{
    const bool emission = needsEmission(in.model);
    if (!fits(in, emission))
        build(in, emission, threads);
}

bool MapGeometry::fits(const MapInputs &in, bool emission) const
{
    return built && std::bit_cast<uint32_t>(width) == std::bit_cast<uint32_t>(in.width)
           && std::bit_cast<uint32_t>(height) == std::bit_cast<uint32_t>(in.height)
           && std::bit_cast<uint32_t>(mapScale) == std::bit_cast<uint32_t>(in.mapScale) && (withEmission || !emission);
}

void MapGeometry::build(const MapInputs &in, bool emission, int threads)
{
    width = in.width;
    height = in.height;
    mapScale = in.mapScale;
    withEmission = emission;
    columns.clear();
    rows.clear();
    for (int x = 0; float(x) <= in.width; ++x)
        columns.push_back(lineAt(x, in.width, in.mapScale));
    for (int y = 0; float(y) <= in.height; ++y)
        rows.push_back(lineAt(y, in.height, in.mapScale));
    const int columnCount = int(columns.size()), rowCount = int(rows.size());
    normalLength.assign(std::size_t(columnCount) * std::size_t(rowCount), 0.0);
    cosEmission.assign(emission ? normalLength.size() : 0, 0.0);

    // Positions whose line is not usable are drawn by the one-point rule and
    // need nothing here.
#pragma omp parallel for schedule(static) num_threads(std::max(threads, 1))
    for (int x = 0; x < columnCount; ++x) {
        const MapLine &column = columns[std::size_t(x)];
        for (int y = 0; y < rowCount; ++y) {
            const MapLine &row = rows[std::size_t(y)];
            if (!column.usable || !row.usable)
                continue;
            const std::size_t at = std::size_t(x) * rowCount + y;
            normalLength[at] = NormOf(column.gradient, row.gradient, 1.0);
            if (emission)
                cosEmission[at] = std::cos(EmissionAngleOf(column.centred, row.centred, in.mapScale));
        }
    }
    built = true;
}

void MapRenderer::render(const MapInputs &inputs, const PixelTarget &target)
{
    const int threads = ThreadsFor(inputs.threads);
    geometry_.prepare(inputs, threads);
    const Walk walk(inputs, geometry_);
    ForModel(inputs.model, [&](auto model) {
        DrawInBands(walk.columns(), walk.rows(), target, threads, former_, [&](int x, int y0, int y1, int &failedRow) {
            drawColumn<model()>(walk, target, x, y0, y1, failedRow);
        });
    });
}

double MapRenderer::arithmetic(const MapInputs &inputs)
{
    geometry_.prepare(inputs, ThreadsFor(inputs.threads));
    const Walk walk(inputs, geometry_);
    double sum = 0.0;
    int failedRow = 0;
    ForModel(inputs.model, [&](auto model) {
        for (int x = 0; x < walk.columns(); ++x)
            drawColumn<model(), false>(walk, PixelTarget{}, x, 0, walk.rows(), failedRow, &sum);
    });
    return sum;
}

void RenderMapPixels(const MapInputs &inputs, const PixelTarget &target) { MapRenderer().render(inputs, target); }

double EvaluateMapFloor(const MapInputs &inputs)
{
    const Lighting light = inputs.lighting();
    double sum = 0.0;
    for (int x = 0; float(x) <= inputs.width; ++x) {
        for (int y = 0; float(y) <= inputs.height; ++y) {
            const MapPosition at = PositionAt(x, y, inputs.width, inputs.height, inputs.mapScale);
            const Shading shading = ShadeAt(light, at, inputs.mapScale, Evaluation::MapPixel);
            sum += shading.cosIncidence + shading.brightness;
        }
    }
    return sum;
}

} // namespace reflectance
