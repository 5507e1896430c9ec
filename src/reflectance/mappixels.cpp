#include "reflectance/mappixels.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <exception>
#include <type_traits>

namespace reflectance {

namespace {

// One column or one row of the map: its offset, its gradient and whether it
// is an axis, the values PositionAt gives. usable is false where PositionAt
// would raise; the walk then asks PositionAt itself, which does.
struct Line {
    float centred = 0, gradient = 0;
    bool usable = false, axis = false;
};

Line lineAt(int i, float size, float mapScale)
{
    Line line;
    line.centred = float(double(i) - double(size) / 2.0);
    // A zero scale is left to PositionAt: no division by zero here.
    line.gradient = mapScale != 0.0f ? float(double(line.centred) / double(mapScale)) : 0.0f;
    line.usable = std::isfinite(line.centred) && mapScale != 0.0f && std::isfinite(line.gradient);
    line.axis = onAxis(line.centred, line.centred);
    return line;
}

// The map's colour rules as pixels, with a short way for the common pixel:
// lit, off the axes, and of a grey level that no brightness in a band rounds
// to. Every other pixel is coloured by MapColourOf.
class Colouring {
public:
    explicit Colouring(const Bands &bands) : bands_(bands)
    {
        for (int v = 0; v <= 255; ++v) {
            // A brightness whose level rounds to v lies within half a level of
            // it, give or take the float rounding of the level, far less than
            // the margin taken here.
            const double low = (v - 0.5 - 1e-4) / 255.0, high = (v + 0.5 + 1e-4) / 255.0;
            bool nearBand = false;
            for (int k = 0; k < BandCount; ++k)
                nearBand |= !(bands.high[k] < low || bands.low[k] > high);
            plainGrey_[v] = nearBand ? 0 : Colour::rgb(v, v, v).argb();
        }
    }

    uint32_t pixel(const MapPosition &at, double cosIncidence, double brightness, bool axis) const
    {
        if (cosIncidence > 0.0 && !axis) {
            const float level = float(brightness * 255.0);
            if (level >= 0.0f && level < 255.5f) [[likely]] {
                if (const uint32_t grey = plainGrey_[int(rt::roundHalfEven(level))])
                    return grey;
            }
        }
        Shading shading;
        shading.cosIncidence = cosIncidence;
        shading.brightness = brightness;
        return MapColourOf(shading, at, bands_).argb();
    }

private:
    Bands bands_;
    uint32_t plainGrey_[256]; // 0 where a band may be near
};

// What a render keeps for all its columns.
struct Walk {
    const MapInputs &in;
    Lighting light;
    Colouring colours;
    std::vector<Line> rows;
    int columns = 0;

    explicit Walk(const MapInputs &inputs) : in(inputs), light(inputs.lighting()), colours(inputs.bands())
    {
        for (int y = 0; float(y) <= in.height; ++y)
            rows.push_back(lineAt(y, in.height, in.mapScale));
        while (float(columns) <= in.width)
            ++columns;
    }
};

// A few positions of one column.
inline constexpr int BatchSize = 16;
struct Batch {
    MapPosition at[BatchSize];
    double cosIncidence[BatchSize];
    double brightness[BatchSize]; // 0 in self-shadow
};

// Shades rows y0 .. y0 + count - 1 of column x as ShadeAt does, each step for
// all of them before the next so that their divisions and roots overlap.
// Raises where any of them fails.
template <Model M>
void shade(const Walk &w, int x, const Line &column, int y0, int count, Batch &b)
{
    for (int j = 0; j < count; ++j) {
        const Line &row = w.rows[std::size_t(y0 + j)];
        b.at[j] = column.usable && row.usable
                      ? MapPosition{column.centred, row.centred, column.gradient, row.gradient}
                      : PositionAt(x, y0 + j, w.in.width, w.in.height, w.in.mapScale);
    }
    double e[BatchSize] = {}, i[BatchSize];
    if constexpr (M != ModelMatte) {
        for (int j = 0; j < count; ++j)
            e[j] = EmissionAngleOf(b.at[j].centredX, b.at[j].centredY, w.in.mapScale);
    }
    // The map's normal and source both have z = 1.
    for (int j = 0; j < count; ++j)
        b.cosIncidence[j] = CosIncidenceOf(b.at[j].pointP, b.at[j].pointQ, w.light.sourceP, w.light.sourceQ, 1.0, 1.0);
    for (int j = 0; j < count; ++j)
        i[j] = IncidenceAngleOf(b.cosIncidence[j]);
    for (int j = 0; j < count; ++j) {
        const double c = b.cosIncidence[j];
        b.brightness[j] = c > 0.0 ? BrightnessOf<M>(w.light, c, i[j], e[j], Evaluation::MapPixel) : 0.0;
    }
}

// Draws column x from the top. Raises at the first position that fails, with
// every position above it stored.
template <Model M>
void drawColumn(const Walk &w, const PixelTarget &target, int x)
{
    const Line column = lineAt(x, w.in.width, w.in.mapScale);
    const int rows = int(w.rows.size());
    // The last column and row lie off the surface: walked, not stored.
    uint32_t *const top = x < target.width ? target.bits + x : nullptr;
    const int storedRows = top ? target.height : 0;
    Batch b;
    for (int y0 = 0; y0 < rows; y0 += BatchSize) {
        const int count = std::min(BatchSize, rows - y0);
        try {
            shade<M>(w, x, column, y0, count, b);
        } catch (const rt::RuntimeError &) {
            // Again one position after the other, to fail where the walk in
            // order fails.
            for (int y = y0; y < y0 + count; ++y) {
                const uint32_t pixel = MapPixelAt(w.in, x, y).argb();
                if (y < storedRows)
                    top[std::ptrdiff_t(y) * target.stride] = pixel;
            }
            continue;
        }
        for (int j = 0; j < count; ++j) {
            const int y = y0 + j;
            const bool axis = column.axis || w.rows[std::size_t(y)].axis;
            const uint32_t pixel = w.colours.pixel(b.at[j], b.cosIncidence[j], b.brightness[j], axis);
            if (y < storedRows)
                top[std::ptrdiff_t(y) * target.stride] = pixel;
        }
    }
}

// The columns spread over threads a few at a time. Each column's former
// pixels are kept before it is drawn: where a column fails, the columns right
// of it get them back, so that the map shows what the walk in column order
// leaves, and the failure of the leftmost failing column is raised.
template <Model M>
void drawColumns(const Walk &w, const PixelTarget &target, int threads, std::vector<uint32_t> &former)
{
    const int columns = w.columns;
    if (threads <= 1) {
        for (int x = 0; x < columns; ++x)
            drawColumn<M>(w, target, x);
        return;
    }
    const int keptColumns = std::max(std::min(columns, target.width), 0);
    const int keptRows = std::max(target.height, 0);
    former.resize(std::size_t(keptColumns) * std::size_t(keptRows));
    const auto keep = [&](int x) {
        for (int y = 0; y < keptRows; ++y)
            former[std::size_t(x) * keptRows + y] = target.bits[std::ptrdiff_t(y) * target.stride + x];
    };
    const auto restore = [&](int x) {
        for (int y = 0; y < keptRows; ++y)
            target.bits[std::ptrdiff_t(y) * target.stride + x] = former[std::size_t(x) * keptRows + y];
    };

    // Whole cache lines of every row to each thread, a few chunks per thread.
    const int chunkColumns = std::max(16, columns / (threads * 8) / 16 * 16);
    const int chunks = (columns + chunkColumns - 1) / chunkColumns;
    std::vector<char> drawn(std::size_t(columns), 0);
    std::vector<std::exception_ptr> failures(static_cast<std::size_t>(columns));
    std::atomic<int> firstFailure{columns};

#pragma omp parallel for schedule(dynamic, 1) num_threads(threads)
    for (int chunk = 0; chunk < chunks; ++chunk) {
        const int end = std::min(columns, (chunk + 1) * chunkColumns);
        // Columns right of a failure will not be shown.
        for (int x = chunk * chunkColumns; x < end && x < firstFailure.load(std::memory_order_relaxed); ++x) {
            if (x < keptColumns)
                keep(x);
            drawn[std::size_t(x)] = 1;
            try {
                drawColumn<M>(w, target, x);
            } catch (...) {
                failures[std::size_t(x)] = std::current_exception();
                for (int seen = firstFailure.load(); x < seen && !firstFailure.compare_exchange_weak(seen, x);) {
                }
                break;
            }
        }
    }

    const int failed = firstFailure.load();
    if (failed == columns)
        return;
    for (int x = failed + 1; x < keptColumns; ++x) {
        if (drawn[std::size_t(x)])
            restore(x);
    }
    std::rethrow_exception(failures[std::size_t(failed)]);
}

template <typename F>
decltype(auto) forModel(Model model, F &&f)
{
    switch (model) {
    case ModelGlossy:
        return f(std::integral_constant<Model, ModelGlossy>{});
    case ModelRocky:
        return f(std::integral_constant<Model, ModelRocky>{});
    default:
        return f(std::integral_constant<Model, ModelMatte>{});
    }
}

} // namespace

void MapRenderer::render(const MapInputs &inputs, const PixelTarget &target)
{
    const Walk walk(inputs);
    const int threads = inputs.threads > 0 ? inputs.threads : QThread::idealThreadCount();
    forModel(inputs.model, [&](auto model) { drawColumns<model()>(walk, target, threads, former_); });
}

void RenderMapPixels(const MapInputs &inputs, const PixelTarget &target) { MapRenderer().render(inputs, target); }

double EvaluateMapFloor(const MapInputs &inputs)
{
    const Walk walk(inputs);
    return forModel(inputs.model, [&](auto model) {
        constexpr Model M = model();
        const int rows = int(walk.rows.size());
        Batch b;
        double sum = 0.0;
        for (int x = 0; x < walk.columns; ++x) {
            const Line column = lineAt(x, inputs.width, inputs.mapScale);
            for (int y0 = 0; y0 < rows; y0 += BatchSize) {
                const int count = std::min(BatchSize, rows - y0);
                shade<M>(walk, x, column, y0, count, b);
                for (int j = 0; j < count; ++j)
                    sum += b.cosIncidence[j] + b.brightness[j];
            }
        }
        return sum;
    });
}

} // namespace reflectance
