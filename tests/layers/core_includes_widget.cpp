// SPDX-License-Identifier: GPL-3.0-or-later
// Must not build: the core has no widget on its include path.
#include <QWidget>
