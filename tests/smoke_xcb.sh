#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts the real program on the xcb platform under Xvfb and waits for its
# window, captioned TITLE ("Велинора" unless given), to appear; the arguments
# after TITLE go to the program.
#   tests/smoke_xcb.sh PROGRAM [TITLE [ARGUMENT...]]
set -u
program=$1
title=${2:-Велинора}
shift $(($# < 2 ? $# : 2))
. "$(dirname "$0")/xcb_common.sh"
exec xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  program=$0; wait_window=$1; title=$2; shift 3
  QT_QPA_PLATFORM=xcb "$program" "$@" &
  pid=$!
  "$wait_window" "$title" 10 "$pid"
  case $? in
    0) kill "$pid"; wait "$pid" 2>/dev/null
       echo "window $title appeared"
       exit 0 ;;
    2) echo "the program ended before its window appeared" >&2
       exit 1 ;;
  esac
  kill "$pid"
  echo "no window captioned $title within 10 s" >&2
  exit 1
' "$program" "$wait_window" "$title" -- "$@"
