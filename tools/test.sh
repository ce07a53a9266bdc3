#!/usr/bin/env bash
# Builds one configuration and runs the whole test suite.
#   tools/test.sh            release build (warnings as errors)
#   tools/test.sh asan       AddressSanitizer + UndefinedBehaviorSanitizer
#   tools/test.sh tsan       ThreadSanitizer
set -euo pipefail
mode=${1:-release}
root=$(cd "$(dirname "$0")/.." && pwd)
case "$mode" in
    release) extra=(-DCMAKE_BUILD_TYPE=Release) ;;
    asan) extra=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DNIVOLUX_SANITIZE=address -DNIVOLUX_BUILD_BENCH=OFF) ;;
    tsan) extra=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DNIVOLUX_SANITIZE=thread -DNIVOLUX_BUILD_BENCH=OFF) ;;
    *) echo "usage: tools/test.sh [release|asan|tsan]" >&2; exit 2 ;;
esac
build="$root/build-$mode"
jobs=${JOBS:-$(nproc)} # JOBS caps the build and test jobs on a shared machine
cmake -S "$root" -B "$build" -DNIVOLUX_WERROR=ON "${extra[@]}" >/dev/null
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 600
