// SPDX-License-Identifier: GPL-3.0-or-later
#include "reflectance/grid.h"

#include "reflectance/gridwalk.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

namespace reflectance {

void OrientationGrid::reset(int columns, int rows, bool emission)
{
    columns_ = std::max(columns, 0);
    rows_ = std::max(rows, 0);
    const std::size_t n = std::size_t(columns_) * std::size_t(rows_);
    // An unplaced position costs the walk a harmless cos i.
    p.assign(n, 0.0f);
    q.assign(n, 0.0f);
    normalLength.assign(n, 1.0);
    cosEmission.assign(emission ? n : 0, 1.0);
    flags.assign(n, OffSurface);
    anyByRule = false;
}

bool LightingMayFail(const Lighting &light)
{
    const auto within = [](double v, double low, double high) { return v >= low && v <= high; };
    if (!within(light.sourceP, -0x1p256, 0x1p256) || !within(light.sourceQ, -0x1p256, 0x1p256))
        return true;
    const auto paintMayFail = EntryOf(light.model).paintMayFail;
    return paintMayFail && paintMayFail(light.specularFraction, light.peakSharpness);
}

Walk::Walk(const OrientationGrid &g, const GridLook &l, const PixelTarget &t)
    : grid(g), look(l), target(t), sourceLength(NormOf(l.light.sourceP, l.light.sourceQ, 1.0)), colours(l.bands)
{
    for (int v = 0; v <= 255; ++v) {
        if (colours.plainGrey(v) == 0)
            nearBands[std::size_t(v / 32)] |= uint32_t(1) << (v % 32);
        bandsNear[std::size_t(v)] = colours.bandsNear(v);
    }
    const float n = l.light.peakSharpness;
    if (n >= 0.0f && n <= 1000.0f && n == std::floor(n))
        wholeSharpness = int(n);
    // A lit lane's cos i and diffuse share lie within 0 .. 1.01, the base of
    // its power within -1 .. 2.02, and where GlossyPlainLanes decides it,
    // |base| >= 2^-10 and the brightness, so the specular share, is at most
    // 2. The scalar bounds then lie within twice their slack of the
    // brightness the lanes give, which is within 2^-42 of the specular share
    // (the lanes' power against std::pow) and a few roundings of the scalar
    // one; every term below is that slack's own at its largest.
    const double share = l.light.specularFraction;
    if (l.light.model == ModelGlossy && share >= 0.0 && share <= 1.0 && std::fabs(l.light.cosPhase) <= 1.0) {
        const double power = wholeSharpness >= 0 ? wholeSharpness : 0; // below the reach, no power is taken
        const double baseSlack = 2.0 * CosIncidenceSlack + RoundingSlack * (2.02 + std::fabs(l.light.cosPhase));
        const double r = baseSlack / 0x1p-10, specular = 2.0;
        const double diffuseSlack = CosIncidenceSlack + RoundingSlack * 1.01;
        const double slack = specular * (2.0 * power * r + 2.0 * RoundingSlack) + diffuseSlack + RoundingSlack * 2.0;
        const double radius = 1.01 * (2.0 * slack + specular * 0x1p-42) + 0x1p-50;
        glossyPlainMargin = 0.5 - 0x1p-15 - 255.0 * 1.01 * radius - 0x1p-40;
    }
}

void DrawGrid(const OrientationGrid &grid, const GridLook &look, const PixelTarget &target,
              std::vector<uint32_t> &former)
{
    if (NeedsEmission(look.light.model) && grid.cosEmission.size() != grid.size())
        throw std::logic_error("DrawGrid: the grid has no cos e for this model");
    const int threads = ThreadsFor(look.threads, grid.size());
    const Walk walk(grid, look, target);
    const bool mayFail = grid.anyByRule || LightingMayFail(look.light);
    const auto inOrder = [&] { DrawInColumnOrder(grid.columnCount(), grid.rowCount(), target, look.onePoint); };
    DrawInBands(
        grid.rowCount(), target, threads, former, mayFail, [&](int y0, int y1) { DrawRowsInLanes(walk, y0, y1); },
        inOrder);
}

namespace {

// How long a thread that has run out of work looks for more before it
// sleeps: long enough to catch the next drawing of a frame, or the last
// band of its own, short enough that a thread with nothing to do frees its
// core within microseconds.
constexpr auto SpinFor = std::chrono::microseconds(50);

inline void pauseBriefly()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Spins for SpinFor until ready() holds; whether it does.
template <typename Ready>
bool spinUntil(Ready &&ready)
{
    const auto until = std::chrono::steady_clock::now() + SpinFor;
    for (int tries = 0;; ++tries) {
        if (ready())
            return true;
        pauseBriefly();
        if (tries % 64 == 63 && std::chrono::steady_clock::now() >= until)
            return false;
    }
}

// One call's tasks, shared with the helpers: a helper may come only after
// the call has returned, and then finds nothing left to take.
struct Spread {
    const std::function<void(int)> *task; // read only for a task taken
    int count;
    std::atomic<int> next{0};
    std::atomic<int> done{0};
    std::mutex lock;
    std::condition_variable allDone;
    std::exception_ptr error; // under lock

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
        if (done.fetch_add(ran, std::memory_order_release) + ran == count)
            allDone.notify_one();
    }

    void awaitAll()
    {
        const auto finished = [&] { return done.load(std::memory_order_acquire) == count; };
        if (spinUntil(finished))
            return;
        std::unique_lock<std::mutex> held(lock);
        allDone.wait(held, finished);
    }
};

// Threads that take a spread's tasks beside its caller, started as they are
// first needed and kept to the end of the process. Out of work, a helper
// spins for SpinFor and then sleeps on a condition until work is offered.
class Helpers {
public:
    // Offers the spread to count helpers, starting as many as are missing.
    void offer(const std::shared_ptr<Spread> &spread, int count)
    {
        int wake = 0;
        {
            const std::lock_guard<std::mutex> held(lock_);
            for (int h = 0; h < count; ++h)
                queue_.push_back(spread);
            queued_.fetch_add(count, std::memory_order_release);
            for (; threads_ < count; ++threads_)
                std::thread([this] { run(); }).detach();
            wake = std::min(count, sleeping_);
        }
        for (int h = 0; h < wake; ++h)
            offered_.notify_one();
    }

private:
    [[noreturn]] void run()
    {
        for (;;) {
            spinUntil([&] { return queued_.load(std::memory_order_acquire) > 0; });
            std::shared_ptr<Spread> spread;
            {
                std::unique_lock<std::mutex> held(lock_);
                if (queue_.empty()) {
                    ++sleeping_;
                    offered_.wait(held, [&] { return !queue_.empty(); });
                    --sleeping_;
                }
                spread = std::move(queue_.front());
                queue_.pop_front();
                queued_.fetch_sub(1, std::memory_order_relaxed);
            }
            spread->work();
        }
    }

    std::mutex lock_;
    std::condition_variable offered_;
    std::deque<std::shared_ptr<Spread>> queue_; // one entry per helper asked for, under lock_
    std::atomic<int> queued_{0};                // its length, for the spin to watch
    int threads_ = 0, sleeping_ = 0;            // under lock_
};

// Never destroyed: its threads may still wait on it while the process ends.
Helpers &helpers()
{
    static Helpers *const pool = new Helpers;
    return *pool;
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
    if (helperCount > 0)
        helpers().offer(spread, helperCount);
    spread->work();
    spread->awaitAll();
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

} // namespace reflectance
