// SPDX-License-Identifier: GPL-3.0-or-later
// Frames of the surface view while it turns: the hills at N pixels a side
// (2·(N − 1)² triangles), turned by three degrees a frame and drawn into a
// framebuffer of 640 × 480 with its depth, waited for to the end. Run on a
// real OpenGL context: the xcb platform, under Xvfb with Mesa's software
// renderer in scripts/bench.sh. Reports the median and 99th percentile of the
// frames and the first frame's upload.
#include "heights/mesh.h"
#include "surface/surface.h"
#include "ui/surfaceview.h"

#include <QApplication>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QTest>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <cstdio>
#include <vector>

namespace {

// The hills at side pixels; beyond the largest built-in side, the largest
// sampled between its pixels, so that 2048 pixels show the same shape.
recovery::HeightMap hills(int side)
{
    if (side <= surface::MaxSide)
        return recovery::TrueHeights(surface::BuiltInField(surface::Shape::Hills, side, 1));
    const recovery::HeightMap coarse = recovery::TrueHeights(surface::BuiltInField(surface::Shape::Hills, surface::MaxSide, 1));
    recovery::HeightMap fine{side, side, coarse.pitch * coarse.columns / side, {}, {}};
    const double scale = double(coarse.columns) / side;
    for (int r = 0; r < side; ++r) {
        for (int c = 0; c < side; ++c) {
            const double x = std::clamp((c + 0.5) * scale - 0.5, 0.0, coarse.columns - 1.0);
            const double y = std::clamp((r + 0.5) * scale - 0.5, 0.0, coarse.rows - 1.0);
            const int c0 = std::min(int(x), coarse.columns - 2), r0 = std::min(int(y), coarse.rows - 2);
            const double fx = x - c0, fy = y - r0;
            const auto z = [&](int cc, int rr) { return coarse.z[coarse.at(cc, rr)]; };
            fine.z.push_back((1 - fy) * ((1 - fx) * z(c0, r0) + fx * z(c0 + 1, r0))
                             + fy * ((1 - fx) * z(c0, r0 + 1) + fx * z(c0 + 1, r0 + 1)));
            fine.inside.push_back(1);
        }
    }
    return fine;
}

// spacing: as the screen draws while turning, or every vertex (0).
void SurfaceFrame(benchmark::State &state, std::optional<double> spacing)
{
    using Clock = std::chrono::steady_clock;
    const int side = int(state.range(0));
    const recovery::HeightMap heights = hills(side);
    SurfaceView view(nullptr);
    view.resize(640, 480);
    view.setLight(reflectance::Lighting::of(reflectance::ModelMatte, 0.5, -0.3, 0.5f, 16));
    view.show();
    if (!QTest::qWaitForWindowExposed(&view) || !SurfaceView::available()) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    const auto [low, high] = std::minmax_element(heights.z.begin(), heights.z.end());
    view.setMesh(recovery::MeshOf(heights, (*low + *high) / 2));
    QOpenGLFramebufferObjectFormat format;
    format.setAttachment(QOpenGLFramebufferObject::Depth);
    view.makeCurrent();
    QOpenGLFramebufferObject target(view.size(), format);
    QOpenGLFunctions *gl = view.context()->functions();
    state.SetLabel(reinterpret_cast<const char *>(gl->glGetString(GL_RENDERER)));

    // The first frame uploads the mesh; the others draw it as it is.
    const auto first = Clock::now();
    view.renderInto(target);
    gl->glFinish();
    const double upload = std::chrono::duration<double, std::milli>(Clock::now() - first).count();

    std::vector<double> frames;
    Camera camera;
    for (auto _ : state) {
        const auto start = Clock::now();
        camera.orbit(3, 0);
        view.camera()->setCamera(camera);
        view.renderInto(target, spacing);
        gl->glFinish();
        frames.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(frames.begin(), frames.end());
    if (!frames.empty()) {
        state.counters["median_ms"] = frames[frames.size() / 2];
        state.counters["p99_ms"] = frames[std::min(frames.size() - 1, frames.size() * 99 / 100)];
    }
    state.counters["upload_ms"] = upload;
    state.counters["triangles"] = double(view.mesh().triangles.size() / 3);
    // The level drawn while turning, and at rest.
    state.counters["level"] = view.levelFor(view.height(), spacing.value_or(SurfaceView::MovingSpacing));
    view.doneCurrent();
}

BENCHMARK_CAPTURE(SurfaceFrame, turning, std::nullopt)->Name("SurfaceView")->Arg(256)->Arg(1024)->Arg(2048)
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(SurfaceFrame, every_vertex, 0.0)->Name("SurfaceViewEveryVertex")->Arg(256)->Arg(1024)->Arg(2048)
    ->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
