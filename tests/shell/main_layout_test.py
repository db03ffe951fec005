#!/usr/bin/env python3
"""The main window's layouts in the real tarvik-desktop under a real window manager (openbox, or the one that
TARVIK_WM names: mutter or kwin_x11): full -> side -> mini -> full as the page asks for them, the window hidden and
shown again as the flight and the panel's Open do, the full-bleed look on and off and a return to full while hidden,
each outer frame read from the X server with xwininfo. Run by desktop-test."""

import os
import re
import signal
import subprocess
import sys
import tempfile
import time

from systemtest.page import invoke
from systemtest.waiting import expect_equal, wait_for
from systemtest.webdriver import WebDriver, WebDriverError
from systemtest.x11 import main_window_ids, main_window_visible

SCREEN = (1920, 1080)  # with-xvfb's screen; openbox leaves all of it as the work area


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


def page_loaded(driver):
    """Whether the page has loaded; WebKit's driver answers a script that the page's first load cut short with an
    unknown error, and the page is then still loading (measured on a loaded machine)."""
    try:
        return driver.run("return document.readyState") == "complete"
    except WebDriverError as error:
        if error.error != "unknown error":
            raise
        return False


def geometry(window):
    """(x, y, width, height) of an X window, as xwininfo reads it."""
    info = subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True).stdout
    fields = dict(re.findall(r"^\s*(Absolute upper-left [XY]|Width|Height):\s+(-?\d+)", info, re.M))
    return tuple(int(fields[key]) for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))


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


def framed(window):
    """The frame once the manager has reparented the window: the frame is larger than the window."""
    return outer_frame(window)[3] > geometry(window)[3]


def move_to(window, point):
    """Moves the window as the student would drag it, and answers its frame once the manager has moved it."""
    before = outer_frame(window)
    subprocess.run(["xdotool", "windowmove", window, *map(str, point)], check=True)
    wait_for("the manager to move the window", lambda: outer_frame(window)[:2] != before[:2])
    return outer_frame(window)


def hidden_and_shown(driver, window):
    expect_equal(invoke(driver, "main_hide"), {"value": None}, "main_hide")
    wait_for("the main window to go", lambda: not main_window_visible())
    expect_equal(invoke(driver, "main_show"), {"value": None}, "main_show")
    wait_for("the main window to come back", main_window_visible)


def full_bleed(driver, window, on):
    expect_equal(invoke(driver, "main_full_bleed", {"on": on}), {"value": None}, f"full bleed {on}")
    if on:
        wait_for("the frame to go", lambda: outer_frame(window) == geometry(window))
    else:
        wait_for("the frame to come back", lambda: framed(window))


def steady_frame(window):
    """The frame once two reads a moment apart agree on a framed window: a new window may still be taking its first
    size, and the page starts with the full-bleed look on and turns it off."""
    def steady():
        before = outer_frame(window)
        time.sleep(1)
        return framed(window) and outer_frame(window) == before
    wait_for("the window to settle", steady)
    return outer_frame(window)


def check_layouts(driver, window):
    first = steady_frame(window)
    width, height = SCREEN
    side = (width - 388, 0, 388, height)
    expect_equal(invoke(driver, "main_layout", {"layout": "side"}), {"value": None}, "side")
    settles_at(window, side)
    mini = (width - 360 - 16, height - 520 - 16, 360, 520)
    expect_equal(invoke(driver, "main_layout", {"layout": "mini"}), {"value": None}, "mini")
    settles_at(window, mini)
    wait_for("the mini window to float above the others", lambda: above(window))
    expect_equal(invoke(driver, "main_layout", {"layout": "full"}), {"value": None}, "full")
    settles_at(window, first)
    wait_for("the full window to stop floating", lambda: not above(window))
    print(f"ok - {WINDOW_MANAGER}: full {first} -> side {side} -> mini {mini} -> full {outer_frame(window)}")


def check_hidden_and_shown(driver, window):
    """Put somewhere by the student, the window comes back there after it was hidden (the flight, the panel's
    Open); a window manager would otherwise place it anew."""
    steady_frame(window)
    put = move_to(window, (251, 150))
    hidden_and_shown(driver, window)
    settles_at(window, put)
    print(f"ok - {WINDOW_MANAGER}: put at {put}, hidden and shown (the flight, the panel's Open): {outer_frame(window)}")
    return put


def check_where_put(driver, window):
    """The window stays where the student put it: hidden and shown, with the frame off and on, and back from a
    lecture's layout while hidden."""
    put = check_hidden_and_shown(driver, window)
    check_full_bleed_returns(driver, window, put)
    # A frame left partly off the screen comes back inside it (main_layout_test.cpp); not checked here, since
    # openbox now and then keeps the smaller layout's size when the return also moves the window (measured).


def check_full_bleed_returns(driver, window, put):
    """The full-bleed look off and on, and a lecture's return to full while the window is hidden."""
    full_bleed(driver, window, True)
    full_bleed(driver, window, False)
    settles_at(window, put)
    wait_for("the title to come back", lambda: title(window) == "Tarvik")
    print(f"ok - {WINDOW_MANAGER}: full bleed on and off keeps the frame at {outer_frame(window)}")

    # A lecture: full bleed, mini, the window hidden; its end returns to full while hidden, then shows it. The
    # frame comes back exactly.
    full_bleed(driver, window, True)
    expect_equal(invoke(driver, "main_layout", {"layout": "mini"}), {"value": None}, "mini")
    expect_equal(invoke(driver, "main_hide"), {"value": None}, "main_hide")
    expect_equal(invoke(driver, "main_layout", {"layout": "full"}), {"value": None}, "full while hidden")
    expect_equal(invoke(driver, "main_full_bleed", {"on": False}), {"value": None}, "full bleed off")
    expect_equal(invoke(driver, "main_show"), {"value": None}, "main_show")
    wait_for("the main window to come back", main_window_visible)
    settles_at(window, put)
    print(f"ok - {WINDOW_MANAGER}: back from a hidden mini window at {outer_frame(window)}")


def main():
    manager = start_window_manager()
    driver = WebDriver()
    try:
        wait_for("the main page to load", lambda: page_loaded(driver))
        expect_equal(invoke(driver, "main_show"), {"value": None}, "main_show")
        wait_for("the main window to show", main_window_visible)
        window = wait_for("the main window among the windows", main_window_ids)[0]
        wait_for(f"{WINDOW_MANAGER}'s frame", lambda: framed(window))
        check_layouts(driver, window)
        check_where_put(driver, window)
        return 0
    except AssertionError as failure:
        print(f"FAIL - {failure}{manager_ended(manager)}")
        return 1
    finally:
        driver.close()
        stop_window_manager(manager)


if __name__ == "__main__":
    sys.exit(main())
