#!/usr/bin/env bash
# What a lecture costs in memory: whole-tree PSS of the program a minute into a lecture with the pill shown and a
# card open, against a bare WebKitGTK window with the same built page (at most 1.15x). lecture_memory.py.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
exec "$root/scripts/bench.d/lecture-run" lecture bare ratio 1.15
