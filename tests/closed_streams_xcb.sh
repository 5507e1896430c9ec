#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts the real program on the xcb platform under Xvfb with standard
# descriptors closed and without XDG_RUNTIME_DIR, so that Qt warns at start:
# the warning must not go into the display's connection, and the window
# captioned "Велинора" must appear.
set -u
program=$1
. "$(dirname "$0")/xcb_common.sh"
exec xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  failed=0
  for closed in "2>&-" "1>&- 2>&-" "0<&- 1>&- 2>&-"; do
    eval "env -u XDG_RUNTIME_DIR QT_QPA_PLATFORM=xcb \"\$0\" $closed &"
    pid=$!
    "$1" "Велинора" 10 "$pid"
    case $? in
      0) echo "$closed: window appeared" ;;
      2) echo "$closed: the program ended before its window appeared" >&2; failed=1 ;;
      *) echo "$closed: no window captioned Велинора within 10 s" >&2; failed=1 ;;
    esac
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    # The server drops the window when it sees the connection close.
    for _ in $(seq 1 50); do
      xwininfo -root -tree 2>/dev/null | grep -qF "\"Велинора\"" || break
      sleep 0.1
    done
  done
  exit $failed
' "$program" "$wait_window"
