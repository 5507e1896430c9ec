// SPDX-License-Identifier: GPL-3.0-or-later
// The surfaces the program draws, one row each: what it is called, what it
// takes, its brightness and the bounds on it. Whatever differs from one model
// to the next is read from this table.
#pragma once

#include "reflectance/reflectance.h"

#include <QtGlobal>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>

namespace reflectance {

// The light a picture is drawn under: the model, the source gradient in the
// map's frame, the z terms of normal and source, the paint's s and n, and cos g.
struct Lighting {
    Model model = ModelMatte;
    double sourceP = 0, sourceQ = 0;
    double normalZ = 1, sourceZ = 1;
    float specularFraction = 0.5f, peakSharpness = 16;
    double cosPhase = 1;

    static Lighting of(Model model, double sourceP, double sourceQ, float s, float n, double normalZ = 1,
                       double sourceZ = 1)
    {
        return {model, sourceP, sourceQ, normalZ, sourceZ, s, n, std::cos(PhaseAngleOf(sourceP, sourceQ))};
    }
};

// A brightness with its derivatives in p and q, from the gradient's terms
// GradientTermsOf gives under the light's source. Held by a reference taken
// at construction, so that no row can leave it out or give none.
class SlopeOfGradient {
public:
    using Function = BrightnessSlope(const Lighting &light, const GradientTerms &at);
    constexpr SlopeOfGradient(Function &function) : function_(&function) {}
    BrightnessSlope operator()(const Lighting &light, const GradientTerms &at) const { return function_(light, at); }

private:
    Function *function_;
};

// Where one source's brightness may top out between the nodes of a grid of
// gradients rather than at one: toward the source itself and the half-way
// direction between it and the viewer, or anywhere along the fold where
// cos i / cos e reaches 1.
enum class Crest : uint8_t { TowardSource, AlongFold };

// A model without a section in the side panel.
inline constexpr int16_t NoProfileSection = -1;

// How the renderer's lanes draw a model: its brightness as cos i clipped at
// 1, by one of the two bounds that have lane versions, or position by
// position as the one-point rule does (the choice of a model with no lane
// code of its own).
enum class LaneRule : uint8_t { OnePointRule, CosIncidence, GlossyBounds, RockyBounds };

struct ModelEntry {
    Model model;
    // On the command line, in the names of saved files ("velinora-glossy-30-20")
    // and in the figures' descriptions.
    const char *name;
    // In the command line's help: "the section of the glossy paint".
    const char *phrase;
    // As the sphere window's status line names the surface, and on the button
    // that draws its map: source texts of the translations, context "Models".
    const char16_t *caption;
    const char16_t *buttonCaption;
    // Its brightness takes cos e.
    bool needsEmission;
    // The map hands it the cosine of the incidence angle, not cos i itself.
    bool takesIncidenceAngle;
    // The side panel's code for its section along the p axis.
    int16_t profileSection;
    // The brightness from the cosine of incidence and cos e (1 where not needed).
    double (*brightness)(const Lighting &light, double cosI, double cosE);
    // Bounds on that brightness from cos i = c alone, so that most pixels
    // need no incidence angle; none for a model exact and cheap already.
    BrightnessBounds (*bounds)(const Lighting &light, double c, double cosE);
    // Whether it has those bounds: a flag of its own, for a null test of the
    // function is no constant expression under the sanitizers.
    bool hasBounds;
    // Whether its s and n can make a position fail whose gradient is a
    // float; none where they never can.
    bool (*paintMayFail)(float s, float n);
    // The same brightness as a function of the gradient with its
    // derivatives, as photometric stereo searches it; beyond a source's
    // shadow line the formula runs on, so that the search crosses it smoothly.
    SlopeOfGradient slope;
    Crest crest;
    // Its brightness is cos i (clipped at 1): three of them give the albedo
    // times the normal in closed form.
    bool linearInNormal;
    LaneRule lanes = LaneRule::OnePointRule;
};

namespace models {

inline double matte(const Lighting &, double cosI, double) { return MatteBrightness(cosI); }

inline double glossy(const Lighting &light, double cosI, double cosE)
{
    return GlossyBrightness(cosI, cosE, light.cosPhase, light.specularFraction, light.peakSharpness);
}

inline BrightnessBounds glossyBounds(const Lighting &light, double c, double cosE)
{
    return GlossyBrightnessBounds(c, cosE, light.cosPhase, light.specularFraction, light.peakSharpness);
}

// A base below 2 to a power of at most 1000, a share within [0, 1]: the
// brightness lies within [0, 1]. Any other power may overflow, any other
// share take the brightness beyond the grey levels.
inline bool glossyPaintMayFail(float s, float n) { return !(s >= 0.0f && s <= 1.0f && n >= 0.0f && n <= 1000.0f); }

inline double rocky(const Lighting &, double cosI, double cosE) { return RockyBrightness(cosI, cosE); }

inline BrightnessBounds rockyBounds(const Lighting &, double c, double cosE) { return RockyBrightnessBounds(c, cosE); }

inline BrightnessSlope matteSlope(const Lighting &, const GradientTerms &at) { return MatteBrightnessSlope(at); }

inline BrightnessSlope glossySlope(const Lighting &light, const GradientTerms &at)
{
    return GlossyBrightnessSlope(at, light.cosPhase, light.specularFraction, light.peakSharpness);
}

inline BrightnessSlope rockySlope(const Lighting &, const GradientTerms &at) { return RockyBrightnessSlope(at); }

} // namespace models

// The first row also stands for a code that no row has (ModelNone).
inline constexpr std::array<ModelEntry, 3> Models{{
    {.model = ModelMatte,
     .name = "matte",
     .phrase = "the matte surface",
     .caption = u"" QT_TRANSLATE_NOOP("Models", "матовая"),
     .buttonCaption = u"" QT_TRANSLATE_NOOP("Models", "Матовая (ламбертова) поверхность ф = cos i"),
     .needsEmission = false,
     .takesIncidenceAngle = false,
     .profileSection = 1,
     .brightness = models::matte,
     .bounds = nullptr,
     .hasBounds = false,
     .paintMayFail = nullptr,
     .slope = models::matteSlope,
     .crest = Crest::TowardSource,
     .linearInNormal = true,
     .lanes = LaneRule::CosIncidence},
    {.model = ModelGlossy,
     .name = "glossy",
     .phrase = "the glossy paint",
     .caption = u"" QT_TRANSLATE_NOOP("Models", "глянцевая белая краска"),
     .buttonCaption = u"" QT_TRANSLATE_NOOP("Models", "Глянцевая белая краска"),
     .needsEmission = true,
     .takesIncidenceAngle = true,
     .profileSection = 0,
     .brightness = models::glossy,
     .bounds = models::glossyBounds,
     .hasBounds = true,
     .paintMayFail = models::glossyPaintMayFail,
     .slope = models::glossySlope,
     .crest = Crest::TowardSource,
     .linearInNormal = false,
     .lanes = LaneRule::GlossyBounds},
    {.model = ModelRocky,
     .name = "rocky",
     .phrase = "the rocky surface",
     .caption = u"" QT_TRANSLATE_NOOP("Models", "каменистая"),
     .buttonCaption = u"" QT_TRANSLATE_NOOP("Models", "Каменистая поверхность ф = cos i / cos e"),
     .needsEmission = true,
     .takesIncidenceAngle = true,
     .profileSection = NoProfileSection,
     .brightness = models::rocky,
     .bounds = models::rockyBounds,
     .hasBounds = true,
     .paintMayFail = nullptr,
     .slope = models::rockySlope,
     .crest = Crest::AlongFold,
     .linearInNormal = false,
     .lanes = LaneRule::RockyBounds},
}};

constexpr const ModelEntry &EntryOf(Model model)
{
    for (const ModelEntry &entry : Models) {
        if (entry.model == model)
            return entry;
    }
    return Models.front();
}

inline bool NeedsEmission(Model model) { return EntryOf(model).needsEmission; }

// The model whose section the side panel shows for this code; none for another.
constexpr std::optional<Model> ModelOfProfileSection(int16_t section)
{
    for (const ModelEntry &entry : Models) {
        if (entry.profileSection != NoProfileSection && entry.profileSection == section)
            return entry.model;
    }
    return std::nullopt;
}

// Calls f with the model as a compile-time constant, for walks made per
// model; a code that no row has is the first row's. Always inlined, as the
// switch it stands for would be, so that a per-pixel caller keeps f inline.
template <typename F, std::size_t I = 1>
[[gnu::always_inline]] inline decltype(auto) ForModel(Model model, F &&f)
{
    if constexpr (I < Models.size()) {
        if (model == Models[I].model)
            return f(std::integral_constant<Model, Models[I].model>{});
        return ForModel<F, I + 1>(model, std::forward<F>(f));
    } else {
        return f(std::integral_constant<Model, Models.front().model>{});
    }
}

} // namespace reflectance
