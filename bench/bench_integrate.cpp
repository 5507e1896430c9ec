// SPDX-License-Identifier: GPL-3.0-or-later
// Slopes into heights, each from the surface's true slopes, on one thread and
// on as many as pay: Frankot–Chellappa and the cosine transform on the hills,
// the masked solver on the vase and on the hills' full domain. FFTW's
// measured plans are made before the timing.
//   velinora_bench_integrate [benchmark options]
//   velinora_bench_integrate --dump DIR   per side the hills' slopes and the
//       program's fft and dct heights of them, for the peers: DIR/SIDE.bin
//       holds int32 columns and rows, the pitch as a double, then ∂z/∂x,
//       ∂z/∂y and the two methods' heights, each a row-order array of
//       doubles, all little-endian as this machine stores them
#include "heights/integrate.h"
#include "slopes.h"
#include "surface/surface.h"

#include <QFile>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

using namespace recovery;

namespace {

using slopes::slopesOf;

constexpr int Sides[] = {256, 1024, 2048};

void run(benchmark::State &state, Integration method, surface::Shape shape, int side, int threads)
{
    const GradientField field = slopesOf(shape, side);
    PlanIntegration(method, field.columns, field.rows, threads);
    Integrate(field, method, threads);
    for (auto _ : state) {
        Integrated out = Integrate(field, method, threads);
        benchmark::DoNotOptimize(out.heights.z.data());
    }
}

const int registered = [] {
    for (const Integration method : {Integration::Fft, Integration::Dct}) {
        for (const int side : Sides) {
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

int dump(const QString &dir)
{
    for (const int side : Sides) {
        const GradientField f = slopesOf(surface::Shape::Hills, side);
        const std::vector<double> fft = Integrate(f, Integration::Fft).heights.z;
        const std::vector<double> dct = Integrate(f, Integration::Dct).heights.z;
        QFile out(dir + QLatin1Char('/') + QString::number(side) + QStringLiteral(".bin"));
        if (!out.open(QIODevice::WriteOnly))
            return 1;
        const int32_t size[2] = {f.columns, f.rows};
        bool written = out.write(reinterpret_cast<const char *>(size), sizeof size) == sizeof size
                       && out.write(reinterpret_cast<const char *>(&f.pitch), sizeof f.pitch) == sizeof f.pitch;
        for (const std::vector<double> *array : {&f.dzdx, &f.dzdy, &fft, &dct}) {
            const qint64 bytes = qint64(array->size() * sizeof(double));
            written = written && out.write(reinterpret_cast<const char *>(array->data()), bytes) == bytes;
        }
        if (!written || !out.flush())
            return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--dump") == 0)
        return dump(QString::fromLocal8Bit(argv[2]));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
