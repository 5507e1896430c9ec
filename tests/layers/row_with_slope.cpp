// SPDX-License-Identifier: GPL-3.0-or-later
// Must build: a model row with its brightness's derivatives, beside the two that must not.
#include "reflectance/models.h"

namespace {

// Fills in a model row at compile time with both a brightness and the function for its
// derivatives, and hands it out by reference. It is the control for the rows that must be refused:
// if this one stopped building, their failure would prove nothing about their slopes.
double bright(const reflectance::Lighting &, double cosI, double) { return cosI; }

reflectance::BrightnessSlope slope(const reflectance::Lighting &, const reflectance::GradientTerms &at)
{
    // The brightness is cos i itself, so its value and its derivatives are those of cos i, passed
    // on with no further factor.
    return {at.cosI, at.cosIp, at.cosIq};
}

constexpr reflectance::ModelEntry Row{.model = reflectance::ModelMatte,
                                      .name = "probe",
                                      .phrase = "",
                                      .caption = u"",
                                      .buttonCaption = u"",
                                      .needsEmission = false,
                                      .takesIncidenceAngle = false,
                                      .profileSection = reflectance::NoProfileSection,
                                      .brightness = bright,
                                      .bounds = nullptr,
                                      .hasBounds = false,
                                      .paintMayFail = nullptr,
                                      .slope = slope,
                                      .crest = reflectance::Crest::TowardSource,
                                      .linearInNormal = false};

} // namespace

const reflectance::ModelEntry &probeRow() { return Row; }
