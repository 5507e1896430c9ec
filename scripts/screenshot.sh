#!/usr/bin/env bash
# Starts the program under Xvfb on the xcb platform, optionally clicks at
# window positions (xdotool), and saves a screenshot of the screen.
#   scripts/screenshot.sh build/velinora out.png [x,y ...]
set -eu
scripts=$(cd "$(dirname "$0")" && pwd)
. "$scripts/common.sh"
install_missing "${SCREENSHOT_PACKAGES[@]}"
program=$1; out=$2; shift 2
clicks="$*"
xvfb-run -a -s "-screen 0 900x600x24" bash -c '
  program=$0; out=$1; clicks=$2; wait_window=$3
  QT_QPA_PLATFORM=xcb "$program" &
  pid=$!
  if ! "$wait_window" "Велинора" 10 "$pid"; then
    kill "$pid" 2>/dev/null
    echo "no window captioned Велинора appeared" >&2
    exit 1
  fi
  sleep 0.5
  win=$(xdotool search --name "^Велинора$" | head -1)
  xdotool windowmove "$win" 0 0; sleep 0.3
  for c in $clicks; do
    xdotool mousemove --window "$win" ${c%,*} ${c#*,} click 1; sleep 0.4
  done
  import -window root "$out"
  kill "$pid"
' "$program" "$out" "$clicks" "$scripts/wait-window.sh"
