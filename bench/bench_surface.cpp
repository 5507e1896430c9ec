// SPDX-License-Identifier: GPL-3.0-or-later
// The surface picture at 512 x 512 and its cast shadows, as the surface
// window draws them after every map: the field built once, the grid reused.
#include "reflectance/fieldvalues.h"
#include "surface/surface.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace reflectance;

namespace {

constexpr int Side = 512;

// The map's light and paint after start-up, the source at 30 and 20 degrees.
surface::SurfaceInputs inputsOf(Model model, int threads)
{
    surface::SurfaceInputs in;
    in.map.model = model;
    std::tie(in.map.sourceP, in.map.sourceQ) = SourceInMapFrame(SlopeOfDegrees(30), SlopeOfDegrees(20), 1);
    for (int k = 0; k < BandCount; ++k) {
        in.map.levels[k] = StartLevel(k);
        in.map.tolerances[k] = StartTolerance();
    }
    in.map.threads = threads;
    return in;
}

const surface::HeightField &fieldOf(surface::Shape shape)
{
    static const surface::HeightField sphere = surface::BuiltInField(surface::Shape::Sphere, Side, 1);
    static const surface::HeightField hills = surface::BuiltInField(surface::Shape::Hills, Side, 1);
    return shape == surface::Shape::Hills ? hills : sphere;
}

// The sphere, the surface the window opens with, sees orientations of every
// slope as the map does; on the hills every pixel lies on the surface, near
// the vertical, and so for the glossy paint within its specular peak, whose
// power a pixel of the map mostly does without.
void RenderSurface(benchmark::State &state, Model model, surface::Shape shape, int threads)
{
    const surface::HeightField &field = fieldOf(shape);
    const surface::SurfaceInputs in = inputsOf(model, threads);
    surface::SurfaceRenderer renderer;
    QImage image(Side, Side, QImage::Format_RGB32);
    renderer.render(field, in, PixelTarget::of(image));
    for (auto _ : state) {
        renderer.render(field, in, PixelTarget::of(image));
        benchmark::ClobberMemory();
    }
    state.counters["pixel_ns"] = benchmark::Counter(double(Side) * Side * 1e-9,
                                                    benchmark::Counter::kIsIterationInvariantRate
                                                        | benchmark::Counter::kInvert);
    state.counters["threads"] = ThreadsFor(threads, field.size());
}

// The hills at three times their height under a low source from the left,
// where they shadow each other over long stretches.
void CastShadows(benchmark::State &state)
{
    static const surface::HeightField tall = surface::BuiltInField(surface::Shape::Hills, Side, 3);
    for (auto _ : state)
        benchmark::DoNotOptimize(surface::CastShadows(tall, -2.7474774, -0.36397022));
}

using surface::Shape;
BENCHMARK_CAPTURE(RenderSurface, matte, ModelMatte, Shape::Sphere, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RenderSurface, glossy, ModelGlossy, Shape::Sphere, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RenderSurface, rocky, ModelRocky, Shape::Sphere, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RenderSurface, hills_matte, ModelMatte, Shape::Hills, 1)->Name("RenderSurfaceHills/matte")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RenderSurface, hills_glossy, ModelGlossy, Shape::Hills, 1)->Name("RenderSurfaceHills/glossy")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RenderSurface, hills_rocky, ModelRocky, Shape::Hills, 1)->Name("RenderSurfaceHills/rocky")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RenderSurface, threads_matte, ModelMatte, Shape::Sphere, 0)->Name("RenderSurfaceThreads/matte")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(RenderSurface, threads_glossy, ModelGlossy, Shape::Sphere, 0)->Name("RenderSurfaceThreads/glossy")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(RenderSurface, threads_rocky, ModelRocky, Shape::Sphere, 0)->Name("RenderSurfaceThreads/rocky")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CastShadows)->Name("CastShadows/512")->Unit(benchmark::kMillisecond);

} // namespace
