#!/usr/bin/env bash
# Start-up of tarvik-desktop beside a bare GTK + WebKitGTK window loading a blank page: time from start to the
# main page's load event, resident memory of the main process and of the whole program with WebKit's processes.
# Runs under the private display and D-Bus session that scripts/bench gives it. Targets: start within 1.3x and
# main-process memory within 1.2x of the bare window's.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${TARVIK_BUILD_DIR:-$root/build}
exec python3 - "$build/bin/tarvik-desktop" "$build/bin/tarvik-bare-webview" <<'PY'
import os, statistics, subprocess, sys, time

RUNS = 7
BOUND_S = 60

def rss_kib(pid):
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except FileNotFoundError:
        pass
    return 0

def descendants(pid):
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as stat:
                    parent = int(stat.read().rsplit(")", 1)[1].split()[1])
                children.setdefault(parent, []).append(int(entry))
            except (FileNotFoundError, ProcessLookupError, IndexError):
                pass
    found, queue = [], [pid]
    while queue:
        for child in children.get(queue.pop(), []):
            found.append(child)
            queue.append(child)
    return found

def one_run(command):
    started = time.monotonic()
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    try:
        line = process.stdout.readline()
        if "main page loaded" not in line:
            raise SystemExit(f"{command[0]} ended before its page loaded")
        load_ms = (time.monotonic() - started) * 1000
        main = rss_kib(process.pid)
        whole = main + sum(rss_kib(child) for child in descendants(process.pid))
        return load_ms, main, whole
    finally:
        process.terminate()
        process.wait(BOUND_S)

def measure(command):
    runs = [one_run(command) for _ in range(RUNS)]
    return [statistics.median(column) for column in zip(*runs)]

program, bare = sys.argv[1], sys.argv[2]
ours = measure([program, "--report-load"])
floor = measure([bare])
print(f"medians of {RUNS} starts           tarvik-desktop   bare window   ratio")
for (name, unit, scale), a, b in zip([("start to load event", "ms", 1), ("main process RSS", "MiB", 1024),
                                      ("whole program RSS", "MiB", 1024)], ours, floor):
    print(f"{name:<31} {a / scale:>10.1f} {unit:<4} {b / scale:>8.1f} {unit:<4} {a / b:>5.2f}x")
PY
