#!/usr/bin/env bash
# What the mascot panel costs in memory during a lecture: whole-tree PSS of the program a minute into a lecture
# with the panel (the pill and a card open) and without it (a test build's --without-mascot); the panel must add
# at most 40 MiB. lecture_memory.py.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
exec "$root/scripts/bench.d/lecture-run" lecture lecture-no-panel difference 40
