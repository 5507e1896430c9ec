#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what the tests need, builds everything in build/ and runs the suite.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
install_missing "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
configure_and_build build -DCMAKE_BUILD_TYPE=Release -DVELINORA_BUILD_TESTS=ON
ctest --test-dir build --output-on-failure
