#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds the fuzz targets with clang in build-fuzz/
# and fuzzes each for a bounded time (seconds, default and at most 60): the
# number conversions from the seed corpus in fuzz/corpus, then the map
# renderer against the one-point rule.
#   scripts/fuzz.sh [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
install_missing "${BUILD_PACKAGES[@]}" "${FUZZ_PACKAGES[@]}"

seconds=${1:-60}
if ! [[ $seconds =~ ^[0-9]+$ ]] || [ "$seconds" -lt 1 ] || [ "$seconds" -gt 60 ]; then
  echo "fuzz time: a whole number of seconds from 1 to 60" >&2
  exit 2
fi

configure_and_build build-fuzz -S fuzz -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo

# New inputs go to working corpora; the seeds in the repository stay as they are.
fuzz() { # TARGET SEEDS...
  local target=$1; shift
  local log=build-fuzz/$target.log
  mkdir -p "build-fuzz/corpus-$target"
  set +e
  "build-fuzz/$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="build-fuzz/$target-" "build-fuzz/corpus-$target" "$@" 2>&1 | tee "$log" | grep -v -e '^#' -e '^"'
  local status=${PIPESTATUS[0]}
  set -e
  local runs
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  if [ "$status" -ne 0 ]; then
    echo "fuzzing $target failed (exit $status); the input that failed is in build-fuzz/ ($target-crash-*)" >&2
    exit "$status"
  fi
  echo "fuzzing $target passed: ${runs:-?} executions in ${seconds} s"
}
fuzz fuzz_conversions fuzz/corpus
fuzz fuzz_map
