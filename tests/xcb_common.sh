# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the tests that start the real program on the xcb platform under
# Xvfb: the tools they need, and the script that waits for a window.
wait_window=$(cd "$(dirname "${BASH_SOURCE[0]}")/../scripts" && pwd)/wait-window.sh
if ! command -v xvfb-run >/dev/null || ! command -v xwininfo >/dev/null; then
  echo "xvfb-run and xwininfo are needed" >&2
  exit 1
fi
