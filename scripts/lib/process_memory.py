"""Memory of a running program read from /proc: a field of a process's status, and the proportional set size
(PSS) of a process with all its descendants (a WebKitGTK program's web and network processes included), also as
if the program ran alone on the machine."""

import collections
import os
import re
import struct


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


def _resident_frames(pid):
    """The physical frames of a process's resident pages (reading them takes root)."""
    page = os.sysconf("SC_PAGE_SIZE")
    frames = []
    with open(f"/proc/{pid}/smaps") as smaps, open(f"/proc/{pid}/pagemap", "rb") as pagemap:
        start = end = 0
        for line in smaps:
            if mapping := re.match(r"([0-9a-f]+)-([0-9a-f]+) ", line):
                start, end = int(mapping[1], 16), int(mapping[2], 16)
            elif line.startswith("Rss:") and int(line.split()[1]) > 0:
                pagemap.seek(start // page * 8)
                entries = pagemap.read((end - start) // page * 8)
                frames.extend(entry & ((1 << 55) - 1) for entry in struct.unpack(f"{len(entries) // 8}Q", entries)
                              if entry & (1 << 63))
    return frames


def tree_by_process_kib(pid):
    """Each kind of process of a tree (summed by name): {name: (PSS, anon+shmem PSS, PSS alone)} in KiB. PSS alone
    splits a page only among the tree's own processes, as if the program ran alone on the machine: plain PSS
    swings by tens of MiB with how many other programs map the same libraries (other WebKit programs above all)."""
    frames = {}
    for process in [pid] + descendants(pid):
        try:
            with open(f"/proc/{process}/comm") as comm:
                name = comm.read().strip()
            frames[process] = (name, _resident_frames(process))
        except (FileNotFoundError, ProcessLookupError):  # ended meanwhile
            pass
    sharers = collections.Counter(frame for _, found in frames.values() for frame in found)
    page_kib = os.sysconf("SC_PAGE_SIZE") / 1024
    found = {}
    for process, (name, resident) in frames.items():
        pss, private, alone = found.get(name, (0, 0, 0))
        found[name] = (pss + status_kib(process, "Pss", "smaps_rollup"),
                       private + status_kib(process, "Pss_Anon", "smaps_rollup") +
                       status_kib(process, "Pss_Shmem", "smaps_rollup"),
                       alone + sum(page_kib / sharers[frame] for frame in resident))
    return found
