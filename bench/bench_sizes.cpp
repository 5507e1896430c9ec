// SPDX-License-Identifier: GPL-3.0-or-later
// The stages of the laboratory at 256, 1024 and 2048 pixels a side, as the
// numba and numpy peers time them: the map over the window's range of
// gradients, its arithmetic floor, the sphere's surface image, cast shadows
// and matte photometric stereo, on one thread and on all the renderer picks.
#include "floorkernel.h"
#include "reflectance/fieldvalues.h"
#include "reflectance/mappixels.h"
#include "stereo/stereo.h"
#include "surface/surface.h"

#include <QImage>
#include <benchmark/benchmark.h>

#include <cmath>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

using namespace reflectance;

namespace {

constexpr int Sides[] = {256, 1024, 2048};

// The window's map after start-up, the source at 30 and 20 degrees, on side
// x side pixels at the scale that shows the window's gradients.
MapInputs mapOf(Model model, int side, int threads)
{
    MapInputs in;
    in.model = model;
    in.width = float(side);
    in.height = float(side);
    in.mapScale = *MapScaleOfPointsPerDegree(0.873 * side / MapSide);
    std::tie(in.sourceP, in.sourceQ) = SourceInMapFrame(SlopeOfDegrees(30), SlopeOfDegrees(20), 1);
    for (int k = 0; k < BandCount; ++k) {
        in.levels[k] = StartLevel(k);
        in.tolerances[k] = StartTolerance();
    }
    in.threads = threads;
    return in;
}

void perPixel(benchmark::State &state, int side, std::size_t positions)
{
    state.counters["pixel_ns"] = benchmark::Counter(double(side) * side * 1e-9,
                                                    benchmark::Counter::kIsIterationInvariantRate
                                                        | benchmark::Counter::kInvert);
    state.counters["threads"] = ThreadsFor(0, positions);
}

void Map(benchmark::State &state, Model model, int side, int threads)
{
    const MapInputs in = mapOf(model, side, threads);
    MapRenderer renderer;
    QImage image(side, side, QImage::Format_RGB32);
    renderer.render(in, PixelTarget::of(image));
    for (auto _ : state) {
        renderer.render(in, PixelTarget::of(image));
        benchmark::ClobberMemory();
    }
    perPixel(state, side, renderer.geometry().size());
    state.counters["threads"] = ThreadsFor(threads, renderer.geometry().size());
}

void Floor(benchmark::State &state, Model model, int side)
{
    const MapInputs in = mapOf(model, side, 1);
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

// A built-in shape, or beyond the largest side built in, its heights at that
// side read as a height image would be, from the largest one enlarged.
surface::HeightField builtOrEnlarged(surface::Shape shape, int side, double k)
{
    if (side <= surface::MaxSide)
        return surface::BuiltInField(shape, side, k);
    const surface::HeightField largest = surface::BuiltInField(shape, surface::MaxSide, 1);
    surface::HeightImage image;
    image.width = image.height = side;
    image.value.resize(std::size_t(side) * std::size_t(side));
    const double step = double(surface::MaxSide - 1) / double(side - 1);
    for (int r = 0; r < side; ++r) {
        for (int c = 0; c < side; ++c) {
            const double x = c * step, y = r * step;
            const int c0 = std::min(int(x), surface::MaxSide - 2), r0 = std::min(int(y), surface::MaxSide - 2);
            const double u = x - c0, v = y - r0;
            const auto z = [&](int cc, int rr) { return largest.z[largest.at(cc, rr)]; };
            image.value[std::size_t(r) * std::size_t(side) + std::size_t(c)] =
                (1 - v) * ((1 - u) * z(c0, r0) + u * z(c0 + 1, r0)) + v * ((1 - u) * z(c0, r0 + 1) + u * z(c0 + 1, r0 + 1));
        }
    }
    return surface::FileField(image, k);
}

const surface::HeightField &fieldOf(surface::Shape shape, int side, double k = 1)
{
    static std::map<std::tuple<int, int, double>, surface::HeightField> fields;
    const auto key = std::tuple{int(shape), side, k};
    auto found = fields.find(key);
    if (found == fields.end())
        found = fields.emplace(key, builtOrEnlarged(shape, side, k)).first;
    return found->second;
}

// Sphere fields beyond the largest side built in: the same hemisphere of
// radius 0.45, sampled at the centres of side x side pixels.
surface::HeightField sphereOf(int side)
{
    if (side <= surface::MaxSide)
        return surface::BuiltInField(surface::Shape::Sphere, side, 1);
    surface::HeightField field = surface::BuiltInField(surface::Shape::Sphere, surface::MinSide, 1);
    field.columns = field.rows = side;
    field.pitch = 1.0 / side;
    const std::size_t n = std::size_t(side) * std::size_t(side);
    field.z.assign(n, 0.0);
    field.p.assign(n, 0.0f);
    field.q.assign(n, 0.0f);
    field.inside.assign(n, 0);
    field.stamp = surface::NewStamp();
    for (int r = 0; r < side; ++r) {
        for (int c = 0; c < side; ++c) {
            const double x = field.x(c), y = field.y(r), depth = (0.45 * 0.45 - x * x) - y * y;
            if (!(x * x + y * y < 0.45 * 0.45 && depth > 0.0))
                continue;
            const std::size_t i = field.at(c, r);
            const double h = std::sqrt(depth);
            field.inside[i] = 1;
            field.z[i] = h;
            field.p[i] = float(x / h);
            field.q[i] = float(y / h);
        }
    }
    return field;
}

const surface::HeightField &sphereField(int side)
{
    static std::map<int, surface::HeightField> fields;
    auto found = fields.find(side);
    if (found == fields.end())
        found = fields.emplace(side, sphereOf(side)).first;
    return found->second;
}

void Surface(benchmark::State &state, Model model, int side, int threads)
{
    const surface::HeightField &field = sphereField(side);
    surface::SurfaceInputs in;
    in.map = mapOf(model, side, threads);
    surface::SurfaceRenderer renderer;
    QImage image(side, side, QImage::Format_RGB32);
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
    const surface::HeightField &tall = fieldOf(surface::Shape::Hills, side, 3);
    for (auto _ : state)
        benchmark::DoNotOptimize(surface::CastShadows(tall, -2.7474774, -0.36397022));
    perPixel(state, side, tall.size());
    state.counters["threads"] = 1;
}

void Stereo(benchmark::State &state, int side, int threads)
{
    const surface::HeightField &field = sphereField(side);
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

std::string nameOf(std::initializer_list<std::string_view> parts)
{
    std::string name;
    for (const std::string_view part : parts)
        name.append(part).append("/");
    name.pop_back();
    return name;
}

const int registered = [] {
    const auto add = [](const std::string &name, auto &&...args) {
        benchmark::RegisterBenchmark(name.c_str(), args...)->Unit(benchmark::kMillisecond)->UseRealTime();
    };
    for (const ModelEntry &entry : Models) {
        for (const int side : Sides) {
            const std::string n = std::to_string(side);
            add(nameOf({"Size", "map", entry.name, n}), Map, entry.model, side, 1);
            add(nameOf({"Size", "mapThreads", entry.name, n}), Map, entry.model, side, 0);
            add(nameOf({"Size", "floor", entry.name, n}), Floor, entry.model, side);
            add(nameOf({"Size", "surface", entry.name, n}), Surface, entry.model, side, 1);
            add(nameOf({"Size", "surfaceThreads", entry.name, n}), Surface, entry.model, side, 0);
        }
    }
    for (const int side : {256, 512, 1024, 2048})
        add(nameOf({"Size", "shadows", std::to_string(side)}), Shadows, side);
    for (const int side : Sides) {
        add(nameOf({"Size", "stereo", "matte", std::to_string(side)}), Stereo, side, 1);
        add(nameOf({"Size", "stereoThreads", "matte", std::to_string(side)}), Stereo, side, 0);
    }
    return 0;
}();

} // namespace
