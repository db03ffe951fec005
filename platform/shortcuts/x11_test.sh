#!/usr/bin/env bash
# Runs the given test program on an X server of its own, so that no other test's windows see its key presses.
set -euo pipefail
root=${TARVIK_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
exec "$root/scripts/lib/with-xvfb" "$@"
