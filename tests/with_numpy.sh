#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a peer comparison with a Python that has numpy (Debian's python3-numpy
# installs it for /usr/bin/python3); skips without one.
#   with_numpy.sh SCRIPT [ARGUMENT]...
set -u
for python in /usr/bin/python3 python3; do
  if "$python" -c "import numpy" 2>/dev/null; then
    exec "$python" "$@"
  fi
done
echo "no Python with numpy (install python3-numpy): the peer comparison is skipped" >&2
exit 77
