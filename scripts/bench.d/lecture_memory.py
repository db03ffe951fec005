"""Whole-tree memory of two arms a minute in (lecture_arm.py names them), taken in turn round by round so that a
busy spell of the shared machine falls on both, each arm of each round afresh through lecture-run (a home,
keyring, X server, audio server and development server of its own, so nothing one lecture leaves reaches the
next). Prints three figures: PSS; its anonymous and shared-memory part; and PSS alone, which splits a shared page
only among the program's own processes. Plain PSS swings by tens of MiB from round to round with the other
programs on this shared machine that map the same libraries, so the target applies to the medians of PSS alone.
Each kind of process (the program, its web and network processes) gets its medians too, to show where a
difference lies.
  lecture_memory.py FIRST SECOND ratio|difference LIMIT"""

import os
import statistics
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROUNDS = int(os.environ.get("TARVIK_BENCH_ROUNDS", "3"))
LABELS = {"lecture": "tarvik-desktop, pill and card", "lecture-no-panel": "tarvik-desktop without the panel",
          "bare": "bare WebKitGTK window, same page", "bare-cpu": "bare window painting on the CPU"}
FIGURES = ("PSS", "anon+shmem", "PSS alone")


def arm_mib(arm, processes):
    """The arm's whole-tree figures (PSS, anon+shmem, PSS alone); adds each kind of process's to processes[name]."""
    out = subprocess.run([os.path.join(HERE, "lecture-run"), "lecture_arm.py", arm], capture_output=True, text=True)
    found = [line.split()[1:] for line in out.stdout.splitlines() if line.startswith("memory: ")]
    if out.returncode != 0 or not found:
        raise SystemExit(f"the {arm} arm failed:\n{out.stdout}{out.stderr}")
    for name, *figures in (line.split()[1:] for line in out.stdout.splitlines() if line.startswith("process: ")):
        processes.setdefault(name, []).append(tuple(float(figure) for figure in figures))
    return tuple(float(figure) for figure in found[0])


def cells(values):
    return f"{min(values):6.1f} {statistics.median(values):6.1f} {max(values):6.1f}"


def medians(rounds):
    return [statistics.median(figures[i] for figures in rounds) for i in range(len(FIGURES))]


def measure(what, a, b):
    return a / b if what == "ratio" else a - b


def shown(what, a, b):
    return f"{a / b:.2f}x" if what == "ratio" else f"{a - b:+.1f} MiB"


def main(first, second, what, limit):
    figures = {first: [], second: []}
    processes = {first: {}, second: {}}
    print(f"whole-tree memory a minute in, {ROUNDS} rounds, arms in turn, MiB: {' / '.join(FIGURES)}")
    for number in range(ROUNDS):
        for arm in (first, second):
            figures[arm].append(arm_mib(arm, processes[arm]))
        a, b = figures[first][-1], figures[second][-1]
        print(f"  round {number + 1}: {first} {' / '.join(f'{v:.1f}' for v in a)}, {second} "
              f"{' / '.join(f'{v:.1f}' for v in b)}; {' / '.join(shown(what, x, y) for x, y in zip(a, b))}",
              flush=True)
    for arm in (first, second):
        print(f"  {LABELS[arm]} (min/median/max): " +
              "; ".join(f"{name} {cells([v[i] for v in figures[arm]])}" for i, name in enumerate(FIGURES)))
        for name, rounds in sorted(processes[arm].items()):
            print(f"    {name:16} medians " + " / ".join(f"{v:6.1f}" for v in medians(rounds)) +
                  f" ({len(rounds)} of {ROUNDS} rounds)")
    a, b = medians(figures[first]), medians(figures[second])
    print(f"  {what} of the medians: " + "; ".join(f"{name} {shown(what, x, y)}" for name, x, y in zip(FIGURES, a, b)) +
          f"; target (PSS alone) at most {limit:g}: {'met' if measure(what, a[2], b[2]) <= limit else 'MISSED'}")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], sys.argv[3], float(sys.argv[4]))
