#!/usr/bin/env bash
# A 90-minute lecture's messages fed fast through the development server's scripted feed (long_lecture.py), a
# few rounds each in an environment of its own: the web processes' growth (at most 30 MiB) and the main page's
# frames while the feed runs (60 fps, p95 under 25 ms). Arms in turn each round: the program as it ships, and the
# same program with JavaScriptCore's own pacing of garbage collection (what the program's pacing saves).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
exec python3 - "$root/scripts/bench.d/lecture-run" <<'PY'
import os, statistics, subprocess, sys

ROUNDS = int(os.environ.get("TARVIK_BENCH_ROUNDS", "3"))
ARMS = {"tarvik-desktop": {}, "JavaScriptCore's own GC pacing": {"JSC_useGenerationalGC": "true",
                                                                  "JSC_gcMaxHeapSize": "0"}}
rounds = {arm: [] for arm in ARMS}
print(f"a 90-minute lecture's messages fed in 30 s, {ROUNDS} rounds, arms in turn; web processes' PSS (anon+shmem "
      f"part) MiB; the machine is shared, so figures vary")
for number in range(ROUNDS):
    for arm, variables in ARMS.items():
        out = subprocess.run([sys.argv[1], "long_lecture.py"], capture_output=True, text=True,
                             env=dict(os.environ, **variables))
        found = [line.split()[1:] for line in out.stdout.splitlines() if line.startswith("long: ")]
        if out.returncode != 0 or not found:
            raise SystemExit(f"the long lecture ({arm}) failed:\n{out.stdout}{out.stderr}")
        before, before_private, after, after_private, fps, p95, worst = map(float, found[0])
        rounds[arm].append((after - before, after_private - before_private, fps, p95))
        print(f"  round {number + 1}, {arm}: before {before:.1f} ({before_private:.1f}), after {after:.1f} "
              f"({after_private:.1f}), growth {after - before:+.1f} ({after_private - before_private:+.1f}); "
              f"{fps:.1f} fps, p95 frame {p95:.1f} ms, longest {worst:.1f} ms", flush=True)
for arm, figures in rounds.items():
    cells = lambda i: " ".join(f"{f(r[i] for r in figures):.1f}" for f in (min, statistics.median, max))
    print(f"  {arm}: growth {cells(0)} MiB (anon+shmem {cells(1)}), {cells(2)} fps, p95 frame {cells(3)} ms "
          f"(min/median/max)")
shipped = rounds["tarvik-desktop"]
growth, fps, p95 = (statistics.median(r[i] for r in shipped) for i in (0, 2, 3))
print(f"  tarvik-desktop: growth at most 30 MiB: {'met' if growth <= 30 else 'MISSED'}; 60 fps with p95 under "
      f"25 ms: {'met' if fps >= 57 and p95 < 25 else 'MISSED'}")
PY
