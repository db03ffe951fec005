"""Whole-tree memory of two arms a minute in (lecture_arm.py names them), taken in turn round by round so that a
busy spell of the shared machine falls on both, each arm of each round afresh through lecture-run (a home,
keyring, X server, audio server and development server of its own, so nothing one lecture leaves reaches the
next). Prints PSS, and its anonymous and shared-memory part, which other programs' use of the same libraries
leaves alone; the target applies to the PSS medians.
  lecture_memory.py FIRST SECOND ratio|difference LIMIT"""

import os
import statistics
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROUNDS = int(os.environ.get("TARVIK_BENCH_ROUNDS", "3"))
LABELS = {"lecture": "tarvik-desktop, pill and card", "lecture-no-panel": "tarvik-desktop without the panel",
          "bare": "bare WebKitGTK window, same page", "bare-cpu": "bare window painting on the CPU"}


def arm_mib(arm):
    out = subprocess.run([os.path.join(HERE, "lecture-run"), "lecture_arm.py", arm], capture_output=True, text=True)
    found = [line.split()[1:] for line in out.stdout.splitlines() if line.startswith("memory: ")]
    if out.returncode != 0 or not found:
        raise SystemExit(f"the {arm} arm failed:\n{out.stdout}{out.stderr}")
    return float(found[0][0]), float(found[0][1])


def cells(values):
    return f"{min(values):6.1f} {statistics.median(values):6.1f} {max(values):6.1f}"


def measure(what, a, b):
    return a / b if what == "ratio" else a - b


def shown(what, a, b):
    return f"{a / b:.2f}x" if what == "ratio" else f"{a - b:+.1f} MiB"


def main(first, second, what, limit):
    figures = {first: [], second: []}
    print(f"whole-tree memory a minute in, {ROUNDS} rounds, arms in turn, PSS (anon+shmem part) MiB; the machine is "
          f"shared with other WebKit programs, so figures vary")
    for number in range(ROUNDS):
        for arm in (first, second):
            figures[arm].append(arm_mib(arm))
        (a, a_private), (b, b_private) = figures[first][-1], figures[second][-1]
        print(f"  round {number + 1}: {first} {a:.1f} ({a_private:.1f}), {second} {b:.1f} ({b_private:.1f}); "
              f"{shown(what, a, b)} ({shown(what, a_private, b_private)})", flush=True)
    for arm in (first, second):
        pss, private = [v[0] for v in figures[arm]], [v[1] for v in figures[arm]]
        print(f"  {LABELS[arm]:34} PSS {cells(pss)}; anon+shmem {cells(private)} (min/median/max)")
    (a, a_private), (b, b_private) = ([statistics.median(v[i] for v in figures[arm]) for i in (0, 1)]
                                      for arm in (first, second))
    print(f"  {what} of the PSS medians {shown(what, a, b)}, of the anon+shmem medians "
          f"{shown(what, a_private, b_private)}; target at most {limit:g}: "
          f"{'met' if measure(what, a, b) <= limit else 'MISSED'}")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], sys.argv[3], float(sys.argv[4]))
