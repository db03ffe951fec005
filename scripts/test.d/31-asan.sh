#!/usr/bin/env bash
# runs in the background
# Every unit test under AddressSanitizer, LeakSanitizer and UBSan, in a build folder of their own: a leak, an
# out-of-bounds access or undefined behaviour fails the test that caused it. System tests stay in the main run.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${TARVIK_ASAN_BUILD_DIR:-$root/build-asan}
jobs=${TARVIK_JOBS:-$(nproc)}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVIK_SANITIZE=address \
  -DTARVIK_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j "$jobs"
UBSAN_OPTIONS="print_stacktrace=1" ctest --test-dir "$build" -L unit -j "$jobs" --output-on-failure --timeout 600
