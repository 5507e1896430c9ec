#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The program's recovery of twelve colour photographs against the numpy
# peer's: normals, albedo, colour albedo, residual and statuses; skips without
# a Python that has numpy.
#   peer_photos.sh DUMPER PEER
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
"$dumper" "$work"
"$python" "$peer" check "$work"
