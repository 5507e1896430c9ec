// SPDX-License-Identifier: GPL-3.0-or-later
// Builds: what the core may include, so that the refusals above are the
// include paths' doing and not a broken set-up.
#include "reflectance/mappoint.h"
#include "runtime/runtime.h"

#include <QImage>
