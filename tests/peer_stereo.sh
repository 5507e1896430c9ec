#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the comparison of the matte recovery with its numpy peer with a Python
# that has numpy; skips without one.
set -u
for python in /usr/bin/python3 python3; do
  if "$python" -c "import numpy" 2>/dev/null; then
    exec "$python" "$(dirname "$0")/peer_stereo.py" "$@"
  fi
done
echo "no Python with numpy (install python3-numpy): the peer comparison is skipped" >&2
exit 77
