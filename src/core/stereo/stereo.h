// SPDX-License-Identifier: GPL-3.0-or-later
// Photometric stereo: a surface imaged under K sources, and every pixel's
// orientation recovered from its K brightnesses through the map's own
// models. The frame is the surface's: x to the right, y downward, the normal
// (p, q, 1) and a source's direction (ps, qs, 1), (ps, qs) the source
// gradient in the map's frame, so that cos i is the map's.
#pragma once

#include "reflectance/models.h"
#include "runtime/cancel.h"
#include "runtime/colour.h"
#include "surface/surface.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <vector>

namespace recovery {

// How many sources a recovery takes: three to tell an orientation and an
// albedo, twelve at most.
inline constexpr int FewestSources = 3;
inline constexpr int MostSources = 12;

// A source as the main window's two angle fields give it, in degrees, b counted upwards.
struct SourceAngles {
    float a = 0, b = 0;
    friend bool operator==(const SourceAngles &, const SourceAngles &) = default;
};

// The sources at start after the main window's own: (30 ; 20), then these two.
inline constexpr std::array<SourceAngles, FewestSources> StartSources{{{30, 20}, {-30, 20}, {0, -35}}};

// The sources of a recovery, in order; any count, SourcesFaultOf says whether it serves.
class SourceList {
public:
    SourceList() = default;
    SourceList(std::initializer_list<SourceAngles> sources) : items_(sources) {}
    template <std::size_t N> SourceList(const std::array<SourceAngles, N> &sources) : items_(sources.begin(), sources.end()) {}
    explicit SourceList(std::span<const SourceAngles> sources) : items_(sources.begin(), sources.end()) {}

    int size() const { return int(items_.size()); }
    SourceAngles &operator[](std::size_t k) { return items_[k]; }
    const SourceAngles &operator[](std::size_t k) const { return items_[k]; }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }
    void push_back(const SourceAngles &source) { items_.push_back(source); }
    void erase(std::size_t k) { items_.erase(items_.begin() + std::ptrdiff_t(k)); }
    operator std::span<const SourceAngles>() const { return items_; }
    friend bool operator==(const SourceList &, const SourceList &) = default;

private:
    std::vector<SourceAngles> items_;
};

struct StereoInputs {
    reflectance::Model model = reflectance::ModelMatte;
    float s = 0.5f, n = 16; // the glossy paint's share and sharpness
    SourceList sources = StartSources;
    double noise = 0;      // the standard deviation of the Gaussian noise added to each brightness
    uint32_t seed = 1;     // the same seed, the same noise on every platform
    bool quantize = false; // each brightness stored as one of 256 grey levels, as a camera does
    int threads = 0;       // as reflectance::MapInputs::threads counts them
};

// Source k's light, its gradient in the map's frame as the main window turns the angles.
reflectance::Lighting LightingOf(const StereoInputs &in, int k);

// Why the sources cannot recover orientations: fewer than FewestSources or
// more than MostSources of them (first their count); two of them the same
// direction (first and second, counted from 1); or all their directions in
// one plane, the matrix of their unit directions singular or nearly so (its
// least singular value below a thousandth of its largest).
struct SourcesFault {
    enum Kind { Same, Coplanar, Count } kind = Same;
    int first = 0, second = 0;
    int sources = FewestSources; // how many there are
    // As the window says it.
    QString message() const;
};
std::optional<SourcesFault> SourcesFaultOf(const SourceList &sources);

// The fault's message; none where the sources can recover orientations.
std::optional<QString> SourcesRefusal(const SourceList &sources);

// The brightness φ each pixel shows under each source, before colouring, and
// the orientation it truly has, row by row. A pixel that a source does not
// light (cos i <= 0) truly has no brightness there (lit 0, phi 0 before the
// noise): lit is the truth, which the recovery never reads. One image per
// source of the inputs; three, empty, for images typed by hand.
struct StereoImages {
    int columns = 0, rows = 0;
    std::vector<uint8_t> inside; // 1 on the surface's domain
    std::vector<float> trueP, trueQ;
    std::vector<std::array<double, 3>> trueNormal; // UnitNormalOf(trueP, trueQ), as ImageUnder fills it
    std::vector<std::vector<double>> phi = std::vector<std::vector<double>>(FewestSources);
    std::vector<std::vector<uint8_t>> lit = std::vector<std::vector<uint8_t>>(FewestSources);

    int sources() const { return int(phi.size()); }
    std::size_t size() const { return inside.size(); }
    std::size_t at(int c, int r) const { return std::size_t(r) * std::size_t(columns) + std::size_t(c); }
    bool litByAll(std::size_t i) const
    {
        if (lit.size() == 3)
            return lit[0][i] && lit[1][i] && lit[2][i];
        return std::all_of(lit.begin(), lit.end(), [i](const std::vector<uint8_t> &under) { return under[i] != 0; });
    }
};

// The images of a field of orientations (columns x rows, row by row; inside 1
// on its domain): each lit brightness by the surface's one-point rule
// (surface::BrightnessOf), then Gaussian noise of the inputs' σ added to
// every brightness of the domain, shadowed or not (for the first source's
// pixels of the domain in row order, then the second's, and so on, from a 64-bit Mersenne twister seeded with the seed, by Box-Muller),
// then, with noise or quantizing, clipped to [0, 1] as a camera clips, and
// where quantizing rounded to round(255 φ) / 255. Raises
// rt::RuntimeError where the model's arithmetic fails, as the map does.
StereoImages ImageUnder(int columns, int rows, std::span<const float> p, std::span<const float> q,
                        std::span<const uint8_t> inside, const StereoInputs &in);

// The images of a height field's orientations.
inline StereoImages ImageUnder(const surface::HeightField &field, const StereoInputs &in)
{
    return ImageUnder(field.columns, field.rows, field.p, field.q, field.inside, in);
}

enum class PixelStatus : uint8_t {
    Outside,   // not on the surface's domain
    Recovered,
    // Too few sources light it: a brightness at or below DarkLevel, where
    // the noise cannot tell it from a shadow, under some source (matte with
    // more than three sources: fewer than three brightnesses above it and
    // below 1 whose sources are not in one plane). Not recovered.
    Unlit,
    // More than one orientation fits its brightnesses within the noise, or
    // (matte) the closed form's normal faces away or lies at the horizon: not recovered.
    Ambiguous,
    // Even the best orientation misses its brightnesses by more than the
    // noise allows (its cost beyond NoFitCost): the model does not explain
    // them. Not recovered.
    NoFit,
};

// The name the command line writes: "recovered", "unlit", "ambiguous", "no-fit", "outside".
const char *StatusName(PixelStatus status);

// The counts of each status over the domain; the pixels the truth calls
// shadowed under some source that every brightness shows lit, and the
// pixels lit by all that some brightness shows dark; over the recovered pixels, the angular error in degrees: the
// median is the middle value (the mean of the two middle ones for an even
// count), p95 the value of rank ceil(0.95 R) counted from the smallest; all
// 0 where R is 0.
struct Summary {
    std::size_t recovered = 0, domain = 0, unlit = 0, ambiguous = 0, noFit = 0;
    std::size_t shadowedSeenLit = 0, litSeenDark = 0;
    double mean = 0, median = 0, p95 = 0, max = 0;
};

// The summary as one line, every error with four decimals and '.':
// "recovered 31387 of 41684 pixels (unlit 10297, ambiguous 0, no fit 0); angular error mean 0.0000°, "
// "median 0.0000°, p95 0.0000°, max 0.0001°"; where nothing is recovered,
// "recovered 0 of D pixels (unlit U, ambiguous A, no fit F); no angular error".
QString SummaryLine(const Summary &summary);

// Per pixel, row by row: the recovered gradient and unit normal (0 where not
// recovered), the albedo the closed form gives (0 where the search
// recovered the pixel, which takes the albedo as 1), the angle in degrees
// between the recovered and the true normal, and the status.
struct Recovery {
    int columns = 0, rows = 0;
    std::vector<float> p, q;
    std::vector<std::array<double, 3>> normal;
    std::vector<double> albedo;
    std::vector<double> errorDegrees;
    std::vector<PixelStatus> status;
    Summary summary;

    std::size_t at(int c, int r) const { return std::size_t(r) * std::size_t(columns) + std::size_t(c); }
};

// The ways of recovering orientations from the images, a row each: its name,
// the fewest and the most sources it takes and which models it serves.
// Recover takes the first row that serves the model.
enum class Method : uint8_t { ClosedForm, Search };

struct MethodEntry {
    Method method;
    const char *name;
    int sources; // the fewest
    int mostSources;
    bool (*serves)(const reflectance::ModelEntry &model);
};

namespace methods {
inline bool linearInNormal(const reflectance::ModelEntry &model) { return model.linearInNormal; }
inline bool any(const reflectance::ModelEntry &) { return true; }
} // namespace methods

inline constexpr std::array<MethodEntry, 2> Methods{{
    {Method::ClosedForm, "closed form", FewestSources, MostSources, methods::linearInNormal},
    {Method::Search, "search", FewestSources, MostSources, methods::any},
}};

const MethodEntry &MethodFor(reflectance::Model model);

// A brightness at or below this is taken for a shadow: three times what the
// noise leaves uncertain in it (σ and the grey level's rounding together),
// so that a shadowed brightness lies above it once in some 700; 0 for exact
// images.
double DarkLevel(const StereoInputs &in);

// The 1 − 10⁻⁴ quantiles of χ² with 1 to MostSources − 2 degrees of
// freedom, to two decimals.
inline constexpr std::array<double, MostSources - 2> ChiSquareBounds{15.14, 18.42, 21.11, 23.51, 25.74,
                                                                     27.86, 29.88, 31.83, 33.72, 35.56};

// The cost Σ (R_k − φ_k)² beyond which no orientation explains a pixel's
// brightnesses: with K brightnesses and two unknowns, the 1 − 10⁻⁴ quantile
// of χ² with K − 2 degrees of freedom (15.14 for three sources) times the
// variance the noise leaves in one brightness (σ² and the grey level's
// 1/(12 · 255²)), and 10⁻⁸, a miss far below a grey level, for exact images.
double NoFitCost(const StereoInputs &in);

// Every pixel's orientation from its K brightnesses, as they show: a
// brightness at or below DarkLevel is a shadow. Matte: with three sources
// and all three brightnesses lit and below 1, the closed form n ρ = S⁻¹ φ, S
// the rows of the unit source directions; with more, the least squares
// n ρ = (SₗᵀSₗ)⁻¹ Sₗᵀ φₗ over the brightnesses lit and below 1, which needs
// three of them whose sources are not in one plane (as SourcesFaultOf
// judges them), else the pixel is unlit. Otherwise (the glossy paint, the
// rocky surface, and a matte pixel lit by all whose brightnesses clipped at 1
// leave the closed form too few) the orientation minimising Σ (R_k(p, q) − φ_k)², searched from a table over angle space
// and refined by Levenberg-Marquardt from every start that may lead to a
// minimum of its own; where even the best costs more than NoFitCost, the
// pixel has no fit; where a second orientation fits within the noise, or
// the minimum is a valley, the pixel is ambiguous; the search needs every
// brightness lit. Spread over the cores by rows. The sources must pass
// SourcesRefusal; images whose arrays differ from their size, or that
// another number of sources made, are refused (std::invalid_argument).
Recovery Recover(const StereoImages &images, const StereoInputs &in);
// The same into out, empty or as an earlier recovery left it, whose storage
// is kept from one recovery to the next. cancel, where given, is polled at
// every row; a stop raises rt::Cancelled and leaves out unfinished.
void Recover(const StereoImages &images, const StereoInputs &in, Recovery &out,
             const rt::CancelToken *cancel = nullptr);

// The figures of a recovery of these images under these inputs, as Recover gives them.
Summary SummaryOf(const StereoImages &images, const Recovery &recovery, const StereoInputs &in);

// The header "x,y,p,q,p_true,q_true,error_deg,status", then one line per
// pixel of the domain in row order: its column and row, the recovered
// gradient (empty where not recovered), the true one (q downward as in the
// map's CSV), the angular error in degrees (empty where not recovered) and
// the status. Every number reads back to the same float or double; '.'
// whatever the locale.
QByteArray RecoveryValuesCsv(const StereoImages &images, const Recovery &recovery);

// The angle in degrees between the normals of two gradients.
double AngleBetween(double p1, double q1, double p2, double q2);

// The unit normal of gradient (p, q): (p, q, 1) / sqrt(1 + p² + q²).
std::array<double, 3> UnitNormalOf(double p, double q);

// --- colours -----------------------------------------------------------------

// A unit normal as RGB, the convention of normal maps: x to the right, y
// upward, z toward the viewer, each component (c + 1) / 2 · 255 rounded, so
// (p, q, 1) of this frame (y downward) shows as (p, −q, 1). The viewer's
// direction is (128, 128, 255).
Colour NormalColourOf(const std::array<double, 3> &normal);

// The error image's scale runs from 0° to this, clipped there.
inline constexpr double ErrorScaleTop = 5;

// An angular error's colour on the scale: dark blue at 0°, through cyan,
// green and yellow, to red at ErrorScaleTop and above.
Colour ErrorColourOf(double degrees);

// The pictures' colours of pixels with no orientation to show.
inline constexpr Colour OutsideColour = Colour::rgb(255, 255, 255);
inline constexpr Colour UnlitColour = Colour::rgb(0, 0, 0);
inline constexpr Colour AmbiguousColour = Colour::rgb(255, 0, 255);
inline constexpr Colour NoFitColour = Colour::rgb(128, 128, 128);

// The recovered normals (Format_RGB32), unrecovered pixels in their colours.
QImage RecoveredNormalImage(const Recovery &recovery);
// The true normals of the domain, outside in OutsideColour.
QImage TrueNormalImage(const StereoImages &images);
// The angular error of each recovered pixel on the error scale.
QImage ErrorImage(const Recovery &recovery);

// --- the picture on the map ----------------------------------------------------

// What the map needs to draw the isophotes of one pixel, one per source:
// each source's light (as the map draws it), the pixel's brightness under it
// and whether it has one, its true orientation, and the orientations where
// all its brightnesses are met, the one recovered first (empty where none
// fits or some brightness is dark).
struct PixelIsophotes {
    std::vector<reflectance::Lighting> lights;
    std::vector<double> phi;
    std::vector<uint8_t> lit;
    float trueP = 0, trueQ = 0;
    std::vector<std::array<double, 2>> crossings;
};

PixelIsophotes IsophotesAt(const StereoImages &images, const StereoInputs &in, int c, int r);

} // namespace recovery
