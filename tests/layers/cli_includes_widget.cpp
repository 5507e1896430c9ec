// SPDX-License-Identifier: GPL-3.0-or-later
// Must not build: the command line has no widget on its include path.
#include <QWidget>
