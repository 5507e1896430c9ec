// SPDX-License-Identifier: GPL-3.0-or-later
// The command line: --help and --version, and the subcommands that draw a
// figure into a file without a window.
#pragma once

#include "runtime/language.h"

#include <optional>

// The exit status when the arguments ask for anything but the window; none
// when the window is to start. Creates no application of widgets. Its texts
// and the errors it reports are in the language given.
std::optional<int> RunCommandLine(int argc, char *argv[], Language language);
