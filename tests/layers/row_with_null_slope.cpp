// SPDX-License-Identifier: GPL-3.0-or-later
// Must not build: a model row that gives a null function for its brightness's derivatives.
#include "reflectance/models.h"

namespace {

// Fills in one complete model row at compile time, with a plain cos i as its brightness and a null
// pointer as its slope. The slope is the point of the probe: the other members are ones a row can
// hold when it has a real slope function, so a refusal can be laid to the null alone.
double bright(const reflectance::Lighting &, double cosI, double) { return cosI; }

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
                                      .slope = nullptr,
                                      .crest = reflectance::Crest::TowardSource,
                                      .linearInNormal = false};

} // namespace

// Gives the row, which is local to this unit, a use through a function with external linkage.
const reflectance::ModelEntry &probeRow() { return Row; }
