// SPDX-License-Identifier: GPL-3.0-or-later
// Slopes into heights, each from the surface's true slopes, on one thread and
// on as many as pay: Frankot–Chellappa and the cosine transform on the hills,
// the masked solver on the vase and on the hills' full domain.
#include "heights/integrate.h"
#include "slopes.h"
#include "surface/surface.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace recovery;

namespace {

using slopes::slopesOf;

void run(benchmark::State &state, Integration method, surface::Shape shape, int side, int threads)
{
    const GradientField field = slopesOf(shape, side);
    Integrate(field, method, threads); // FFTW's plans made before the timing
    for (auto _ : state) {
        Integrated out = Integrate(field, method, threads);
        benchmark::DoNotOptimize(out.heights.z.data());
    }
}

const int registered = [] {
    for (const Integration method : {Integration::Fft, Integration::Dct}) {
        for (const int side : {256, 1024, 2048}) {
            for (const int threads : {1, 0}) {
                const std::string name = "Integrate/" + IntegrationName(method).toStdString() + "/"
                                         + std::to_string(side) + (threads == 1 ? "" : "/threads");
                benchmark::RegisterBenchmark(name.c_str(), run, method, surface::Shape::Hills, side, threads)
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime();
            }
        }
    }
    for (const surface::Shape shape : {surface::Shape::Vase, surface::Shape::Hills}) {
        for (const int side : {256, 512, 1024, 2048}) {
            for (const int threads : {1, 0}) {
                const std::string name = std::string("Integrate/mask/") + surface::EntryOf(shape).name
                                         + std::to_string(side) + (threads == 1 ? "" : "/threads");
                benchmark::RegisterBenchmark(name.c_str(), run, Integration::Mask, shape, side, threads)
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime();
            }
        }
    }
    // Made once per domain, then solved for the slopes alone.
    for (const int side : {1024, 2048}) {
        const std::string name = "Integrate/mask/hills" + std::to_string(side) + "/solve/threads";
        benchmark::RegisterBenchmark(name.c_str(), [side](benchmark::State &state) {
            const GradientField field = slopesOf(surface::Shape::Hills, side);
            const MaskIntegrator integrator(field.columns, field.rows, field.inside);
            for (auto _ : state) {
                Integrated out = integrator.integrate(field);
                benchmark::DoNotOptimize(out.heights.z.data());
            }
        })->Unit(benchmark::kMillisecond)->UseRealTime();
    }
    return 0;
}();

} // namespace

BENCHMARK_MAIN();
