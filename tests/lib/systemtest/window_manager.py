"""A real window manager for the program's windows (openbox, or the one that TARVIK_WM names: mutter or kwin_x11),
started and stopped by the test, and the frames it draws around the windows."""

import os
import re
import signal
import subprocess
import tempfile

from systemtest.waiting import wait_for
from systemtest.x11 import geometry

WINDOW_MANAGER = os.environ.get("TARVIK_WM", "openbox")
WINDOW_MANAGERS = {"openbox": ["openbox", "--sm-disable"], "mutter": ["mutter", "--x11", "--replace"],
                   "kwin_x11": ["kwin_x11", "--replace"]}


def start_window_manager():
    # The manager tells why it could not start on standard output (GLib's messages), so both streams are kept.
    output = tempfile.TemporaryFile(mode="w+")
    if WINDOW_MANAGER == "kwin_x11":
        # kwin has its shortcut service started on the session bus, which knows no display: on Qt's off-screen
        # platform it runs, where it would otherwise fail and be started again many times a second.
        subprocess.run(["dbus-update-activation-environment", "QT_QPA_PLATFORM=offscreen"], check=True)
    manager = subprocess.Popen(WINDOW_MANAGERS[WINDOW_MANAGER], stdout=output, stderr=subprocess.STDOUT)

    def managing():
        if manager.poll() is not None:
            output.seek(0)
            raise AssertionError(f"{WINDOW_MANAGER} ended with status {manager.returncode}: {output.read().strip()!r}")
        root = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], capture_output=True, text=True)
        return "window id" in root.stdout

    wait_for(f"{WINDOW_MANAGER} to manage the screen", managing)
    manager.output = output
    return manager


def stop_window_manager(manager):
    manager.terminate()
    manager.wait()
    if WINDOW_MANAGER == "kwin_x11":
        # The shortcut service outlives the bus (and would hold the test's output open): it ends by its id.
        answer = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/",
                                 "org.freedesktop.DBus.GetConnectionUnixProcessID", "string:org.kde.kglobalaccel"],
                                capture_output=True, text=True).stdout
        if found := re.search(r"uint32 (\d+)", answer):
            os.kill(int(found.group(1)), signal.SIGTERM)


def manager_ended(manager):
    """Why the window manager ended, the empty text while it runs: a failure after it ended is its."""
    if manager.poll() is None:
        return ""
    manager.output.seek(0)
    return f" ({WINDOW_MANAGER} ended with status {manager.returncode}: {manager.output.read().strip()!r})"


def outer_frame(window):
    """The window with the frame the manager draws around it, as the manager publishes it (mutter's frame window is
    larger: it holds the invisible borders to resize by). A window straight on the root has no frame, whatever
    extents are left on it (mutter keeps those of a frame it took off)."""
    x, y, width, height = geometry(window)
    tree = subprocess.run(["xwininfo", "-id", window, "-children"], capture_output=True, text=True).stdout
    if "(the root window)" in tree.split("Parent window id:", 1)[1].split("\n", 1)[0]:
        return (x, y, width, height)
    extents = subprocess.run(["xprop", "-id", window, "_NET_FRAME_EXTENTS"], capture_output=True, text=True).stdout
    found = re.findall(r"-?\d+", extents.split("=", 1)[1]) if "=" in extents else ["0"] * 4
    left, right, top, bottom = map(int, found)
    return (x - left, y - top, width + left + right, height + top + bottom)
