#!/usr/bin/env bash
# runs last, beside the other long suites
# Every unit test under AddressSanitizer, LeakSanitizer and UBSan, in a build folder of their own: a leak, an
# out-of-bounds access or undefined behaviour fails the test that caused it. Then the shell's system tests drive
# that build of the desktop program through WebDriver, so that what a page can post meets the sanitizers too.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${TARVIK_ASAN_BUILD_DIR:-$root/build-asan}
jobs=${TARVIK_JOBS:-$(nproc)}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVIK_SANITIZE=address \
  -DTARVIK_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j "$jobs"
UBSAN_OPTIONS="print_stacktrace=1" ctest --test-dir "$build" -L unit -j "$jobs" --output-on-failure --timeout 600
# GTK, fontconfig and WebKit keep allocations for the life of the process, which LeakSanitizer would report as
# leaks of the program's; memory errors and undefined behaviour still end the run. The freeze overlay's race of
# shows and hides runs here too, where a step that touches a freed window ends the program.
ASAN_OPTIONS="detect_leaks=0" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
  ctest --test-dir "$build" -R '^(shell_system|freeze_flight)$' --output-on-failure --timeout 600
