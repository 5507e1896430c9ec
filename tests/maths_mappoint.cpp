// SPDX-License-Identifier: GPL-3.0-or-later
// The map renderer against the one-point rule it must agree with everywhere,
// and the reuse of what a render hands to the next.
#include "reflectance/mappixels.h"

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

using namespace reflectance;

namespace {

MapInputs inputs(Model model, double sourceP, double sourceQ, float scale = 50.014137f, float s = 0.5f, float n = 16)
{
    MapInputs in;
    in.model = model;
    in.mapScale = scale;
    in.sourceP = sourceP;
    in.sourceQ = sourceQ;
    in.specularFraction = s;
    in.peakSharpness = n;
    for (int k = 0; k < BandCount; ++k) {
        in.levels[k] = float(0.9 - k * 0.1);
        in.tolerances[k] = 0.005f;
    }
    return in;
}

// One column and one row wider than the map, so that the last ones walked
// (x = W, y = H) would show if they were stored.
QImage rendered(MapRenderer &renderer, const MapInputs &in)
{
    QImage image(298, 298, QImage::Format_RGB32);
    image.fill(0xFF123456u);
    renderer.render(in, PixelTarget::of(image));
    return image;
}

QImage onePointAtATime(const MapInputs &in)
{
    QImage image(298, 298, QImage::Format_RGB32);
    image.fill(0xFF123456u);
    for (int x = 0; x < 298; ++x)
        for (int y = 0; y < 298; ++y)
            image.setPixel(x, y, MapPixelAt(in, x, y).argb());
    return image;
}

// The first pixel where two images differ, for the failure message.
std::string firstDifference(const QImage &a, const QImage &b)
{
    for (int x = 0; x < a.width(); ++x)
        for (int y = 0; y < a.height(); ++y)
            if (a.pixel(x, y) != b.pixel(x, y)) {
                std::ostringstream at;
                at << "(" << x << ", " << y << "): " << std::hex << a.pixel(x, y) << " vs " << b.pixel(x, y);
                return at.str();
            }
    return "none";
}

struct Scene {
    std::string name;
    MapInputs in;
};

std::vector<Scene> scenes()
{
    std::vector<Scene> all;
    for (Model model : {ModelMatte, ModelGlossy, ModelRocky}) {
        const std::string m = model == ModelMatte ? "matte" : model == ModelGlossy ? "glossy" : "rocky";
        all.push_back({m + " overhead", inputs(model, 0, 0)});
        all.push_back({m + " at 30 and 20 degrees", inputs(model, 0.57735026, -0.36397022)});
        all.push_back({m + " near the horizon", inputs(model, 5.67128182, 1.0)});
        all.push_back({m + " at a small scale", inputs(model, -0.839099646, -1.73205078, 5)});
        all.push_back({m + " at a negative scale", inputs(model, 0.57735026, -0.36397022, -57.28996f)});
    }
    all.push_back({"glossy with a share above one", inputs(ModelGlossy, 0.57735026, -0.36397022, 50.014137f, 1.5f)});
    // Gradients near the float range: cos i and cos e both come out of atan near pi/2.
    all.push_back({"rocky at the smallest scale", inputs(ModelRocky, 0, 0, 5.7295779e-37f)});
    all.push_back({"glossy with a flat peak", inputs(ModelGlossy, 0.57735026, -0.36397022, 50.014137f, 0.5f, 0)});
    // The short way to a glossy or rocky pixel, where its bounds are widest
    // or a band's edge runs through them.
    all.push_back({"glossy with a sharp peak", inputs(ModelGlossy, 0.57735026, -0.36397022, 50.014137f, 0.5f, 1000)});
    all.push_back({"glossy with a peak below one", inputs(ModelGlossy, 0.57735026, -0.36397022, 50.014137f, 0.5f, 0.5f)});
    all.push_back({"glossy all peak", inputs(ModelGlossy, -0.2, 0.1, 50.014137f, 1, 16)});
    for (Model model : {ModelGlossy, ModelRocky}) {
        MapInputs wide = inputs(model, 0.57735026, -0.36397022);
        wide.tolerances.fill(0.04f);
        all.push_back({std::string(model == ModelGlossy ? "glossy" : "rocky") + " with wide bands", wide});
    }
    return all;
}

// On every instruction set the lanes were compiled for that this processor
// runs, each tried in turn.
TEST(MapRenderer, EveryPixelIsTheOnePointRule)
{
    const std::vector<int64_t> targets = hwy::SupportedAndGeneratedTargets();
    for (const Scene &scene : scenes()) {
        SCOPED_TRACE(scene.name);
        const QImage expected = onePointAtATime(scene.in);
        for (const int64_t target : targets) {
            SCOPED_TRACE(hwy::TargetName(target));
            hwy::SetSupportedTargetsForTest(target);
            for (int threads : {1, 2, 0}) {
                SCOPED_TRACE("threads " + std::to_string(threads));
                MapInputs in = scene.in;
                in.threads = threads;
                MapRenderer renderer;
                const QImage image = rendered(renderer, in);
                EXPECT_TRUE(image == expected) << firstDifference(image, expected);
            }
        }
        hwy::SetSupportedTargetsForTest(0);
    }
}

// A render that keeps nothing for a failure must meet none: wherever every
// gradient is a float and the light is said not to fail, no position of the
// map fails, at the extremes of scale, source, share and sharpness.
TEST(MapRenderer, LightThatCannotFailFailsNowhere)
{
    std::vector<Scene> all = scenes();
    for (Model model : {ModelMatte, ModelGlossy, ModelRocky}) {
        for (float scale : {1e-45f, 5.7295779e-37f, 3e38f}) {
            for (double source : {0.0, 1e30, 0x1p256}) {
                all.push_back({"extreme", inputs(model, source, -source, scale, 1.0f, 1000)});
                all.push_back({"extreme", inputs(model, -source, source, scale, 0.0f, 0)});
            }
        }
    }
    int checked = 0;
    for (const Scene &scene : all) {
        SCOPED_TRACE(scene.name + ", scale " + std::to_string(scene.in.mapScale) + ", source " +
                     std::to_string(scene.in.sourceP));
        MapGeometry geometry;
        geometry.prepare(scene.in, 1);
        if (!geometry.columnsUsable || !geometry.rowsUsable || LightingMayFail(scene.in))
            continue;
        ++checked;
        EXPECT_NO_THROW(onePointAtATime(scene.in));
    }
    EXPECT_GT(checked, 40);

    const struct {
        Model model;
        double source;
        float s, n;
        bool mayFail;
    } cases[] = {
        {ModelMatte, 0.5, 0.5f, 16, false},     {ModelRocky, 0.5, 5.0f, -1e30f, false},
        {ModelGlossy, 0.5, 0.5f, 16, false},    {ModelGlossy, 0.5, 1.5f, 16, true},
        {ModelGlossy, 0.5, -0.5f, 16, true},    {ModelGlossy, 0.5, 0.5f, -1, true},
        {ModelGlossy, 0.5, 0.5f, 1001, true},   {ModelMatte, 1e300, 0.5f, 16, true},
        {ModelGlossy, 0.5, std::nanf(""), 16, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LightingMayFail(inputs(c.model, c.source, 0, 50, c.s, c.n)), c.mayFail)
            << c.model << " " << c.source << " " << c.s << " " << c.n;
}

// What a renderer keeps from one render to the next depends on the size and
// scale alone: a render after any change equals one by a fresh renderer.
TEST(MapRenderer, ReuseGivesTheSamePixelsAsAFreshRender)
{
    const std::vector<MapInputs> sequence{
        inputs(ModelMatte, 0.57735026, -0.36397022),
        inputs(ModelGlossy, 0.57735026, -0.36397022),                // now with cos e
        inputs(ModelRocky, -0.2, 0.3),                               // another source, same geometry
        inputs(ModelRocky, -0.2, 0.3, 57.28996f),                    // another scale
        inputs(ModelMatte, 0.1, 0.1, 57.28996f),                     // back to a model without cos e
        inputs(ModelGlossy, 0.1, 0.1, 50.014137f, 0.25f, 4),         // and back to the first scale
        inputs(ModelGlossy, 0.1, 0.1, std::nextafter(50.014137f, 60.0f)), // one float further
    };
    for (int threads : {1, 0}) {
        MapRenderer kept;
        for (std::size_t i = 0; i < sequence.size(); ++i) {
            SCOPED_TRACE("step " + std::to_string(i) + ", threads " + std::to_string(threads));
            MapInputs in = sequence[i];
            in.threads = threads;
            MapRenderer fresh;
            const QImage image = rendered(kept, in), expected = rendered(fresh, in);
            EXPECT_TRUE(image == expected) << firstDifference(image, expected);
        }
    }
}

TEST(MapRenderer, AnotherSizeRebuildsTheGeometry)
{
    MapRenderer kept;
    MapInputs in = inputs(ModelGlossy, 0.3, 0.2);
    rendered(kept, in);
    in.width = 101;
    in.height = 64;
    MapRenderer fresh;
    const QImage image = rendered(kept, in), expected = rendered(fresh, in);
    EXPECT_TRUE(image == expected) << firstDifference(image, expected);
    EXPECT_EQ(kept.geometry().columns.size(), 102u);
    EXPECT_EQ(kept.geometry().rows.size(), 65u);
}

} // namespace
