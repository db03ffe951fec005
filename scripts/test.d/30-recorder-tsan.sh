#!/usr/bin/env bash
# runs last, beside the other long suites
# The recorder's unit tests under ThreadSanitizer, in a build folder of their own: its capture sinks, pipeline,
# answer window and stop run on several threads at once. Only the recorder's test target is built there.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${TARVIK_TSAN_BUILD_DIR:-$root/build-tsan}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVIK_SANITIZE=thread \
  -DTARVIK_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j "${TARVIK_JOBS:-$(nproc)}" --target recorder_test
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" "$build/desktop/recorder/recorder_test"
