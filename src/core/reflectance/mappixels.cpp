// SPDX-License-Identifier: GPL-3.0-or-later
#include "reflectance/mappixels.h"

#include "reflectance/pixelcolouring.h"

#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <bit>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>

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

// Draws rows yBegin .. yEnd - 1, each in two passes: cos i for the whole row,
// a loop of independent divisions, then the pixels. The last column and row
// lie off the surface: walked, for they may fail, but not stored.
template <Model M>
void drawRows(const Walk &w, const PixelTarget &target, int yBegin, int yEnd)
{
    const MapGeometry &g = w.geometry;
    const int columns = w.columns();
    const int storedColumns = std::clamp(target.width, 0, columns);
    std::vector<double> c(static_cast<std::size_t>(columns));
    std::vector<uint32_t> offTarget(static_cast<std::size_t>(columns));
    for (int y = yBegin; y < yEnd; ++y) {
        const MapLine &row = g.rows[std::size_t(y)];
        uint32_t *const line = y < target.height ? target.bits + std::ptrdiff_t(y) * target.stride : offTarget.data();
        if (!row.usable || !g.columnsUsable) [[unlikely]] {
            for (int x = 0; x < columns; ++x) {
                const uint32_t pixel = MapPixelAt(w.in, x, y).argb();
                if (x < storedColumns)
                    line[x] = pixel;
            }
            continue;
        }
        const double *const normalLength = g.normalLength.data() + g.at(0, y);
        const double *const cosE = EntryOf(M).needsEmission ? g.cosEmission.data() + g.at(0, y) : nullptr;
        const MapLine *const lines = g.columns.data();
        // The map's normal and source both have z = 1.
        for (int x = 0; x < columns; ++x)
            c[std::size_t(x)] = CosIncidenceWithNorms(lines[x].gradient, row.gradient, w.light.sourceP,
                                                      w.light.sourceQ, 1.0, 1.0, normalLength[x], w.sourceLength);
        for (int x = 0; x < columns; ++x) {
            const uint32_t pixel = w.colours.shaded<M>(w.light, lines[x].centred, row.centred, c[std::size_t(x)],
                                                       cosE ? cosE[x] : 1.0, lines[x].axis | row.axis);
            if (x < storedColumns)
                line[x] = pixel;
        }
    }
}

} // namespace

namespace {

// One call's tasks, shared with the helpers: a helper may wake only after the
// call has returned, and then finds nothing left to take.
struct Spread {
    const std::function<void(int)> *task; // read only for a task taken
    int count;
    std::atomic<int> next{0};
    std::mutex lock;
    std::condition_variable allDone;
    int done = 0; // under lock
    std::exception_ptr error;

    void work()
    {
        int ran = 0;
        std::exception_ptr failure;
        for (int i; (i = next.fetch_add(1, std::memory_order_relaxed)) < count; ++ran) {
            try {
                (*task)(i);
            } catch (...) {
                if (!failure)
                    failure = std::current_exception();
            }
        }
        if (ran == 0)
            return;
        const std::lock_guard<std::mutex> held(lock);
        if (failure && !error)
            error = failure;
        done += ran;
        if (done == count)
            allDone.notify_one();
    }
};

// Qt's pool parks its idle threads on a condition: they cost nothing between
// drawings. The caller draws too and waits only for the tasks under way, not
// for helpers that the system has not run yet.
QThreadPool &helpers()
{
    static QThreadPool pool;
    return pool;
}

} // namespace

void RunSpread(int count, int threads, const std::function<void(int)> &task)
{
    if (count <= 0)
        return;
    const int helperCount = std::min(threads, count) - 1;
    const auto spread = std::make_shared<Spread>();
    spread->task = &task;
    spread->count = count;
    for (int h = 0; h < helperCount; ++h)
        helpers().start([spread] { spread->work(); });
    spread->work();
    std::unique_lock<std::mutex> held(spread->lock);
    spread->allDone.wait(held, [&] { return spread->done == count; });
    if (spread->error)
        std::rethrow_exception(spread->error);
}

// Three bands per thread: fewer leave a thread idle at the end, more cost
// each its cold start, the rows it reads and writes still in the caches of
// the core that drew them last. Each band's former pixels are kept before it
// is drawn, so that a failure anywhere can give the picture back whole to the
// walk in column order.
void DrawInBands(int rows, const PixelTarget &target, int threads, std::vector<uint32_t> &former, bool mayFail,
                 const RowDrawer &drawRows, const OrderedDrawer &drawInOrder)
{
    const int bands = std::clamp(threads > 1 ? threads * 3 : 1, 1, std::max(rows, 1));
    const int bandRows = (rows + bands - 1) / bands;
    const int keptRows = std::clamp(target.height, 0, rows);
    const std::size_t keptColumns = std::size_t(std::max(target.width, 0));
    former.resize(mayFail ? std::size_t(keptRows) * keptColumns : 0);
    const auto copyRows = [&](int y0, int y1, bool back) {
        for (int y = y0; y < std::min(y1, keptRows); ++y) {
            uint32_t *const line = target.bits + std::ptrdiff_t(y) * target.stride;
            uint32_t *const kept = former.data() + std::size_t(y) * keptColumns;
            if (back)
                std::copy_n(kept, keptColumns, line);
            else
                std::copy_n(line, keptColumns, kept);
        }
    };

    std::vector<char> kept(std::size_t(bands), 0);
    std::atomic<bool> failed{false};
    RunSpread(bands, threads, [&](int b) {
        // Past a failure nothing drawn will be shown.
        if (failed.load(std::memory_order_relaxed))
            return;
        const int y0 = b * bandRows, y1 = std::min(rows, y0 + bandRows);
        if (mayFail) {
            copyRows(y0, y1, false);
            kept[std::size_t(b)] = 1;
        }
        try {
            drawRows(y0, y1);
        } catch (...) {
            failed = true;
        }
    });
    if (!failed)
        return;
    for (int b = 0; b < bands; ++b) {
        if (kept[std::size_t(b)])
            copyRows(b * bandRows, std::min(rows, (b + 1) * bandRows), true);
    }
    drawInOrder();
}

bool LightingMayFail(const Lighting &light)
{
    const auto within = [](double v, double low, double high) { return v >= low && v <= high; };
    if (!within(light.sourceP, -0x1p256, 0x1p256) || !within(light.sourceQ, -0x1p256, 0x1p256))
        return true;
    const auto paintMayFail = EntryOf(light.model).paintMayFail;
    return paintMayFail && paintMayFail(light.specularFraction, light.peakSharpness);
}

bool LightingMayFail(const MapInputs &in) { return LightingMayFail(in.lighting()); }

std::optional<int> ThreadsAskedByEnvironment()
{
    // OMP_NUM_THREADS may list a count per level of nesting: the first is ours.
    const QByteArray value = qgetenv("OMP_NUM_THREADS").split(',').value(0).trimmed();
    bool ok = false;
    const int count = value.toInt(&ok);
    return ok && count > 0 ? std::optional(count) : std::nullopt;
}

// Below this many positions a thread more costs more than it saves: waking
// it, and the rows it reads and writes still in another core's caches.
constexpr std::size_t PositionsPerThread = 8192;

int ThreadsFor(int asked, std::size_t positions)
{
    if (asked > 0)
        return asked;
    static const int limit = [] {
        const int cores = std::max(QThread::idealThreadCount(), 1);
        const std::optional<int> cap = ThreadsAskedByEnvironment();
        return cap ? std::min(*cap, cores) : cores;
    }();
    const std::size_t paying = std::max<std::size_t>(positions / PositionsPerThread, 1);
    return int(std::min<std::size_t>(paying, std::size_t(limit)));
}

void MapGeometry::prepare(const MapInputs &in, int threads)
{
    const bool emission = NeedsEmission(in.model);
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
    threads = ThreadsFor(threads, normalLength.size());
    cosEmission.assign(emission ? normalLength.size() : 0, 0.0);

    const auto usable = [](const MapLine &l) { return l.usable; };
    columnsUsable = std::all_of(columns.begin(), columns.end(), usable);
    rowsUsable = std::all_of(rows.begin(), rows.end(), usable);
    // Positions whose line is not usable are drawn by the one-point rule and
    // need nothing here.
    RunSpread(rowCount, threads, [&](int y) {
        const MapLine &row = rows[std::size_t(y)];
        for (int x = 0; x < columnCount; ++x) {
            const MapLine &column = columns[std::size_t(x)];
            if (!column.usable || !row.usable)
                continue;
            normalLength[at(x, y)] = NormOf(column.gradient, row.gradient, 1.0);
            if (emission)
                cosEmission[at(x, y)] = std::cos(EmissionAngleOf(column.centred, row.centred, in.mapScale));
        }
    });
    built = true;
}

void MapRenderer::render(const MapInputs &inputs, const PixelTarget &target)
{
    geometry_.prepare(inputs, inputs.threads);
    const int threads = ThreadsFor(inputs.threads, geometry_.normalLength.size());
    const Walk walk(inputs, geometry_);
    const auto inOrder = [&] {
        DrawInColumnOrder(walk.columns(), walk.rows(), target,
                          [&](int x, int y) { return MapPixelAt(inputs, x, y).argb(); });
    };
    const bool mayFail = !geometry_.columnsUsable || !geometry_.rowsUsable || LightingMayFail(inputs);
    ForModel(inputs.model, [&](auto model) {
        DrawInBands(
            walk.rows(), target, threads, former_, mayFail,
            [&](int y0, int y1) { drawRows<model()>(walk, target, y0, y1); }, inOrder);
    });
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
