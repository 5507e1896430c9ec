// SPDX-License-Identifier: GPL-3.0-or-later
// The map, its arithmetic floor, the pointer probe and the profile, each as
// the program runs them on a loaded window.
#include "app/form1.h"
#include "app/probepanel.h"
#include "app/profilepanel.h"
#include "app/mapdrawing.h"
#include "app/sourcedrag.h"
#include "app/heightswindow.h"
#include "app/pipeline.h"
#include "app/recoverywindow.h"
#include "app/session.h"
#include "app/spherewindow.h"
#include "app/surfacewindow.h"
#include "controls.h"
#include "floorkernel.h"
#include "heights/integrate.h"
#include "reflectance/mappixels.h"
#include "sphere/sphere.h"
#include "surface/surface.h"
#include "ui/shapeview.h"

#include <QApplication>
#include <QComboBox>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QThread>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

using namespace reflectance;

namespace {

std::unique_ptr<Form1> loaded;
std::optional<Controls> loadedControls;

// The window after its start-up, with the source at 30 and 20 degrees as a
// render would leave it.
Form1 &loadedForm()
{
    if (!loaded) {
        auto f = std::make_unique<Form1>();
        f->load();
        loaded = std::move(f);
        loadedControls.emplace(*loaded);
        loadedControls->sourceAngleA->setText(QStringLiteral("30"));
        loadedControls->sourceAngleB->setText(QStringLiteral("20"));
        loaded->mapDrawing()->draw(ModelMatte);
    }
    return *loaded;
}

// Its controls, found once and not in the timed loops.
const Controls &controls()
{
    loadedForm();
    return *loadedControls;
}

MapInputs inputsOf(const Form1 &form, Model model, int threads = 1)
{
    MapInputs in = form.mapDrawing()->inputsFor(model);
    in.threads = threads;
    return in;
}

void renderInto(Form1 &form, const MapInputs &in)
{
    PictureBox *map = controls().map;
    form.mapDrawing()->renderer().render(in, PixelTarget::of(map->image()));
    map->imageChanged();
}

// One thread, and as many as the renderer picks for the map (RenderMapThreads).
void RenderMap(benchmark::State &state, Model model, int threads)
{
    Form1 &form = loadedForm();
    const MapInputs in = inputsOf(form, model, threads);
    for (auto _ : state) {
        renderInto(form, in);
        benchmark::ClobberMemory();
    }
    state.counters["threads"] = ThreadsFor(in.threads, form.mapDrawing()->renderer().geometry().normalLength.size());
}

// The arithmetic floor of the window's map: its brightness from cos i and
// its grey on lanes, no bands, no axes (floorkernel.h), over the map's grid.
struct Floor {
    MapInputs in;
    MapGeometry geometry;
    std::vector<uint32_t> out;

    explicit Floor(const MapInputs &inputs) : in(inputs)
    {
        geometry.prepare(in, 1);
        out.resize(geometry.size());
    }
    void draw()
    {
        floorkernel::Draw(geometry, in.lighting(), out.data());
        benchmark::ClobberMemory();
    }
};

void RenderFloor(benchmark::State &state, Model model)
{
    Floor floor(inputsOf(loadedForm(), model));
    for (auto _ : state)
        floor.draw();
}

// The map and its floor in turn, each pair within a few milliseconds, so
// that both meet the same load where other guests share the host's cores;
// the median of the pairs' ratios is robust against the bursts that move
// RenderMap and RenderFloor apart when they are measured seconds apart.
void RenderMapOverFloor(benchmark::State &state, Model model)
{
    using Clock = std::chrono::steady_clock;
    Form1 &form = loadedForm();
    const MapInputs in = inputsOf(form, model);
    Floor kernel(in);
    const auto floorOnce = [&] {
        const auto start = Clock::now();
        kernel.draw();
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    const auto mapOnce = [&] {
        const auto start = Clock::now();
        renderInto(form, in);
        benchmark::ClobberMemory();
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    std::vector<double> ratios;
    bool floorFirst = true; // the order alternates, lest the one before warm the caches for the other
    for (auto _ : state) {
        double floor, map;
        if (floorFirst) {
            floor = floorOnce();
            map = mapOnce();
        } else {
            map = mapOnce();
            floor = floorOnce();
        }
        floorFirst = !floorFirst;
        ratios.push_back(map / floor);
    }
    std::nth_element(ratios.begin(), ratios.begin() + std::ptrdiff_t(ratios.size() / 2), ratios.end());
    state.counters["ratio"] = ratios.empty() ? 0.0 : ratios[ratios.size() / 2];
}

void Probe(benchmark::State &state)
{
    Form1 &form = loadedForm();
    form.mapDrawing()->draw(ModelMatte);
    // Alternate between two points so that every move changes the captions.
    float x = 100.25f;
    for (auto _ : state) {
        form.probePanel()->readOutAt(x, 200.75f);
        x = x == 100.25f ? 101.25f : 100.25f;
    }
}

// One step of a drag: the source texts from the pointer, the map drawn, the
// marker placed and the repaint asked for, as the window's handler does it.
// Reports the median and the 99th percentile of the steps.
void DragFrame(benchmark::State &state)
{
    using Clock = std::chrono::steady_clock;
    Form1 &form = loadedForm();
    controls().sourceAngleA->setText(QStringLiteral("30"));
    controls().sourceAngleB->setText(QStringLiteral("20"));
    form.mapDrawing()->draw(ModelGlossy);
    std::vector<double> steps;
    float x = 180;
    for (auto _ : state) {
        const auto start = Clock::now();
        form.drag()->placeAt(x, 100);
        steps.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        x = x == 180 ? 181 : 180;
    }
    std::sort(steps.begin(), steps.end());
    if (!steps.empty()) {
        state.counters["median_ms"] = steps[steps.size() / 2];
        state.counters["p99_ms"] = steps[std::min(steps.size() - 1, steps.size() * 99 / 100)];
    }
}

// Until every lab picture is up to date, out of the timed loops.
void settle()
{
    while (Session::pendingCount() > 0 || Pipeline::busyCount() > 0) {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
}

// A drag of the source with the lab windows open for the vase at N = 256
// (their count the argument: the sphere, the surface, the recovery, the
// heights), the steps 16 ms apart as a pointer gives them. The step is what
// the GUI thread does for it: the map and the session's handing of the change
// to the windows, whose work goes to their threads (median_ms, p99_ms, beside
// DragFrame/glossy's map alone). The frame is all the GUI thread does until
// the next step, the results of earlier steps blitted included
// (frame_median_ms, frame_p99_ms).
void DragFrameLab(benchmark::State &state)
{
    using Clock = std::chrono::steady_clock;
    Form1 form;
    form.load();
    const Controls c(form);
    c.sourceAngleA->setText(QStringLiteral("30"));
    c.sourceAngleB->setText(QStringLiteral("20"));
    form.mapDrawing()->draw(ModelGlossy);
    form.show();
    const int windows = int(state.range(0));
    if (windows > 0)
        form.sphereWindow()->open();
    SurfaceWindow &surface = *form.surfaceWindow();
    surface.findChild<QSpinBox *>(QStringLiteral("Side"))->setValue(256);
    if (windows > 1)
        surface.open();
    settle();
    if (windows > 2)
        surface.findChild<QPushButton *>(QStringLiteral("Recover"))->click();
    settle();
    if (windows > 3)
        form.recoveryWindow()->findChild<QPushButton *>(QStringLiteral("Heights"))->click();
    settle();
    std::vector<double> steps;
    float x = 180;
    std::vector<double> frames;
    for (auto _ : state) {
        const auto start = Clock::now();
        form.drag()->placeAt(x, 100);
        QCoreApplication::sendPostedEvents(form.session(), QEvent::MetaCall);
        steps.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        auto busy = Clock::now() - start;
        while (Clock::now() - start < std::chrono::milliseconds(16)) {
            const auto from = Clock::now();
            QCoreApplication::processEvents();
            busy += Clock::now() - from;
            QThread::usleep(200);
        }
        frames.push_back(std::chrono::duration<double, std::milli>(busy).count());
        x = x == 180 ? 181 : 180;
    }
    settle();
    std::sort(steps.begin(), steps.end());
    std::sort(frames.begin(), frames.end());
    if (!steps.empty()) {
        state.counters["median_ms"] = steps[steps.size() / 2];
        state.counters["p99_ms"] = steps[std::min(steps.size() - 1, steps.size() * 99 / 100)];
        state.counters["frame_median_ms"] = frames[frames.size() / 2];
        state.counters["frame_p99_ms"] = frames[std::min(frames.size() - 1, frames.size() * 99 / 100)];
    }
}

// One frame of a drag in the heights window's solids: the hills at 256
// pixels and their heights by the cosine method, turned by a degree and
// painted whole at the window's size. Reports the median and the 99th
// percentile of the frames.
void SolidsFrame(benchmark::State &state, bool wireframe)
{
    using Clock = std::chrono::steady_clock;
    const surface::HeightField field = surface::BuiltInField(surface::Shape::Hills, 256, 1);
    const recovery::HeightMap truth = recovery::TrueHeights(field);
    const recovery::HeightMap heights =
        recovery::Integrate(recovery::TrueGradients(field), recovery::Integration::Dct).heights;
    ShapeView view(nullptr);
    view.resize(560, 274);
    view.setShapes(truth, heights, Lighting::of(ModelMatte, 0.5, -0.3, 0.5f, 16));
    view.setWireframe(wireframe);
    QImage frame(view.size(), QImage::Format_RGB32);
    std::vector<double> steps;
    double azimuth = ShapeView::StartAzimuth;
    for (auto _ : state) {
        const auto start = Clock::now();
        view.setTurn(azimuth += 1, ShapeView::StartElevation);
        QPainter painter(&frame);
        view.paint(painter, view.size());
        painter.end();
        steps.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(steps.begin(), steps.end());
    if (!steps.empty()) {
        state.counters["median_ms"] = steps[steps.size() / 2];
        state.counters["p99_ms"] = steps[std::min(steps.size() - 1, steps.size() * 99 / 100)];
    }
}

void Profile(benchmark::State &state, profile::Axis axis)
{
    Form1 &form = loadedForm();
    const profile::Axis before = form.state().profileAxis;
    form.setProfileAxis(axis);
    for (auto _ : state)
        form.profilePanel()->drawProfile();
    form.setProfileAxis(before);
}

BENCHMARK_CAPTURE(RenderMap, matte, ModelMatte, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RenderMap, glossy, ModelGlossy, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RenderMap, rocky, ModelRocky, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RenderFloor, matte, ModelMatte)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RenderFloor, glossy, ModelGlossy)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RenderFloor, rocky, ModelRocky)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RenderMapOverFloor, matte, ModelMatte)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RenderMapOverFloor, glossy, ModelGlossy)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RenderMapOverFloor, rocky, ModelRocky)->Unit(benchmark::kMillisecond);
BENCHMARK(Probe)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RenderMap, threads_matte, ModelMatte, 0)->Name("RenderMapThreads/matte")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(RenderMap, threads_glossy, ModelGlossy, 0)->Name("RenderMapThreads/glossy")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(RenderMap, threads_rocky, ModelRocky, 0)->Name("RenderMapThreads/rocky")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(RenderMap, four_matte, ModelMatte, 4)->Name("RenderMapFourThreads/matte")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(RenderMap, four_glossy, ModelGlossy, 4)->Name("RenderMapFourThreads/glossy")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(RenderMap, four_rocky, ModelRocky, 4)->Name("RenderMapFourThreads/rocky")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DragFrame)->Name("DragFrame/glossy")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DragFrameLab)->Name("DragFrame/lab")->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(120);
BENCHMARK(DragFrameLab)->Name("DragFrame/lab/windows")->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(120);
BENCHMARK_CAPTURE(SolidsFrame, solid, false)->Name("SolidsFrame/solid/256")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(SolidsFrame, wire, true)->Name("SolidsFrame/wire/256")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Profile, gradient, profile::AxisGradient)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Profile, angle, profile::AxisAngle)->Unit(benchmark::kMicrosecond);

// The sphere of the map on show into the sphere window's image, its geometry
// reused from one drawing to the next as after every map of a drag.
void RenderSphere(benchmark::State &state, Model model, int threads)
{
    Form1 &form = loadedForm();
    const auto in = sphere::SphereInputs::of(inputsOf(form, model, threads), sphere::ShownBackground());
    sphere::SphereRenderer renderer;
    QImage &image = form.sphereWindow()->findChild<PictureBox *>(QStringLiteral("Sphere"))->image();
    for (auto _ : state) {
        renderer.render(in, PixelTarget::of(image));
        benchmark::ClobberMemory();
    }
    state.counters["threads"] = ThreadsFor(in.map.threads, renderer.geometry().size());
}

BENCHMARK_CAPTURE(RenderSphere, matte, ModelMatte, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RenderSphere, glossy, ModelGlossy, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RenderSphere, rocky, ModelRocky, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RenderSphere, threads_matte, ModelMatte, 0)->Name("RenderSphereThreads/matte")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(RenderSphere, threads_glossy, ModelGlossy, 0)->Name("RenderSphereThreads/glossy")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(RenderSphere, threads_rocky, ModelRocky, 0)->Name("RenderSphereThreads/rocky")->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    loadedControls.reset();
    loaded.reset(); // before the application goes
    return 0;
}
