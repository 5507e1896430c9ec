#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the surface view's tests on the xcb platform under Xvfb, drawn by
# Mesa's software renderer.
#   tests/surfaceview_xcb.sh PROGRAM [gtest options...]
set -u
program=$1
shift
. "$(dirname "$0")/xcb_common.sh"
# Its display numbers searched from 160, away from the other tests' servers
# that xvfb-run starts at the same time from 99.
exec xvfb-run -a -n 160 -s "-screen 0 1280x1024x24" env QT_QPA_PLATFORM=xcb LIBGL_ALWAYS_SOFTWARE=1 "$program" "$@"
