// SPDX-License-Identifier: GPL-3.0-or-later
#include "heights/fftwplans.h"

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif

#include <algorithm>
#include <atomic>
#include <compare>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

namespace recovery::transforms {

namespace {

// FFTW's threads are set up before any other call to FFTW.
void startFftwThreads()
{
    // The initialiser of a local static runs once even when threads arrive together, and the
    // others wait for it. If it throws, the next call tries again.
    static const bool started = [] {
        if (!fftw_init_threads())
            throw std::bad_alloc();
        return true;
    }();
    (void)started;
}

// Gives uninitialised memory with room for at least one element, so a count of 0 still yields a
// pointer of its own; a failed allocation throws std::bad_alloc.
template <typename T> Buffer<T> bufferOf(std::size_t count)
{
    startFftwThreads();
    const std::size_t bytes = sizeof(T) * std::max<std::size_t>(count, 1);
    auto *p = static_cast<T *>(fftw_malloc(bytes));
    if (!p)
        throw std::bad_alloc();
    // Given before anything is written, so that the first touch of the memory can already bring in
    // huge pages.
    AdviseHugePages(p, bytes);
    return Buffer<T>(p);
}

// The defaulted comparison goes through all four members and gives std::map its order, so a plan
// is shared only by requests equal in each of them.
struct Key {
    Transform kind;
    int columns, rows, threads;
    auto operator<=>(const Key &) const = default;
};

// Called under the planner's lock only.
fftw_plan make(const Key &key, unsigned flags)
{
    // A global setting of FFTW's that holds for the plans made after it, so it is set again for
    // each plan, under the same lock.
    fftw_plan_with_nthreads(key.threads);
    const std::size_t real = std::size_t(key.columns) * std::size_t(key.rows);
    // A half spectrum has columns / 2 + 1 complex values a row. At 512 x 512 that is 257 * 512 =
    // 131584 of them, or 263168 doubles, more than the field's 262144, so the buffers take the
    // larger of the two.
    const std::size_t complex = std::size_t(key.columns / 2 + 1) * std::size_t(key.rows);
    // Scratch for the planner, which overwrites it when measuring. It is freed on return, so the
    // plan must be run through the new-array calls with buffers given there.
    auto in = bufferOf<double>(std::max(real, 2 * complex)), out = bufferOf<double>(std::max(real, 2 * complex));
    auto *spectrumIn = reinterpret_cast<fftw_complex *>(in.get());
    auto *spectrumOut = reinterpret_cast<fftw_complex *>(out.get());
    switch (key.kind) {
    case Transform::CosineRows:
    case Transform::CosineRowsBack: {
        // Every row on its own: one dimension of cosines with a direct
        // solve down the columns is faster than two.
        const fftw_r2r_kind r2r = key.kind == Transform::CosineRows ? FFTW_REDFT10 : FFTW_REDFT01;
        const unsigned keep = key.kind == Transform::CosineRows ? FFTW_PRESERVE_INPUT : FFTW_DESTROY_INPUT;
        const int length[] = {key.columns};
        // One transform of length columns for each row, with values 1 apart and rows columns
        // apart, so the field must be stored without padding. FFTW doesn't scale: a row sent there
        // and back comes out 2 * columns times as large.
        return fftw_plan_many_r2r(1, length, key.rows, in.get(), nullptr, 1, key.columns, out.get(), nullptr, 1,
                                  key.columns, &r2r, flags | keep);
    }
    case Transform::RealForward:
        // FFTW takes the slowest-varying size first, hence rows before columns; the columns are
        // the halved dimension of the spectrum.
        return fftw_plan_dft_r2c_2d(key.rows, key.columns, in.get(), spectrumOut, flags | FFTW_PRESERVE_INPUT);
    case Transform::RealBackward:
        return fftw_plan_dft_c2r_2d(key.rows, key.columns, spectrumIn, out.get(), flags | FFTW_DESTROY_INPUT);
    }
    return nullptr;
}

// The plans and counters of one key. measured is atomic because planFor reads it without a lock;
// estimated can be a plain pointer, as call_once makes its write visible to each caller that
// returns from it.
struct Entry {
    std::once_flag estimating;
    fftw_plan estimated = nullptr;           // set once, under estimating
    std::atomic<fftw_plan> measured{nullptr}; // set once, under the planner's lock
    int uses = 0;                            // under the cache's lock
    bool queued = false;                     // under the cache's lock
};

// Never destroyed, as its planning thread may still be measuring while the
// process ends; the plans live as long as the program.
class Cache {
public:
    Cache() { startFftwThreads(); }

    fftw_plan planFor(const Key &key)
    {
        Entry &entry = entryOf(key);
        if (const fftw_plan measured = entry.measured.load(std::memory_order_acquire))
            return measured;
        // The flag covers one key only, so callers with different keys still need the planner's
        // lock, and a new size may wait here while another is measured. If planning throws, the
        // flag stays unset and the next call tries again.
        std::call_once(entry.estimating, [&] {
            const std::lock_guard planning(planner_);
            entry.estimated = make(key, FFTW_ESTIMATE);
            if (!entry.estimated)
                throw std::bad_alloc();
        });
        const bool pays = std::size_t(key.columns) * std::size_t(key.rows) >= MeasuredPixels;
        const std::lock_guard lock(lock_);
        // For a field below the limit the test stops before uses is counted. 512 x 512 just
        // reaches it, and the second request queues the measurement, once per entry.
        if (pays && ++entry.uses >= 2 && !entry.queued) {
            entry.queued = true;
            queue_.push_back({key, &entry});
            if (!planning_) {
                try {
                    // The new thread first waits for lock_, which is held here, so it finds the
                    // entry already queued. planning_ is set only after the start succeeds.
                    std::thread([this] { measureQueued(); }).detach();
                    planning_ = true;
                } catch (const std::system_error &) {
                    // No thread to plan on: the estimates serve on, asked for again.
                    queue_.clear();
                    // Without a running thread the queue held just this entry. uses stays at 2 or
                    // more, so the next request queues it again.
                    entry.queued = false;
                }
            }
            queued_.notify_one();
        }
        return entry.estimated;
    }

    void measure(const Key &key)
    {
        // entryOf has released lock_ before the planner's lock is taken, so a long measurement
        // doesn't block requests whose estimates exist.
        Entry &entry = entryOf(key);
        const std::lock_guard planning(planner_);
        measureUnderLock(key, entry);
    }

    // Asking for an unknown key adds an empty entry, but counts no use.
    bool measured(const Key &key) { return entryOf(key).measured.load(std::memory_order_acquire) != nullptr; }

private:
    Entry &entryOf(const Key &key)
    {
        const std::lock_guard lock(lock_);
        return entries_[key]; // a map's entries stay where they are
    }

    void measureUnderLock(const Key &key, Entry &entry)
    {
        // Looked at again under the lock, as another thread may have made the plan while this one
        // waited.
        if (entry.measured.load(std::memory_order_relaxed))
            return;
        const fftw_plan plan = make(key, FFTW_MEASURE);
        if (!plan)
            throw std::bad_alloc();
        // Pairs with the acquiring load in planFor, so a reader that sees the pointer also sees
        // the finished plan.
        entry.measured.store(plan, std::memory_order_release);
    }

    void measureQueued()
    {
        for (;;) {
            // Copied out under lock_ so that measuring runs without it. The pointer stays valid,
            // as the map's entries neither move nor get erased.
            Queued next;
            {
                std::unique_lock lock(lock_);
                queued_.wait(lock, [this] { return !queue_.empty(); });
                next = queue_.front();
                queue_.pop_front();
            }
            try {
                const std::lock_guard planning(planner_);
                measureUnderLock(next.key, *next.entry);
            } catch (const std::bad_alloc &) {
                // The estimate goes on serving.
            }
        }
    }

    struct Queued {
        Key key;
        Entry *entry;
    };

    std::mutex planner_; // FFTW's planner; taken before lock_ where both are
    std::mutex lock_;    // the entries' map, uses and the queue
    std::condition_variable queued_;
    std::map<Key, Entry> entries_;
    std::deque<Queued> queue_;
    bool planning_ = false;
};

Cache &cache()
{
    static Cache *const plans = new Cache;
    return *plans;
}

} // namespace

Buffer<double> RealBuffer(std::size_t count) { return bufferOf<double>(count); }

void AdviseHugePages(void *p, std::size_t bytes)
{
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t Huge = std::uintptr_t(2) << 20;
    const auto from = reinterpret_cast<std::uintptr_t>(p);
    // Rounds the start up and the end down to whole 2 MiB pages: 6 MiB from address 1 MiB give 2
    // to 6 MiB. A small buffer may hold no whole page, and the test then keeps end - begin from
    // wrapping.
    const std::uintptr_t begin = (from + Huge - 1) & ~(Huge - 1), end = (from + bytes) & ~(Huge - 1);
    if (end > begin)
        madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE); // advice: nothing to do where refused
#else
    (void)p;
    (void)bytes;
#endif
}

bool RunsOn(const void *p)
{
    startFftwThreads();
    // Alignment is a matter of the address alone, so one small buffer from the planner's own
    // allocator serves as the measure for the others.
    static const int own = [] {
        const Buffer<double> probe = bufferOf<double>(1);
        return fftw_alignment_of(probe.get());
    }();
    return fftw_alignment_of(static_cast<double *>(const_cast<void *>(p))) == own;
}

fftw_plan PlanFor(Transform kind, int columns, int rows, int threads)
{
    return cache().planFor({kind, columns, rows, threads});
}

void MeasurePlan(Transform kind, int columns, int rows, int threads)
{
    cache().measure({kind, columns, rows, threads});
}

bool Measured(Transform kind, int columns, int rows, int threads)
{
    return cache().measured({kind, columns, rows, threads});
}

} // namespace recovery::transforms
