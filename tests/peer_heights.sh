#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The program's Frankot–Chellappa heights against the numpy peer's, on a
# square and on an odd rectangle; skips without a Python that has numpy.
#   peer_heights.sh DUMPER PEER
set -eu
dumper=$1 peer=$2
python=
for candidate in /usr/bin/python3 python3; do
  if "$candidate" -c "import numpy" 2>/dev/null; then python=$candidate; break; fi
done
if [ -z "$python" ]; then
  echo "no Python with numpy (install python3-numpy): the peer comparison is skipped" >&2
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for size in "256 256" "97 60"; do
  "$dumper" $size "$work/dump"
  "$python" "$peer" check "$work/dump"
done
