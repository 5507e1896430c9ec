// SPDX-License-Identifier: GPL-3.0-or-later
// Slopes into heights on one thread: Frankot–Chellappa and the cosine
// transform on the hills, the masked solver on the vase, each from the
// surface's true slopes.
#include "heights/integrate.h"
#include "surface/surface.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace recovery;

namespace {

void run(benchmark::State &state, Integration method, surface::Shape shape, int side)
{
    const GradientField field = TrueGradients(surface::BuiltInField(shape, side, 1.0));
    Integrate(field, method); // FFTW's plans made before the timing
    for (auto _ : state) {
        Integrated out = Integrate(field, method);
        benchmark::DoNotOptimize(out.heights.z.data());
    }
}

const int registered = [] {
    for (const Integration method : {Integration::Fft, Integration::Dct}) {
        for (const int side : {256, 1024}) {
            const std::string name = "Integrate/" + IntegrationName(method).toStdString() + "/" + std::to_string(side);
            benchmark::RegisterBenchmark(name.c_str(), run, method, surface::Shape::Hills, side)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    }
    benchmark::RegisterBenchmark("Integrate/mask/vase256", run, Integration::Mask, surface::Shape::Vase, 256)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    return 0;
}();

} // namespace

BENCHMARK_MAIN();
