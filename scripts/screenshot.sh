#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts the program under Xvfb on the xcb platform, optionally clicks at
# window positions (xdotool), drags with the left button from one position to
# another (drag:x,y:x,y), moves the pointer (move:x,y) or presses keys (key:F3), and saves a screenshot of
# the screen, of SCREENSHOT_SCREEN (900x600) pixels, in the interface language
# SCREENSHOT_LANGUAGE (ru or en; the program's default when unset).
#   scripts/screenshot.sh build/velinora out.png [x,y | drag:x,y:x,y | move:x,y | key:NAME ...]
set -eu
scripts=$(cd "$(dirname "$0")" && pwd)
. "$scripts/common.sh"
install_missing "${SCREENSHOT_PACKAGES[@]}"
program=$1; out=$2; shift 2
clicks="$*"
language=${SCREENSHOT_LANGUAGE:-}
title=Велинора
[ "$language" = en ] && title=Velinora
xvfb-run -a -s "-screen 0 ${SCREENSHOT_SCREEN:-900x600}x24" bash -c '
  program=$0; out=$1; clicks=$2; wait_window=$3; language=$4; title=$5
  QT_QPA_PLATFORM=xcb "$program" ${language:+--language "$language"} &
  pid=$!
  if ! "$wait_window" "$title" 10 "$pid"; then
    kill "$pid" 2>/dev/null
    echo "no window captioned $title appeared" >&2
    exit 1
  fi
  sleep 0.5
  win=$(xdotool search --name "^$title\$" | head -1)
  xdotool windowmove "$win" 0 0; sleep 0.3
  for c in $clicks; do
    case $c in
      key:*) xdotool key --window "$win" "${c#key:}"; sleep 0.4 ;;
      move:*) IFS="," read -r x y <<<"${c#move:}"; xdotool mousemove --window "$win" "$x" "$y"; sleep 0.4 ;;
      drag:*)
        IFS=":," read -r x0 y0 x1 y1 <<<"${c#drag:}"
        xdotool mousemove --window "$win" "$x0" "$y0" mousedown 1; sleep 0.2
        for k in 1 2 3 4 5 6 7 8; do
          xdotool mousemove --window "$win" $((x0 + (x1 - x0) * k / 8)) $((y0 + (y1 - y0) * k / 8)); sleep 0.05
        done
        xdotool mouseup 1; sleep 0.4 ;;
      *) xdotool mousemove --window "$win" ${c%,*} ${c#*,} click 1; sleep 0.4 ;;
    esac
  done
  import -window root "$out"
  kill "$pid"
' "$program" "$out" "$clicks" "$scripts/wait-window.sh" "$language" "$title"
