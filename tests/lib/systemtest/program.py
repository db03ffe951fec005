"""The program under test (a test build in TARVIK_BUILD_DIR) and its processes."""

import os
import subprocess

from systemtest.waiting import BOUND_S, expect_equal

SOURCE = os.environ["TARVIK_SOURCE_DIR"]
BUILD = os.environ["TARVIK_BUILD_DIR"]
PROGRAM = os.path.join(BUILD, "bin", "tarvik-desktop")
X11_TOOL = os.path.join(BUILD, "bin", "tarvik-x11-tool")


def second_start(*args):
    """Starts the program again; it hands over to the running one and must end with status 0."""
    later = subprocess.run([PROGRAM, *args], capture_output=True, text=True, errors="replace", timeout=BOUND_S)
    expect_equal(later.returncode, 0, f"exit status of a second start {args} (stderr: {later.stderr.strip()})")
    if "CRITICAL" in later.stderr:
        raise AssertionError(f"a second start {args} reported a GLib critical: {later.stderr.strip()}")
    return later.stderr


def program_pid(driver_pid):
    """The program that WebKitWebDriver (process driver_pid) started."""
    found = subprocess.run(["pgrep", "-P", str(driver_pid), "-f", "tarvik-desktop"], capture_output=True, text=True)
    return int(found.stdout.split()[0])


def started_at_epoch_s(pid):
    """When a process started, in seconds since the epoch (the kernel counts in clock ticks since boot)."""
    with open(f"/proc/{pid}/stat") as stat:
        ticks = int(stat.read().rsplit(")", 1)[1].split()[19])
    with open("/proc/stat") as kernel:
        boot = next(int(line.split()[1]) for line in kernel if line.startswith("btime "))
    return boot + ticks / os.sysconf("SC_CLK_TCK")


def process_tree(pid):
    """The process and every process below it, by name."""
    found = {}
    for child in subprocess.run(["pgrep", "-P", str(pid)], capture_output=True, text=True).stdout.split():
        found.update(process_tree(int(child)))
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
            found[pid] = os.path.basename(cmdline.read().split(b"\0")[0].decode())
    except FileNotFoundError:  # ended meanwhile
        pass
    return found
