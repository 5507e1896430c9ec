// SPDX-License-Identifier: GPL-3.0-or-later
// velinora image: the picture of a surface under the map's light, or the
// values behind its pixels, into a file without a window.
#pragma once

#include <QByteArrayList>

// The arguments after "image", the program's name first; the exit status.
// Throws cli::BadArguments for a command line it cannot take.
int RunImageCommand(const QByteArrayList &arguments);
