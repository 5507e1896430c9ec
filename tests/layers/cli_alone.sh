#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The command line built alone links no Widgets library and still answers.
set -euo pipefail
program=$1
if ldd "$program" | grep -q 'libQt6Widgets'; then
  echo "the command line links Qt Widgets:" >&2
  ldd "$program" | grep Qt6 >&2
  exit 1
fi
"$program" --version
