#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what the tests need, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-asan/ and runs the whole suite there,
# then the random sessions and the arithmetic audit once more on the xcb
# platform under Xvfb. Any finding, a leak at exit included, fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
install_missing "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
configure_and_build build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELINORA_BUILD_TESTS=ON -DVELINORA_SANITIZE=ON

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:check_initialization_order=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=1"
ctest --test-dir build-asan --output-on-failure

echo "The window on the xcb platform, with leak checking at exit:"
xvfb-run -a -s "-screen 0 1024x768x24" env QT_QPA_PLATFORM=xcb \
  build-asan/tests/velinora_widget_tests --gtest_filter='*RandomSession*:*Audit*'
