// SPDX-License-Identifier: GPL-3.0-or-later
// Photometric stereo on the 256 x 256 sphere under the three sources at
// start: the recovery alone (orientations, errors and their figures), the
// images made once beforehand. On one thread, and spread as the map is; the
// searched models also from images with noise of σ = 0.02, at 256 and 1024;
// the summary alone at 1024, and five and eight sources at 256; the images
// themselves at 2048 with noise of σ = 0.01 and grey levels, on one thread
// and spread.
#include "stereo/stereo.h"
#include "surface/surface.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using namespace recovery;

void PhotometricStereo(benchmark::State &state, reflectance::Model model, int threads, double noise = 0)
{
    const surface::HeightField field = surface::BuiltInField(surface::Shape::Sphere, int(state.range(0)), 1);
    StereoInputs in;
    in.model = model;
    in.threads = threads;
    in.noise = noise;
    const StereoImages images = ImageUnder(field, in);
    // As the window recovers again, into the storage of the last recovery.
    Recovery r;
    for (auto _ : state) {
        Recover(images, in, r);
        benchmark::DoNotOptimize(r.summary.mean);
    }
    state.counters["recovered"] = double(r.summary.recovered);
}

// The figures alone of a recovery of the sphere: the statuses counted, the
// errors' mean, median, p95 and largest.
void StereoSummary(benchmark::State &state)
{
    const surface::HeightField field = surface::BuiltInField(surface::Shape::Sphere, int(state.range(0)), 1);
    StereoInputs in;
    in.threads = 1;
    in.noise = 0.01;
    const StereoImages images = ImageUnder(field, in);
    const Recovery r = Recover(images, in);
    for (auto _ : state)
        benchmark::DoNotOptimize(SummaryOf(images, r, in).median);
}

// The sphere's three images with noise and grey levels, into new storage
// each time as the window and the command line make them.
void StereoImagesNoise(benchmark::State &state, int threads)
{
    const surface::HeightField field = surface::BuiltInField(surface::Shape::Sphere, 1024, 1);
    // Beyond the largest built-in side: the same sphere's orientations, each pixel four.
    const int side = int(state.range(0)), scale = side / field.columns;
    std::vector<float> p(std::size_t(side) * std::size_t(side)), q(p.size());
    std::vector<uint8_t> inside(p.size());
    for (int r = 0; r < side; ++r) {
        for (int c = 0; c < side; ++c) {
            const std::size_t from = field.at(c / scale, r / scale), to = std::size_t(r) * std::size_t(side) + std::size_t(c);
            p[to] = field.p[from];
            q[to] = field.q[from];
            inside[to] = field.inside[from];
        }
    }
    StereoInputs in;
    in.threads = threads;
    in.noise = 0.01;
    in.quantize = true;
    for (auto _ : state)
        benchmark::DoNotOptimize(ImageUnder(side, side, p, q, inside, in).phi[2].back());
}

// Five and eight sources around the viewer, 35° from it.
void PhotometricStereoSources(benchmark::State &state, reflectance::Model model)
{
    const surface::HeightField field = surface::BuiltInField(surface::Shape::Sphere, 256, 1);
    StereoInputs in;
    in.model = model;
    in.threads = 1;
    in.sources = {};
    const int k = int(state.range(0));
    for (int s = 0; s < k; ++s) {
        const double angle = 2 * 3.14159265 * s / k + 0.3;
        in.sources.push_back({float(35 * std::cos(angle)), float(35 * std::sin(angle))});
    }
    const StereoImages images = ImageUnder(field, in);
    Recovery r;
    for (auto _ : state) {
        Recover(images, in, r);
        benchmark::DoNotOptimize(r.summary.mean);
    }
    state.counters["recovered"] = double(r.summary.recovered);
}

BENCHMARK(StereoSummary)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StereoImagesNoise, one, 1)->Name("StereoImagesNoise")->Arg(2048)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(StereoImagesNoise, threads, 0)
    ->Name("StereoImagesNoiseThreads")->Arg(2048)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(PhotometricStereoSources, matte, reflectance::ModelMatte)->Arg(5)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PhotometricStereoSources, glossy, reflectance::ModelGlossy)->Arg(5)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PhotometricStereo, matte, reflectance::ModelMatte, 1)->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PhotometricStereo, glossy, reflectance::ModelGlossy, 1)->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PhotometricStereo, rocky, reflectance::ModelRocky, 1)->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PhotometricStereo, threads_matte, reflectance::ModelMatte, 0)
    ->Name("PhotometricStereoThreads/matte")->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(PhotometricStereo, threads_glossy, reflectance::ModelGlossy, 0)
    ->Name("PhotometricStereoThreads/glossy")->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(PhotometricStereo, threads_rocky, reflectance::ModelRocky, 0)
    ->Name("PhotometricStereoThreads/rocky")->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(PhotometricStereo, noise_glossy, reflectance::ModelGlossy, 1, 0.02)
    ->Name("PhotometricStereoNoise/glossy")->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PhotometricStereo, noise_rocky, reflectance::ModelRocky, 1, 0.02)
    ->Name("PhotometricStereoNoise/rocky")->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PhotometricStereo, threads_noise_glossy, reflectance::ModelGlossy, 0, 0.02)
    ->Name("PhotometricStereoNoiseThreads/glossy")->Arg(1024)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(PhotometricStereo, threads_noise_rocky, reflectance::ModelRocky, 0, 0.02)
    ->Name("PhotometricStereoNoiseThreads/rocky")->Arg(1024)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
