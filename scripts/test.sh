#!/usr/bin/env bash
# Installs what the tests need, builds everything in build/ and runs the suite.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
install_missing "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELINORA_BUILD_TESTS=ON
cmake --build build
ctest --test-dir build --output-on-failure
