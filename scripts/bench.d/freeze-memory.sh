#!/usr/bin/env bash
# What the freeze overlay leaves in the web processes once it has melted (freeze_memory.py), with a compositing
# manager and an unlocked keyring as a desktop has.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
export TARVIK_SOURCE_DIR=$root TARVIK_BUILD_DIR=${TARVIK_BUILD_DIR:-$root/build}
exec "$root/tests/lib/desktop-test" --compositor "$root/scripts/bench.d/freeze_memory.py"
