#include "mappixels.h"

namespace reflectance {

namespace {

struct Position {
    float centredX, centredY;
    float pointP, pointQ;
};

inline Position positionOf(int x, int y, float width, float height, float mapScale)
{
    Position at;
    at.centredX = rt::storeFloat(double(x) - double(width) / 2.0);
    at.centredY = rt::storeFloat(double(y) - double(height) / 2.0);
    at.pointP = rt::storeFloat(rt::checkedDivide(at.centredX, mapScale));
    at.pointQ = rt::storeFloat(rt::checkedDivide(at.centredY, mapScale));
    return at;
}

// One model's walk. OnPixel receives (x, y, position, cos i, brightness) and
// is called for every position, lit or not; brightness is meaningful only
// where cos i > 0.
template <Model M, typename OnPixel>
inline void walk(const MapInputs &in, OnPixel &&onPixel)
{
    const double cosG = M == ModelGlossy ? std::cos(PhaseAngleOf(in.sourceP, in.sourceQ)) : 0.0;
    const float w = in.width;
    for (int x = 0; float(x) <= w; ++x) {
        const float h = in.height;
        for (int y = 0; float(y) <= h; ++y) {
            const Position at = positionOf(x, y, w, h, in.mapScale);
            double e = 0.0;
            if constexpr (M != ModelMatte)
                e = EmissionAngleOf(at.centredX, at.centredY, in.mapScale);
            const double c = CosIncidenceOf(at.pointP, at.pointQ, in.sourceP, in.sourceQ, 1.0, 1.0);
            const double i = IncidenceAngleOf(c);
            double brightness = 0.0;
            if (c > 0.0) {
                if constexpr (M == ModelMatte)
                    brightness = MatteBrightness(c);
                else if constexpr (M == ModelGlossy)
                    brightness = GlossyBrightness(std::cos(i), std::cos(e), cosG, in.specularFraction,
                                                  in.peakSharpness);
                else
                    brightness = RockyBrightness(std::cos(i), std::cos(e));
            }
            onPixel(x, y, at, c, brightness);
        }
    }
}

template <Model M>
void renderModel(const MapInputs &in, const PixelTarget &target)
{
    const Bands bands = Bands::from(in.levels, in.tolerances);
    walk<M>(in, [&](int x, int y, const Position &at, double c, double brightness) {
        Colour colour;
        if (c > 0.0) {
            const float gray = rt::storeFloat(brightness * 255.0);
            colour = LitColour(brightness, gray, at.centredX, at.centredY, bands);
        } else {
            colour = ShadowColour(c, at.centredX, at.centredY);
        }
        if (x < target.width && y < target.height)
            target.bits[std::ptrdiff_t(y) * target.stride + x] = colour.argb();
    });
}

template <Model M>
double floorModel(const MapInputs &in)
{
    double sum = 0.0;
    walk<M>(in, [&](int, int, const Position &, double c, double brightness) { sum += c + brightness; });
    return sum;
}

} // namespace

void RenderMapPixels(const MapInputs &inputs, const PixelTarget &target)
{
    switch (inputs.model) {
    case ModelGlossy:
        renderModel<ModelGlossy>(inputs, target);
        break;
    case ModelRocky:
        renderModel<ModelRocky>(inputs, target);
        break;
    default:
        renderModel<ModelMatte>(inputs, target);
        break;
    }
}

double EvaluateMapFloor(const MapInputs &inputs)
{
    switch (inputs.model) {
    case ModelGlossy:
        return floorModel<ModelGlossy>(inputs);
    case ModelRocky:
        return floorModel<ModelRocky>(inputs);
    default:
        return floorModel<ModelMatte>(inputs);
    }
}

} // namespace reflectance
