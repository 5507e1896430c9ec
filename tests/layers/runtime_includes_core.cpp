// SPDX-License-Identifier: GPL-3.0-or-later
// Must not build: the core lies above the run-time library.
#include "reflectance/mappoint.h"
