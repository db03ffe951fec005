#!/usr/bin/env bash
# runs last, beside the other long suites
# Every unit test in a Debug build of its own, where the assertions of the standard library and of Boost are on:
# a breached precondition (a Boost.URL call given text it forbids, say) aborts the test instead of passing by
# luck. Only the unit-test executables are built there.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${TARVIK_DEBUG_BUILD_DIR:-$root/build-debug}
jobs=${TARVIK_JOBS:-$(nproc)}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS=-D_GLIBCXX_ASSERTIONS \
  -DTARVIK_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target tarvik_unit_tests
ctest --test-dir "$build" -L unit -j "$jobs" --output-on-failure --timeout 600
