#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts the real program on the xcb platform under Xvfb and waits for its
# window, captioned "Велинора", to appear.
set -u
program=$1
. "$(dirname "$0")/xcb_common.sh"
exec xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  QT_QPA_PLATFORM=xcb "$0" &
  pid=$!
  "$1" "Велинора" 10 "$pid"
  case $? in
    0) kill "$pid"; wait "$pid" 2>/dev/null
       echo "window appeared"
       exit 0 ;;
    2) echo "the program ended before its window appeared" >&2
       exit 1 ;;
  esac
  kill "$pid"
  echo "no window captioned Велинора within 10 s" >&2
  exit 1
' "$program" "$wait_window"
