// SPDX-License-Identifier: GPL-3.0-or-later
// Must not build: the window lies above the core.
#include "app/form1.h"
