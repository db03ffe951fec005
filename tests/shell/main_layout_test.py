#!/usr/bin/env python3
"""The main window's layouts in the real tarvik-desktop under openbox: full -> side -> mini -> full as the page
asks for them, each outer frame read from the X server with xwininfo. Run by run-desktop-test."""

import re
import subprocess
import sys
import tempfile

from shell_system_test import WebDriver, expect_equal, invoke, main_window_ids, main_window_visible, wait_for

SCREEN = (1920, 1080)  # with-xvfb's screen; openbox leaves all of it as the work area


def start_window_manager():
    # openbox tells why it could not start on standard output (GLib's messages), so both streams are kept.
    output = tempfile.TemporaryFile(mode="w+")
    manager = subprocess.Popen(["openbox", "--sm-disable"], stdout=output, stderr=subprocess.STDOUT)

    def managing():
        if manager.poll() is not None:
            output.seek(0)
            raise AssertionError(f"openbox ended with status {manager.returncode}: {output.read().strip()!r}")
        root = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], capture_output=True, text=True)
        return "window id" in root.stdout

    wait_for("openbox to manage the screen", managing)
    return manager


def geometry(window):
    """(x, y, width, height) of an X window, as xwininfo reads it."""
    info = subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True).stdout
    fields = dict(re.findall(r"^\s*(Absolute upper-left [XY]|Width|Height):\s+(-?\d+)", info, re.M))
    return tuple(int(fields[key]) for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))


def outer_frame(window):
    """The geometry of the frame window that the window manager put the window in (its parent)."""
    tree = subprocess.run(["xwininfo", "-tree", "-id", window], capture_output=True, text=True).stdout
    parent = re.search(r"Parent window id: (0x[0-9a-f]+)", tree).group(1)
    return geometry(parent)


def title(window):
    """The window's title, the empty text when it has none."""
    name = subprocess.run(["xprop", "-id", window, "_NET_WM_NAME"], capture_output=True, text=True).stdout
    found = re.search(r'= "(.*)"', name)
    return found.group(1) if found else ""


def above(window):
    state = subprocess.run(["xprop", "-id", window, "_NET_WM_STATE"], capture_output=True, text=True).stdout
    return "_NET_WM_STATE_ABOVE" in state


def settles_at(window, frame):
    """Waits until the window's frame is `frame`; answers it so that a failure names the last one seen."""
    seen = []

    def there():
        seen.append(outer_frame(window))
        return seen[-1] == frame

    try:
        wait_for(f"the frame {frame}", there)
    except AssertionError:
        raise AssertionError(f"the frame stayed at {seen[-1]}, expected {frame}") from None


def main():
    manager = start_window_manager()
    driver = WebDriver()
    try:
        wait_for("the main page to load", lambda: driver.run("return document.readyState") == "complete")
        expect_equal(invoke(driver, "main_show"), {"value": None}, "main_show")
        wait_for("the main window to show", main_window_visible)
        window = wait_for("the main window among the windows", main_window_ids)[0]
        # The frame is there once openbox has reparented the window: the frame is larger than the window.
        wait_for("openbox's frame", lambda: outer_frame(window)[3] > geometry(window)[3])
        first = outer_frame(window)

        width, height = SCREEN
        expect_equal(invoke(driver, "main_layout", {"layout": "side"}), {"value": None}, "side")
        settles_at(window, (width - 388, 0, 388, height))
        expect_equal(invoke(driver, "main_layout", {"layout": "mini"}), {"value": None}, "mini")
        settles_at(window, (width - 360 - 16, height - 520 - 16, 360, 520))
        wait_for("the mini window to float above the others", lambda: above(window))
        expect_equal(invoke(driver, "main_layout", {"layout": "full"}), {"value": None}, "full")
        settles_at(window, first)
        wait_for("the full window to stop floating", lambda: not above(window))
        print(f"ok - full {first} -> side -> mini -> full {outer_frame(window)}")

        # Full bleed: no frame from the window manager and no title; then both back.
        expect_equal(invoke(driver, "main_full_bleed", {"on": True}), {"value": None}, "full bleed on")
        wait_for("the frame to go", lambda: outer_frame(window) == geometry(window))
        wait_for("the title to clear", lambda: title(window) == "")
        expect_equal(invoke(driver, "main_full_bleed", {"on": False}), {"value": None}, "full bleed off")
        wait_for("the frame to come back", lambda: outer_frame(window)[3] > geometry(window)[3])
        wait_for("the title to come back", lambda: title(window) == "Tarvik")
        print("ok - full bleed drops the frame and the title, and brings both back")
        return 0
    except AssertionError as failure:
        print(f"FAIL - {failure}")
        return 1
    finally:
        driver.close()
        manager.terminate()
        manager.wait()


if __name__ == "__main__":
    sys.exit(main())
