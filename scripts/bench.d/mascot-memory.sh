#!/usr/bin/env bash
# What the mascot panel costs in memory during a lecture: whole-tree PSS of the program a minute into a lecture
# with the panel (the pill and a card open) and without it (a test build's --without-mascot), as if the program
# ran alone on the machine (lecture_memory.py says why); the panel must add at most 40 MiB.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
exec python3 "$root/scripts/bench.d/lecture_memory.py" lecture lecture-no-panel difference 40
