#!/usr/bin/env bash
# What the freeze overlay leaves in the web processes once it has melted (freeze_memory.py), with a compositing
# manager and an unlocked keyring as a desktop has.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
export TARVIK_SOURCE_DIR=$root TARVIK_BUILD_DIR=${TARVIK_BUILD_DIR:-$root/build}
source "$root/tests/lib/test-run.sh"
start_test_run freeze-memory
run_desktop --compositor "$root/scripts/bench.d/freeze_memory.py"
