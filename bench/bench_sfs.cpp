// SPDX-License-Identifier: GPL-3.0-or-later
// Shape from one image on one thread: fast marching on the vase under the
// source above at 256 and 1024, an iteration of Lax-Friedrichs sweeping (its
// four sweeps) on the hills under (30 ; 20), and an iteration of Horn's
// method on the finest level, after the first, on the hills and the vase.
#include "reflectance/fieldvalues.h"
#include "sfs/sfs.h"
#include "surface/surface.h"

#include <benchmark/benchmark.h>

namespace {

sfs::Problem problemOf(surface::Shape shape, int side, float a, float b, sfs::Knowns knowns)
{
    const auto [ps, qs] =
        reflectance::SourceInMapFrame(reflectance::SlopeOfDegrees(a), reflectance::SlopeOfDegrees(b), 1);
    sfs::Problem problem = sfs::ProblemOf(surface::BuiltInField(shape, side, 1),
                                          reflectance::Lighting::of(reflectance::ModelMatte, ps, qs, 0.5f, 16));
    sfs::AddKnownHeights(problem, knowns);
    problem.iterations = 1000000;
    return problem;
}

void fastMarching(benchmark::State &state, int side)
{
    const sfs::Problem problem = problemOf(surface::Shape::Vase, side, 0, 0, sfs::KnownSingular | sfs::KnownBorder);
    for (auto _ : state) {
        auto solver = sfs::Solve(sfs::Method::FastMarching, problem);
        solver->step(1);
        benchmark::DoNotOptimize(solver->heights().data());
    }
}

// Iterations timed Batch at a time, so that the report after them weighs little.
constexpr int Batch = 20;

void iterations(benchmark::State &state, sfs::Method method, surface::Shape shape, float a, float b,
                sfs::Knowns knowns, int before)
{
    auto solver = sfs::Solve(method, problemOf(shape, 256, a, b, knowns));
    solver->step(before);
    for (auto _ : state) {
        solver->step(Batch);
        benchmark::DoNotOptimize(solver->heights().data());
    }
}

const int registered = [] {
    for (const int side : {256, 1024}) {
        benchmark::RegisterBenchmark(("Sfs/fmm/vase" + std::to_string(side)).c_str(), fastMarching, side)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    benchmark::RegisterBenchmark("Sfs/lf/hills256", iterations, sfs::Method::LaxFriedrichs, surface::Shape::Hills,
                                 30.0f, 20.0f, sfs::Knowns(sfs::KnownBorder | sfs::KnownMinimum), 1)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    // The iterations on the coarser levels and the first on the finest: 500 on
    // the rectangle, 125 on a domain with a rim.
    benchmark::RegisterBenchmark("Sfs/horn/hills256", iterations, sfs::Method::Horn, surface::Shape::Hills, 30.0f,
                                 20.0f, sfs::Knowns(sfs::KnownBorder), 502)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("Sfs/horn/vase256", iterations, sfs::Method::Horn, surface::Shape::Vase, 0.0f, 0.0f,
                                 sfs::Knowns(sfs::KnownRim), 127)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    return 0;
}();

} // namespace

BENCHMARK_MAIN();
