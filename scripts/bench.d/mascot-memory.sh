#!/usr/bin/env bash
# What the mascot panel costs in memory: the proportional memory (PSS) of the whole program with WebKit's
# processes, 3 s after its pages have loaded, with the mascot panel and without it (a test build's
# --without-mascot), the two started in turn. The panel's page shares the main window's web process, so the
# panel must add at most 60 MiB. Runs under the private display and D-Bus session that scripts/bench gives it.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${TARVIK_BUILD_DIR:-$root/build}
exec env PYTHONPATH="$root/scripts/lib" python3 - "$build/bin/tarvik-desktop" <<'PY'
import statistics, subprocess, sys, time

from process_memory import tree_pss_kib

RUNS = 5
BOUND_S = 60
SETTLED_S = 3
LIMIT_MIB = 60

def settled_pss_mib(command, pages):
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    try:
        waiting = set(pages)
        while waiting:
            line = process.stdout.readline()
            if not line:
                raise SystemExit(f"{' '.join(command)} ended before its pages loaded")
            waiting.discard(line.removeprefix("tarvik: ").removesuffix(" page loaded\n"))
        time.sleep(SETTLED_S)
        return tree_pss_kib(process.pid) / 1024
    finally:
        process.terminate()
        process.wait(BOUND_S)

program = sys.argv[1]
with_panel, without = [], []
for _ in range(RUNS):  # in turn, so that a busy spell of the machine falls on both
    with_panel.append(settled_pss_mib([program, "--report-load"], ["main", "mascot"]))
    without.append(settled_pss_mib([program, "--report-load", "--without-mascot"], ["main"]))
cells = lambda values: f"{min(values):7.1f} {statistics.median(values):7.1f} {max(values):7.1f} MiB"
print(f"whole-tree PSS {SETTLED_S} s after load, {RUNS} starts each in turn (min/median/max)")
print(f"  with the mascot panel     {cells(with_panel)}")
print(f"  without it                {cells(without)}")
added = statistics.median(with_panel) - statistics.median(without)
print(f"  the panel adds {added:.1f} MiB (medians); target at most {LIMIT_MIB} MiB: "
      f"{'met' if added <= LIMIT_MIB else 'MISSED'}")
PY
