#!/usr/bin/env bash
# What a lecture costs in memory: whole-tree PSS of the program a minute into a lecture with the pill shown and a
# card open, against a bare WebKitGTK window with the same built page (at most 1.15x), each as if it ran alone on
# the machine (lecture_memory.py says why).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
exec python3 "$root/scripts/bench.d/lecture_memory.py" lecture bare ratio 1.15
