// SPDX-License-Identifier: GPL-3.0-or-later
// The table of models: names and captions as the program shows them, what
// each model takes and its brightness; and the small rules that the window
// and the command line share.
#include "figures/mapfigure.h"
#include "figures/profilefigure.h"
#include "oracle.h"
#include "reflectance/fieldvalues.h"
#include "reflectance/models.h"
#include "sphere/sphere.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace reflectance;

namespace {

struct ModelTexts {
    Model model;
    const char *name;
    const char16_t *caption;
    const char16_t *button;
    bool needsEmission;
    std::optional<int16_t> section;
};

const ModelTexts Expected[] = {
    {ModelMatte, "matte", u"матовая", u"Матовая (ламбертова) поверхность ф = cos i", false, int16_t(1)},
    {ModelGlossy, "glossy", u"глянцевая белая краска", u"Глянцевая белая краска", true, int16_t(0)},
    {ModelRocky, "rocky", u"каменистая", u"Каменистая поверхность ф = cos i / cos e", true, std::nullopt},
};

TEST(ModelTable, NamesCaptionsAndWhatEachTakes)
{
    ASSERT_EQ(Models.size(), std::size(Expected));
    for (std::size_t k = 0; k < Models.size(); ++k) {
        const ModelTexts &e = Expected[k];
        const ModelEntry &row = EntryOf(e.model);
        EXPECT_EQ(&row, &Models[k]) << e.name << ": in the order the command line lists them";
        EXPECT_STREQ(row.name, e.name);
        EXPECT_EQ(QString::fromUtf16(row.caption), QString::fromUtf16(e.caption)) << e.name;
        EXPECT_EQ(QString::fromUtf16(row.buttonCaption), QString::fromUtf16(e.button)) << e.name;
        EXPECT_EQ(NeedsEmission(e.model), e.needsEmission) << e.name;
        EXPECT_EQ(ModelOfProfileSection(row.profileSection), e.section ? std::optional(e.model) : std::nullopt)
            << e.name;
        EXPECT_EQ(figures::ModelName(e.model), QString::fromLatin1(e.name));
        EXPECT_EQ(figures::ModelNamed(QString::fromLatin1(e.name)), e.model);
    }
    EXPECT_EQ(figures::ModelNames(), (QStringList{u"matte"_qs, u"glossy"_qs, u"rocky"_qs}));
    EXPECT_EQ(figures::SectionNames(), (QStringList{u"glossy"_qs, u"matte"_qs}));
    EXPECT_EQ(profile::SectionGlossy, 0);
    EXPECT_EQ(profile::SectionMatte, 1);
    // No model: a map file named as such, drawn as the matte surface.
    EXPECT_EQ(figures::ModelName(ModelNone), u"map"_qs);
    EXPECT_EQ(figures::ModelNamed(u"Matte"_qs), std::nullopt);
    EXPECT_EQ(figures::ModelNamed(u"map"_qs), std::nullopt);
    EXPECT_EQ(&EntryOf(ModelNone), &EntryOf(ModelMatte));
    EXPECT_EQ(ForModel(ModelNone, [](auto m) { return decltype(m)::value; }), ModelMatte);
    for (const ModelEntry &row : Models)
        EXPECT_EQ(ForModel(row.model, [](auto m) { return decltype(m)::value; }), row.model) << row.name;
}

// Each row's brightness against the long double oracle: the matte surface
// cos i, the glossy paint with its peak and without, the rocky surface folded
// back below 1.
TEST(ModelTable, BrightnessAsTheFormulasHaveIt)
{
    const Lighting light = Lighting::of(ModelGlossy, 0.3, -0.4, 0.5f, 16);
    for (const auto &[cosI, cosE] : {std::pair{0.9, 0.95}, {0.3, 0.99}, {0.7, 0.6}, {0.99, 0.9}}) {
        const oracle::LD expected[] = {oracle::matte(cosI), oracle::glossy(cosI, cosE, light.cosPhase, 0.5L, 16),
                                       oracle::rocky(cosI, cosE)};
        for (std::size_t k = 0; k < Models.size(); ++k)
            EXPECT_NEAR(Models[k].brightness(light, cosI, cosE), double(expected[k]), 1e-14)
                << Models[k].name << " cos i " << cosI << ", cos e " << cosE;
    }
}

// Each row's brightness as a function of the gradient against the long
// double oracle of its formula at cos i and cos e of that gradient, and its
// derivatives in p and q against central differences of the oracle, for
// gradients on either side of the glossy peak's base and the rocky fold
// (the sources (30 ; 20), (-30 ; 20) and (0 ; -35) of the laboratory).
// The renderer's lanes draw a row by the rule the row names; the rule must
// be the row's own brightness, or a model would be drawn as another one.
TEST(ModelTable, EachRowsLaneRuleIsItsOwnBrightness)
{
    for (const ModelEntry &entry : Models) {
        const Lighting light = Lighting::of(entry.model, 0.3, -0.2, 0.5f, 16);
        switch (entry.lanes) {
        case LaneRule::CosIncidence:
            for (const double c : {0.0, 0.25, 0.5, 0.999, 1.0})
                EXPECT_EQ(entry.brightness(light, c, 1), std::min(c, 1.0)) << entry.name;
            break;
        case LaneRule::GlossyBounds:
            EXPECT_EQ(entry.bounds, &models::glossyBounds) << entry.name;
            break;
        case LaneRule::RockyBounds:
            EXPECT_EQ(entry.bounds, &models::rockyBounds) << entry.name;
            break;
        case LaneRule::OnePointRule:
            break;
        }
    }
}

TEST(ModelTable, SlopesAsTheFormulasHaveThem)
{
    using LD = oracle::LD;
    const std::pair<double, double> sources[] = {{0.57735026, -0.36397022}, {-0.57735026, -0.36397022}, {0.0, 0.70020754}};
    const std::pair<double, double> gradients[] = {{0, 0}, {0.3, -0.2}, {-0.6, 0.1}, {0.9, 0.5}, {0.45, -0.3},
                                                   {-1.2, -0.8}, {0.05, 0.6}, {2.0, -1.5}};
    for (const auto &[ps, qs] : sources) {
        const Lighting light = Lighting::of(ModelGlossy, ps, qs, 0.5f, 16);
        const LD sourceLength = std::sqrt(1 + LD(ps) * ps + LD(qs) * qs);
        // The oracle of row k at (p, q), in long double throughout.
        auto expected = [&](std::size_t k, LD p, LD q) {
            const LD cosI = oracle::cosIncidence(p, q, ps, qs), cosE = oracle::inverseNorm(p, q);
            switch (k) {
            case 0:
                return oracle::matte(cosI);
            case 1:
                return oracle::glossy(cosI, cosE, LD(light.cosPhase), 0.5L, 16);
            default:
                return oracle::rocky(cosI, cosE);
            }
        };
        for (const auto &[p, q] : gradients) {
            const GradientTerms at = GradientTermsOf(p, q, ps, qs, double(sourceLength));
            for (std::size_t k = 0; k < Models.size(); ++k) {
                SCOPED_TRACE(testing::Message() << Models[k].name << " at (" << p << ", " << q << ") under (" << ps
                                                << ", " << qs << ")");
                if (!(oracle::cosIncidence(p, q, ps, qs) > 0))
                    continue;
                const BrightnessSlope got = Models[k].slope(light, at);
                EXPECT_NEAR(got.value, double(expected(k, p, q)), 1e-13);
                // The map's brightness at the same cos i and cos e.
                EXPECT_NEAR(got.value, Models[k].brightness(light, at.cosI, at.cosE), 1e-13);
                const LD h = 1e-6L;
                const LD dp = (expected(k, p + h, q) - expected(k, p - h, q)) / (2 * h);
                const LD dq = (expected(k, p, q + h) - expected(k, p, q - h)) / (2 * h);
                const double scale = 1e-8 * (1 + std::fabs(double(dp)) + std::fabs(double(dq)));
                EXPECT_NEAR(got.dp, double(dp), scale);
                EXPECT_NEAR(got.dq, double(dq), scale);
            }
        }
    }
}

// Worked by hand: under the source (1, 0), |(1, 0, 1)| = sqrt 2, at the
// gradient (1, 0): cos i = 2 / 2 = 1, cos e = 1 / sqrt 2; d cos i / dp =
// (1 - 2 / 2) / 2 = 0, d cos i / dq = 0; d cos e / dp = -1 / (2 sqrt 2).
// The rocky ratio cos i / cos e = 2 / sqrt 2 = sqrt 2 > 1, folded to 1 / sqrt 2
// with d/dp = -(1 / sqrt 2) / 2.
TEST(ModelTable, SlopesWorkedByHand)
{
    const double r2 = std::sqrt(2.0);
    const GradientTerms at = GradientTermsOf(1, 0, 1, 0, r2);
    EXPECT_NEAR(at.cosI, 1, 1e-15);
    EXPECT_NEAR(at.cosIp, 0, 1e-15);
    EXPECT_NEAR(at.cosE, 1 / r2, 1e-15);
    EXPECT_NEAR(at.cosEp, -1 / (2 * r2), 1e-15);
    const Lighting light = Lighting::of(ModelRocky, 1, 0, 0.5f, 16);
    const BrightnessSlope rocky = EntryOf(ModelRocky).slope(light, at);
    EXPECT_NEAR(rocky.value, 1 / r2, 1e-15);
    EXPECT_NEAR(rocky.dp, -1 / (2 * r2), 1e-15);
    EXPECT_NEAR(rocky.dq, 0, 1e-15);
    // Matte at the source's own direction: cos i at its top, 1, where it does not move.
    const BrightnessSlope matte = EntryOf(ModelMatte).slope(light, at);
    EXPECT_NEAR(matte.value, 1, 1e-15);
    EXPECT_NEAR(matte.dp, 0, 1e-15);
}

// --- rules the window and the command line share --------------------------------

TEST(SharedRules, SlopeInDegrees)
{
    for (double slope : {0.0, 1.0, -0.57735026, 0.36397022, 5.67128182, -1e30}) {
        const oracle::LD expected = std::atan(oracle::LD(slope)) * 180 / oracle::LD(3.14159265);
        EXPECT_NEAR(DegreesOfSlope(slope), double(expected), 1e-12) << slope;
    }
    EXPECT_EQ(DegreesOfSlope(-0.25), -DegreesOfSlope(0.25));
}

// The map's frame has q downward: the marker's slope q, counted upward, goes in negated.
TEST(SharedRules, GradientToMapPosition)
{
    EXPECT_EQ(MapPointOf(0, 0, 50, 297, 297), QPointF(148.5, 148.5));
    EXPECT_EQ(MapPointOf(1, -0.5, 50, 297, 297), QPointF(198.5, 123.5));
    EXPECT_EQ(MapPointOf(-0.25, 0.25, 40, 101, 64), QPointF(40.5, 42.0));
    // The inverse of PositionAt, to within the float rounding of the gradient.
    const float scale = 50.014137f;
    for (const auto &[x, y] : {std::pair{0, 0}, {296, 17}, {148, 149}, {37, 250}}) {
        const MapPosition at = PositionAt(x, y, 297, 297, scale);
        const QPointF back = MapPointOf(at.pointP, at.pointQ, scale, 297, 297);
        EXPECT_NEAR(back.x(), x, 1e-4) << x << ", " << y;
        EXPECT_NEAR(back.y(), y, 1e-4) << x << ", " << y;
    }
}

TEST(SharedRules, ErrorTexts)
{
    const rt::RuntimeError overflow(rt::ErrorNumber::Overflow);
    EXPECT_EQ(rt::ErrorText(rt::ErrorForm::Message, overflow), u" Ошибка  № 6\r\nПереполнение"_qs);
    EXPECT_EQ(rt::ErrorText(rt::ErrorForm::CommandLine, overflow), u"error 6: Переполнение"_qs);
    EXPECT_EQ(rt::ErrorText(rt::ErrorForm::Message, 75, rt::describe(rt::ErrorNumber::PathFileAccess)),
              u" Ошибка  № 75\r\nОшибка доступа к пути/файлу"_qs);
    EXPECT_EQ(rt::ErrorText(rt::ErrorForm::CommandLine, 11, rt::describe(rt::ErrorNumber::DivisionByZero)),
              u"error 11: Деление на ноль"_qs);
    EXPECT_EQ(sphere::FailureCaption(overflow), u"Сфера не дорисована: ошибка № 6, Переполнение"_qs);
}

TEST(SharedRules, NamesOfSavedFiles)
{
    EXPECT_EQ(figures::ZoomSuffix(1), QString());
    EXPECT_EQ(figures::ZoomSuffix(2), u"-x2"_qs);
    EXPECT_EQ(figures::ZoomSuffix(4), u"-x4"_qs);
    EXPECT_EQ(figures::ProfileFileStem(figures::ProfileOf(profile::AxisAngle, profile::SectionGlossy, 50, 0.5f, 16)),
              u"velinora-profile-angle-glossy"_qs);
    EXPECT_EQ(figures::ProfileFileStem(figures::ProfileOf(profile::AxisGradient, profile::SectionMatte, 50, 0.5f, 16)),
              u"velinora-profile-gradient-matte"_qs);
}

TEST(SharedRules, SizesOfTheWindowsPictures)
{
    EXPECT_EQ(MapSide, 297);
    EXPECT_EQ(MapInputs().width, 297.0f);
    EXPECT_EQ(profile::ProfileWidth, 260);
    EXPECT_EQ(profile::ProfileHeight, 145);
    EXPECT_EQ(profile::ProfileInputs().height, 145.0f);
}

// The sphere's status line names the surface by its caption and the source
// by its angles as the read-out writes them.
TEST(SharedRules, SphereStatusLine)
{
    const float tan30 = 0.57735026f, tan20 = 0.36397022f;
    EXPECT_EQ(sphere::StatusCaption(ModelMatte, tan30, tan20), u"Поверхность матовая, источник (30° ; 20°)"_qs);
    EXPECT_EQ(sphere::StatusCaption(ModelGlossy, SlopeOfDegrees(-20), SlopeOfDegrees(15.5f)),
              u"Поверхность глянцевая белая краска, источник (-20° ; 15.5°)"_qs);
    EXPECT_EQ(sphere::StatusCaption(ModelRocky, SlopeOfDegrees(45), SlopeOfDegrees(-10)),
              u"Поверхность каменистая, источник (45° ; -10°)"_qs);
}

} // namespace

TEST(ModelTable, SaysWhichRowsHaveBounds)
{
    for (const reflectance::ModelEntry &entry : reflectance::Models)
        EXPECT_EQ(entry.hasBounds, entry.bounds != nullptr) << entry.name;
}
