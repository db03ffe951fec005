"""CPU time of a running program read from /proc, as the scheduler counts it."""

import glob


def cpu_ns(pid):
    """Time on a CPU so far, summed over the process's threads (the scheduler's own count, in ns)."""
    total = 0
    for path in glob.glob(f"/proc/{pid}/task/*/schedstat"):
        try:
            total += int(open(path).read().split()[0])
        except (OSError, IndexError, ValueError):
            pass  # a thread that ended meanwhile
    return total
