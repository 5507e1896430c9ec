// SPDX-License-Identifier: GPL-3.0-or-later
// The stages of the laboratory at 256, 1024 and 2048 pixels a side, as the
// numba and numpy peers time them: the map over the window's range of
// gradients, its arithmetic floor, the sphere's surface image, cast shadows
// and matte photometric stereo, on one thread and on all the renderer picks.
#include "floorkernel.h"
#include "sizes.h"
#include "stereo/stereo.h"

#include <QImage>
#include <benchmark/benchmark.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

using namespace reflectance;

namespace {

void perPixel(benchmark::State &state, int side, std::size_t positions)
{
    // An inverted rate is the time divided by iterations times this value, and the factor 1e-9
    // turns seconds into nanoseconds per pixel. A pass of 1 ms at side 256 covers 65536 pixels and
    // reports about 15.3. The divisor is the full square, whatever number of positions was
    // computed.
    state.counters["pixel_ns"] = benchmark::Counter(double(side) * side * 1e-9,
                                                    benchmark::Counter::kIsIterationInvariantRate
                                                        | benchmark::Counter::kInvert);
    // Callers set this counter again for their own thread setting, so they must do it after
    // calling perPixel.
    state.counters["threads"] = ThreadsFor(0, positions);
}

void Map(benchmark::State &state, Model model, int side, int threads)
{
    const MapInputs in = sizes::mapOf(model, side, threads);
    MapRenderer renderer;
    QImage image(side, side, QImage::Format_RGB32);
    // One render outside the timing, so that the loop measures repeated draws by a renderer
    // already used with these inputs.
    renderer.render(in, PixelTarget::of(image));
    for (auto _ : state) {
        renderer.render(in, PixelTarget::of(image));
        // Makes the compiler treat the pixels as read, so the stores into the image can't be
        // dropped.
        benchmark::ClobberMemory();
    }
    perPixel(state, side, renderer.geometry().size());
    state.counters["threads"] = ThreadsFor(threads, renderer.geometry().size());
}

// Times the arithmetic alone: the geometry is prepared once before the loop, and each pass only
// turns it into grey pixels on the calling thread.
void Floor(benchmark::State &state, Model model, int side)
{
    const MapInputs in = sizes::mapOf(model, side, 1);
    MapGeometry geometry;
    geometry.prepare(in, 0);
    std::vector<uint32_t> out(geometry.size());
    for (auto _ : state) {
        floorkernel::Draw(geometry, in.lighting(), out.data());
        benchmark::ClobberMemory();
    }
    perPixel(state, side, geometry.size());
    state.counters["threads"] = 1;
}

void Surface(benchmark::State &state, Model model, int side, int threads)
{
    const surface::HeightField &field = sizes::sphereField(side);
    surface::SurfaceInputs in;
    in.map = sizes::mapOf(model, side, threads);
    surface::SurfaceRenderer renderer;
    QImage image(side, side, QImage::Format_RGB32);
    // As in Map, the first picture is drawn before the timing starts.
    renderer.render(field, in, PixelTarget::of(image));
    for (auto _ : state) {
        renderer.render(field, in, PixelTarget::of(image));
        benchmark::ClobberMemory();
    }
    perPixel(state, side, field.size());
    state.counters["threads"] = ThreadsFor(threads, field.size());
}

// The hills at three times their height under a low source from the left,
// as CastShadows/512 has them.
void Shadows(benchmark::State &state, int side)
{
    const surface::HeightField &tall = sizes::tallHills(side);
    for (auto _ : state)
        benchmark::DoNotOptimize(surface::CastShadows(tall, sizes::ShadowP, sizes::ShadowQ));
    perPixel(state, side, tall.size());
    state.counters["threads"] = 1;
}

// The images are made once, outside the timing, and r outlives the passes, so that each recovery
// writes into the result of the one before.
void Stereo(benchmark::State &state, int side, int threads)
{
    const surface::HeightField &field = sizes::sphereField(side);
    recovery::StereoInputs in;
    in.model = ModelMatte;
    in.threads = threads;
    const recovery::StereoImages images = recovery::ImageUnder(field, in);
    recovery::Recovery r;
    for (auto _ : state) {
        recovery::Recover(images, in, r);
        benchmark::DoNotOptimize(r.summary.mean);
    }
    perPixel(state, side, field.size());
    state.counters["threads"] = ThreadsFor(threads, field.size());
}

// Joins the parts with slashes: Size, shadows and 256 become "Size/shadows/256/", and the last
// slash is then removed. At least one part is needed, since pop_back on an empty string is
// undefined.
std::string nameOf(std::initializer_list<std::string_view> parts)
{
    std::string name;
    for (const std::string_view part : parts)
        name.append(part).append("/");
    name.pop_back();
    return name;
}

// The initializer registers the benchmarks during static initialization, before main runs; the 0
// it returns only gives the constant a value.
const int registered = [] {
    // The first of args is the function to time and the rest follow its state. RegisterBenchmark
    // keeps copies, so the loop variables may go out of scope. Wall-clock time is used because the
    // main thread's CPU time would leave out work done on other threads.
    const auto add = [](const std::string &name, auto &&...args) {
        benchmark::RegisterBenchmark(name.c_str(), args...)->Unit(benchmark::kMillisecond)->UseRealTime();
    };
    for (const ModelEntry &entry : Models) {
        for (const int side : sizes::Sides) {
            const std::string n = std::to_string(side);
            // The last argument is the thread setting: 1 keeps to one thread, 0 leaves the number
            // to ThreadsFor.
            add(nameOf({"Size", "map", entry.name, n}), Map, entry.model, side, 1);
            add(nameOf({"Size", "mapThreads", entry.name, n}), Map, entry.model, side, 0);
            add(nameOf({"Size", "floor", entry.name, n}), Floor, entry.model, side);
            add(nameOf({"Size", "surface", entry.name, n}), Surface, entry.model, side, 1);
            add(nameOf({"Size", "surfaceThreads", entry.name, n}), Surface, entry.model, side, 0);
        }
    }
    // This list has 512 as well, the side at which CastShadows/512 runs.
    for (const int side : {256, 512, 1024, 2048})
        add(nameOf({"Size", "shadows", std::to_string(side)}), Shadows, side);
    for (const int side : sizes::Sides) {
        add(nameOf({"Size", "stereo", "matte", std::to_string(side)}), Stereo, side, 1);
        add(nameOf({"Size", "stereoThreads", "matte", std::to_string(side)}), Stereo, side, 0);
    }
    return 0;
}();

} // namespace
