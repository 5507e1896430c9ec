// SPDX-License-Identifier: GPL-3.0-or-later
// Must not build: the command line does not reach up into the window.
#include "app/form1.h"
