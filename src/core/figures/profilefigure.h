// SPDX-License-Identifier: GPL-3.0-or-later
// The profile panel as a figure: its pixels as the panel shows them, or the
// same drawing as vector lines in SVG, over angle space with its labels.
#pragma once

#include "profile/profile.h"

#include <QByteArray>
#include <QImage>

namespace figures {

// The panel's outer size as it reports it; it draws inside a one-pixel border.
inline constexpr int ProfileWidth = 260;
inline constexpr int ProfileHeight = 145;

// The panel's inputs for these settings, at the panel's size.
profile::ProfileInputs ProfileOf(int16_t axis, int16_t section, float mapScale, float s, float n);

// The pixels the panel shows for these inputs. Both raise rt::RuntimeError
// where the profile's arithmetic fails.
QImage ProfileImage(const profile::ProfileInputs &inputs);
QByteArray ProfileSvg(const profile::ProfileInputs &inputs);

} // namespace figures
