// SPDX-License-Identifier: GPL-3.0-or-later
// FFTW's plans for the integration's transforms: one per transform, size and
// thread count, made once and kept for the program's life. The first plan of
// a size is FFTW's estimate, made at once. A large size asked for again gets
// a measured plan too, made on a planning thread of its own; the estimate
// serves until the measured plan is ready. FFTW's planner is not safe to call
// from two threads at once, its execution is: plans are only made under one
// lock, and they run on any buffer of FFTW's alignment through the new-array
// calls, out of place as planned.
#pragma once

#include <fftw3.h>

#include <cstddef>
#include <memory>

namespace recovery::transforms {

enum class Transform {
    CosineRows,     // FFTW's DCT-II of every row, the input kept
    CosineRowsBack, // its DCT-III, the input lost
    RealForward,    // the two-dimensional transform of a real field, the input kept
    RealBackward,   // its inverse, from the half spectrum, the input lost
};

// Buffers as FFTW allocates them, aligned as its plans expect.
struct FftwFree {
    void operator()(void *p) const { fftw_free(p); }
};
template <typename T> using Buffer = std::unique_ptr<T[], FftwFree>;
Buffer<double> RealBuffer(std::size_t count);

// Asks the system to back the whole 2 MiB pages within bytes from p by huge
// pages: a large buffer's faults and misses of small pages cost more than
// the arithmetic on it.
void AdviseHugePages(void *p, std::size_t bytes);

// Whether a plan may run on p in place of its own buffer.
bool RunsOn(const void *p);

// The plan to run now for the transform of a columns × rows field on this
// many threads: the measured one where it is ready, else the estimate.
fftw_plan PlanFor(Transform kind, int columns, int rows, int threads);

// Makes the measured plan now, on the calling thread, unless it is made;
// waits for the planning thread where that is making another.
void MeasurePlan(Transform kind, int columns, int rows, int threads);

// Whether the measured plan is ready.
bool Measured(Transform kind, int columns, int rows, int threads);

// Fields of at least this many pixels get measured plans: below it a
// measurement costs more than the estimate's plans ever lose.
inline constexpr std::size_t MeasuredPixels = std::size_t(512) * 512;

} // namespace recovery::transforms
