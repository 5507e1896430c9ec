// SPDX-License-Identifier: GPL-3.0-or-later
// velinora recover: a surface imaged under three sources, every pixel's
// orientation recovered from its three brightnesses, the recovered normals or
// the values behind them into a file and the error's figures on one line.
#pragma once

#include <QByteArrayList>

// The arguments after "recover", the program's name first; the exit status.
// Throws cli::BadArguments for a command line it cannot take.
int RunRecoverCommand(const QByteArrayList &arguments);
