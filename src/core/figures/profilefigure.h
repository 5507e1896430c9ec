// SPDX-License-Identifier: GPL-3.0-or-later
// The profile panel as a figure: its pixels as the panel shows them, or the
// same drawing as vector lines in SVG, over angle space with its labels.
#pragma once

#include "profile/profile.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

namespace figures {

using profile::ProfileHeight;
using profile::ProfileWidth;

// The panel's inputs for these settings, at the panel's size.
profile::ProfileInputs ProfileOf(profile::Axis axis, int16_t section, float mapScale, float s, float n);

// "gradient" or "angle", as the command line and the file names spell the axis.
QString AxisName(profile::Axis axis);

// The name of the model whose section the panel shows: "glossy" or "matte".
QString SectionName(int16_t section);

// The names of the models with a section, by their codes: "glossy", "matte".
QStringList SectionNames();

// A file name that says what the profile is: "velinora-profile-angle-glossy".
QString ProfileFileStem(const profile::ProfileInputs &inputs);

// The pixels the panel shows for these inputs. Both raise rt::RuntimeError
// where the profile's arithmetic fails.
QImage ProfileImage(const profile::ProfileInputs &inputs);
QByteArray ProfileSvg(const profile::ProfileInputs &inputs);

} // namespace figures
