// SPDX-License-Identifier: GPL-3.0-or-later
// The command line linked with nothing above it: it must run on its own.
#include "commands/commandline.h"

int main(int argc, char *argv[]) { return RunCommandLine(argc, argv, Language::English).value_or(3); }
