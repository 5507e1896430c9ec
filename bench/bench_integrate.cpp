// SPDX-License-Identifier: GPL-3.0-or-later
// Slopes into heights, each from the surface's true slopes, on one thread and
// on as many as pay: Frankot–Chellappa and the cosine transform on the hills,
// the masked solver on the vase and on the hills' full domain.
#include "heights/integrate.h"
#include "surface/surface.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

using namespace recovery;

namespace {

// The shape's true slopes; beyond the largest built-in side, those at that
// side with each pixel made a block of pixels, the pitch divided alike.
GradientField slopesOf(surface::Shape shape, int side)
{
    const int built = std::min(side, surface::MaxSide), times = side / built;
    const GradientField coarse = TrueGradients(surface::BuiltInField(shape, built, 1.0));
    if (times == 1)
        return coarse;
    GradientField f;
    f.columns = f.rows = built * times;
    f.pitch = coarse.pitch / times;
    f.dzdx.resize(f.size());
    f.dzdy.resize(f.size());
    f.inside.resize(f.size());
    for (int r = 0; r < f.rows; ++r) {
        for (int c = 0; c < f.columns; ++c) {
            const std::size_t from = coarse.at(c / times, r / times), to = f.at(c, r);
            f.dzdx[to] = coarse.dzdx[from];
            f.dzdy[to] = coarse.dzdy[from];
            f.inside[to] = coarse.inside[from];
        }
    }
    return f;
}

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
        for (const int side : {256, 1024, 2048}) {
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
