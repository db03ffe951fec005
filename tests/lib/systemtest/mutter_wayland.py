"""mutter's own Wayland session, headless with XWayland, as GNOME runs it on a student's desktop, and a pointer
for it: headless mutter has none of its own, so clicks come through its RemoteDesktop D-Bus API
(tarvik-remote-desktop-tool), as the compositor's input, not as an X11 client's fake events."""

import glob
import os
import re
import subprocess

from systemtest.program import BUILD
from systemtest.waiting import expect_equal, wait_for

WAYLAND_DISPLAY = "tarvik-mutter"
REMOTE_DESKTOP_TOOL = os.path.join(BUILD, "bin", "tarvik-remote-desktop-tool")
LEFT_BUTTON = 272  # evdev's BTN_LEFT
SHIFT = 0xFFE1  # X keysyms
ESCAPE = 0xFF1B


def start_mutter():
    """Starts mutter's Wayland session on the session bus and points this process's DISPLAY, WAYLAND_DISPLAY and
    XAUTHORITY at it, as a Wayland desktop sets them up for its programs; returns the mutter process."""
    log_path = os.path.join(os.environ["HOME"], "mutter.log")
    environment = {name: value for name, value in os.environ.items() if name not in ("DISPLAY", "WAYLAND_DISPLAY")}
    with open(log_path, "w") as log:
        mutter = subprocess.Popen(["mutter", "--wayland", "--headless", "--virtual-monitor", "1920x1080",
                                   f"--wayland-display={WAYLAND_DISPLAY}"], env=environment, stdout=log,
                                  stderr=subprocess.STDOUT)

    def xwayland_display():
        if mutter.poll() is not None:
            raise AssertionError(f"mutter ended with status {mutter.returncode}: {open(log_path).read()!r}")
        found = re.search(r"Using public X11 display (:\d+)", open(log_path).read())
        return found and found.group(1)

    display = wait_for("mutter's XWayland display", xwayland_display)
    authority = wait_for("XWayland's authority file", lambda: glob.glob(
        os.path.join(os.environ["XDG_RUNTIME_DIR"], ".mutter-Xwaylandauth.*")))[0]
    wait_for("mutter's RemoteDesktop service", lambda: "true" in subprocess.run(
        ["gdbus", "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus",
         "--method", "org.freedesktop.DBus.NameHasOwner", "org.gnome.Mutter.RemoteDesktop"],
        capture_output=True, text=True).stdout)
    os.environ.update(DISPLAY=display, WAYLAND_DISPLAY=WAYLAND_DISPLAY, XAUTHORITY=authority)
    return mutter


def seat_capabilities():
    """What mutter's seat offers Wayland clients: a set of "pointer", "keyboard", "touch"."""
    info = subprocess.run(["weston-info"], capture_output=True, text=True).stdout
    found = re.search(r"^\s*capabilities:(.*)$", info, re.M)
    return set(found.group(1).split()) if found else set()


class RemoteDesktop:
    """A RemoteDesktop session of mutter's: it lasts as long as the tool runs."""

    def __init__(self):
        self.tool = subprocess.Popen([REMOTE_DESKTOP_TOOL], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        expect_equal(self.tool.stdout.readline().strip(), "started", "the remote desktop session")
        # Headless mutter makes the session's keyboard and pointer when they are first used, and its seat offers
        # them to clients only after the event that made them: the first key typed at an X window arrived as a
        # bare release, or not at all. A Shift and a step of no length make both before the test types.
        self.key(SHIFT)
        self._send("move 0 0")
        wait_for("mutter's seat to offer a keyboard and a pointer",
                 lambda: {"keyboard", "pointer"} <= seat_capabilities())

    def _send(self, line):
        self.tool.stdin.write(line + "\n")
        self.tool.stdin.flush()
        expect_equal(self.tool.stdout.readline().strip(), "done", f"the remote desktop's {line!r}")

    def pointer_to(self, point):
        """Moves the pointer to a point of the screen: into the top left corner, where mutter stops it, first."""
        self._send("move -100000 -100000")
        self._send(f"move {point[0]} {point[1]}")

    def key(self, keysym):
        """Presses and releases a key."""
        self._send(f"key {keysym:x} 1")
        self._send(f"key {keysym:x} 0")

    def click(self):
        self._send(f"button {LEFT_BUTTON} 1")
        self._send(f"button {LEFT_BUTTON} 0")

    def close(self):
        self.tool.stdin.close()
        self.tool.wait()
