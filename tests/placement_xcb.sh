#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The lab windows' placement under Xvfb with no window manager, on a laptop's,
# a small desktop's and a large desktop's screen.
#   placement_xcb.sh WIDGET_TESTS
set -euo pipefail
. "$(dirname "$0")/xcb_common.sh"
tests=$1
for size in 1024x768 1366x768 1920x1080; do
  echo "screen $size"
  QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 ${size}x24" "$tests" --gtest_filter='LabPlacement.*:Remembered.*'
done
