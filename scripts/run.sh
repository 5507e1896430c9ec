#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds a Release build in build/ and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
install_missing "${BUILD_PACKAGES[@]}" "${RUN_PACKAGES[@]}"
configure_and_build build -DCMAKE_BUILD_TYPE=Release -DVELINORA_BUILD_TESTS=OFF -- velinora
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "There is no display here, so Velinora starts on a virtual X server (xvfb-run) where it cannot be seen."
  install_missing xvfb xauth
  exec xvfb-run -a build/velinora
fi
exec build/velinora
