// SPDX-License-Identifier: GPL-3.0-or-later
// velinora photos: photometric stereo on one's own photographs, the lights
// from a file or a mirror sphere; the normals, albedo, residual or heights
// into files and the fit's figures on one line.
#pragma once

#include <QByteArrayList>

// The arguments after "photos", the program's name first; the exit status.
// Throws cli::BadArguments for a command line it cannot take.
int RunPhotos(const QByteArrayList &arguments);
