#!/usr/bin/env bash
# Start-up of tarvik-desktop beside a bare GTK + WebKitGTK window loading a blank page, the two started in turn:
# time from start to the main page's load event, resident memory of the main process, and the proportional
# memory (PSS) of the whole program with WebKit's processes, read at the load event and again 3 s later, when
# the page's own start-up work is over. Runs under the private display and D-Bus session that scripts/bench
# gives it. Targets: start within 1.3x and main-process memory within 1.2x of the bare window's.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${TARVIK_BUILD_DIR:-$root/build}
exec env PYTHONPATH="$root/scripts/lib" python3 - "$build/bin/tarvik-desktop" "$build/bin/tarvik-bare-webview" <<'PY'
import statistics, subprocess, sys, time

from process_memory import status_kib, tree_pss_kib

RUNS = 7
BOUND_S = 60
SETTLED_S = 3

def one_run(command):
    started = time.monotonic()
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    try:
        line = process.stdout.readline()
        while line and "main page loaded" not in line:  # other windows' pages may come first
            line = process.stdout.readline()
        if not line:
            raise SystemExit(f"{command[0]} ended before its page loaded")
        load_ms = (time.monotonic() - started) * 1000
        main = status_kib(process.pid, "VmRSS")
        pss_at_load = tree_pss_kib(process.pid)
        time.sleep(SETTLED_S)
        return load_ms, main, pss_at_load, tree_pss_kib(process.pid)
    finally:
        process.terminate()
        process.wait(BOUND_S)

program, bare = sys.argv[1], sys.argv[2]
ours, floor = [], []
for _ in range(RUNS):  # in turn, so that a busy spell of the machine falls on both
    ours.append(one_run([program, "--report-load"]))
    floor.append(one_run([bare]))
print(f"{RUNS} starts each, in turn        tarvik-desktop (min/median/max)    bare window (min/median/max)  "
      "ratio of medians")
for column, (name, unit, scale) in enumerate([
        ("start to load event", "ms", 1), ("main process RSS", "MiB", 1024),
        ("whole-tree PSS at load event", "MiB", 1024), (f"whole-tree PSS {SETTLED_S} s later", "MiB", 1024)]):
    a = [run[column] / scale for run in ours]
    b = [run[column] / scale for run in floor]
    cells = lambda values: f"{min(values):8.1f} {statistics.median(values):8.1f} {max(values):8.1f} {unit:<4}"
    print(f"{name:<32} {cells(a)}  {cells(b)}  {statistics.median(a) / statistics.median(b):5.2f}x")
PY
