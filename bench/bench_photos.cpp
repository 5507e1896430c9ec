// SPDX-License-Identifier: GPL-3.0-or-later
// Photometric stereo on twelve 512 x 340 colour photographs of the hills
// under twelve lights, 8 bits with camera noise, shadows and highlights
// clipped: the recovery alone (normals, albedo per channel, residual,
// statuses and the summary), the photographs made once beforehand. On one
// thread, and spread over the cores.
//   velinora_bench_photos [benchmark options]
//   velinora_bench_photos --dump DIR   the photographs, lights, mask and the
//                                      recovered normals for the numpy peer
#include "photos_scene.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

using namespace photos;
using photoscene::scene;
using photoscene::Scene;

void PhotosRecovery(benchmark::State &state, int threads)
{
    const Scene &s = scene();
    StereoOptions options;
    options.threads = threads;
    PhotoRecovery r;
    for (auto _ : state) {
        Recover(s.set, s.lights, s.mask, options, r);
        benchmark::DoNotOptimize(r.summary.mean);
    }
    state.counters["recovered"] = double(r.summary.recovered);
    state.counters["domain"] = double(r.summary.domain);
}

BENCHMARK_CAPTURE(PhotosRecovery, one, 1)->Name("PhotosRecovery/512x340x12")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PhotosRecovery, spread, 0)
    ->Name("PhotosRecoveryThreads/512x340x12")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--dump") == 0)
        return photoscene::dump(QString::fromLocal8Bit(argv[2]));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
