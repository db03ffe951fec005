"""Memory of a running program read from /proc: a field of a process's status, and the proportional set size
(PSS) of a process with all its descendants (a WebKitGTK program's web and network processes included)."""

import os


def status_kib(pid, field, path="status"):
    try:
        with open(f"/proc/{pid}/{path}") as status:
            for line in status:
                if line.startswith(field + ":"):
                    return int(line.split()[1])
    except (FileNotFoundError, ProcessLookupError, PermissionError):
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


def tree_pss_kib(pid):
    return sum(status_kib(p, "Pss", "smaps_rollup") for p in [pid] + descendants(pid))


def tree_private_kib(pid):
    """The tree's anonymous and shared-memory PSS: its PSS less the libraries' pages, whose share swings with how
    many other programs on the machine map the same libraries (other WebKit programs above all)."""
    return sum(status_kib(p, "Pss_Anon", "smaps_rollup") + status_kib(p, "Pss_Shmem", "smaps_rollup")
               for p in [pid] + descendants(pid))


def web_processes_mib(pid):
    """The PSS of the WebKit web processes below a program, and its anonymous and shared-memory part, in MiB."""
    web = []
    for child in descendants(pid):
        try:
            with open(f"/proc/{child}/comm") as comm:
                if comm.read().startswith("WebKitWebProces"):
                    web.append(child)
        except FileNotFoundError:  # ended meanwhile
            pass
    pss = sum(status_kib(p, "Pss", "smaps_rollup") for p in web)
    private = sum(status_kib(p, "Pss_Anon", "smaps_rollup") + status_kib(p, "Pss_Shmem", "smaps_rollup") for p in web)
    return pss / 1024, private / 1024
