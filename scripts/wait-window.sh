#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Waits on the current X display for a window captioned TITLE. Exits 0 once it
# is there, 1 if it is not within SECONDS (default 10), 2 if the process PID,
# when given, ends first.
#   scripts/wait-window.sh TITLE [SECONDS [PID]]
set -u
title=$1
seconds=${2:-10}
pid=${3:-}

# A child that has ended stays a zombie until its parent reaps it, and a
# zombie still answers kill -0.
ended() {
  ! kill -0 "$pid" 2>/dev/null && return 0
  local stat
  stat=$(cat "/proc/$pid/stat" 2>/dev/null) || return 0
  [ "$(cut -c1 <<<"${stat##*) }")" = Z ]
}

for _ in $(seq 1 $((seconds * 10))); do
  xwininfo -root -tree 2>/dev/null | grep -qF "\"$title\"" && exit 0
  [ -n "$pid" ] && ended && exit 2
  sleep 0.1
done
exit 1
