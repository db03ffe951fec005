#!/usr/bin/env python3
"""Window drags in the real tarvik-desktop (a test build) under openbox. A student who has not given a name yet
sees the set-up screen, drawn full bleed (the window manager draws no frame); pressing on its top strip and moving
the pointer moves the main window, a double press maximizes it and another brings it back, and a press outside
the strip moves nothing. Window positions are read from the X server, the pointer is driven with xdotool. Run by
desktop-test."""

import itertools
import os
import subprocess
import sys

from systemtest.devserver import start_devserver, stop_devserver
from systemtest.program import SOURCE, X11_TOOL
from systemtest.waiting import end, expect_equal, wait_for
from systemtest.webdriver import WebDriver
from systemtest.window_manager import outer_frame, start_window_manager
from systemtest.x11 import geometry

SCREENSHOT = os.path.join(os.environ["TARVIK_SCREENSHOTS"], "window-drag.png")
STRIP = "main[aria-label] > [data-tv-drag-region]"

# Counts the page's presses and clicks, so that the test knows the page took them.
COUNT_POINTER = """
if (!window.__pointer) {
  window.__pointer = {down: 0, click: 0};
  document.addEventListener("mousedown", () => window.__pointer.down++, true);
  document.addEventListener("click", () => window.__pointer.click++, true);
}
return window.__pointer;
"""


def student_without_a_name():
    """The development server's data with the name taken away, so the page starts the set-up."""
    path = os.path.join(os.environ["HOME"], "devserver-data.json")
    script = ("import {writeFileSync} from 'node:fs'; import {seedData} from './src/seed.ts';"
              "const data = seedData(); data.name = null;"
              f"writeFileSync({path!r}, JSON.stringify(data));")
    devserver = os.path.join(SOURCE, "devserver")
    subprocess.run([os.path.join(devserver, "node_modules", ".bin", "tsx"), "-e", script], cwd=devserver, check=True)
    return path


def shown_windows():
    """The program's shown windows; full bleed leaves the main window without a title to find it by."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--classname", "^tarvik-desktop$"],
                           capture_output=True, text=True)
    return found.stdout.split()


def xdotool(*args):
    subprocess.run(["xdotool", *map(str, args)], check=True)


def position(window):
    return geometry(window)[:2]


def maximized(window):
    state = subprocess.run(["xprop", "-id", window, "_NET_WM_STATE"], capture_output=True, text=True).stdout
    return "_NET_WM_STATE_MAXIMIZED_VERT" in state and "_NET_WM_STATE_MAXIMIZED_HORZ" in state


def strip_point(driver, window):
    """A point on the screen inside the set-up screen's drag strip, away from its edges."""
    left, top, width, height = driver.run(
        f"const r = document.querySelector({STRIP!r}).getBoundingClientRect();"
        "return [r.left, r.top, r.width, r.height];")
    x, y = position(window)
    return x + int(left + width / 3), y + int(top + height / 2)


def drag(window, start, by):
    """Presses at `start`, moves the pointer by `by` and lets go once the window has followed it. The window
    manager takes over the press only after the page asked for the drag, so until the window starts to follow,
    the pointer keeps moving by a pixel to and fro."""
    before = position(window)
    end_point = (start[0] + by[0], start[1] + by[1])
    xdotool("mousemove", *start)
    xdotool("mousedown", 1)
    try:
        nudges = itertools.count()

        def following():
            xdotool("mousemove", end_point[0] + next(nudges) % 2, end_point[1])
            return position(window) != before

        wait_for("the window to start following the pointer", following)
        xdotool("mousemove", *end_point)
        wanted = (before[0] + by[0], before[1] + by[1])
        seen = []
        try:
            wait_for(f"the window at {wanted}", lambda: seen.append(position(window)) or seen[-1] == wanted)
        except AssertionError:
            raise AssertionError(f"the window stopped at {seen[-1]}, expected {wanted}") from None
    finally:
        xdotool("mouseup", 1)


def check_drag(driver, window):
    expect_equal(outer_frame(window), geometry(window), "the full-bleed window's frame (none of the manager's)")
    start = position(window)
    drag(window, strip_point(driver, window), (-140, 90))
    moved = position(window)
    expect_equal(moved, (start[0] - 140, start[1] + 90), "the window after the drag")
    # The page did not keep the press that the window manager took: moving over text selects nothing, and the
    # page goes on taking clicks.
    counted = driver.run(COUNT_POINTER)
    left, top, width, height = driver.run(
        "const r = document.querySelector('main h1').getBoundingClientRect();"
        "return [r.left, r.top, r.width, r.height];")
    for fraction in (0.1, 0.5, 0.9):
        xdotool("mousemove", moved[0] + int(left + width * fraction), moved[1] + int(top + height / 2))
    expect_equal(driver.run("return window.getSelection().toString()"), "", "the text selected after the drag")
    xdotool("click", 1)
    wait_for("the page to take a click after the drag", lambda: driver.run(COUNT_POINTER)["click"] > counted["click"])
    expect_equal(position(window), moved, "the window after a click outside the strip")
    print(f"ok - a drag from the full-bleed title strip moves the main window from {start} to {moved}")

    # A press outside every drag region, moved and let go, leaves the window where it is.
    counted = driver.run(COUNT_POINTER)
    xdotool("mousedown", 1)
    wait_for("the page to take the press", lambda: driver.run(COUNT_POINTER)["down"] > counted["down"])
    xdotool("mousemove_relative", "--", 120, 60)
    xdotool("mouseup", 1)
    driver.run("return null")
    expect_equal(position(window), moved, "the window after a press and move outside the strip")
    print("ok - a press outside the drag regions moves nothing")


def check_double_press(driver, window):
    xdotool("mousemove", *strip_point(driver, window))
    xdotool("click", "--repeat", 2, "--delay", 120, 1)
    wait_for("a double press on the strip to maximize the window", lambda: maximized(window))
    xdotool("mousemove", *strip_point(driver, window))
    xdotool("click", "--repeat", 2, "--delay", 120, 1)
    wait_for("a second double press to bring the window back", lambda: not maximized(window))
    print("ok - a double press on the strip maximizes the window and brings it back")


def button_point(driver, window, name):
    """The middle of the title strip's window button `name`, on the screen."""
    left, top, width, height = driver.run(
        f"const r = document.querySelector({STRIP!r}).querySelector('button[aria-label=\"{name}\"]')"
        ".getBoundingClientRect(); return [r.left, r.top, r.width, r.height];")
    x, y = position(window)
    return x + int(left + width / 2), y + int(top + height / 2)


def check_window_buttons(driver, window):
    """The strip's own Maximize and Close, as the window manager's frame would have them."""
    xdotool("mousemove", *button_point(driver, window, "Maximize"))
    xdotool("click", 1)
    wait_for("Maximize to maximize the window", lambda: maximized(window))
    wait_for("the button to say Restore",
             lambda: driver.run(f"return !!document.querySelector({STRIP!r}).querySelector('[aria-label=Restore]')"))
    xdotool("mousemove", *button_point(driver, window, "Restore"))
    xdotool("click", 1)
    wait_for("Restore to bring the window back", lambda: not maximized(window))
    xdotool("mousemove", *button_point(driver, window, "Close"))
    xdotool("click", 1)
    wait_for("Close to hide the window", lambda: window not in shown_windows())
    driver.run_async("window.webkit.messageHandlers.tarvik.postMessage({cmd: 'main_show', args: {}, "
                     "key: window.__TARVIK__.key}).then(() => done(null))")
    wait_for("the window to come back", lambda: window in shown_windows())
    driver.draw_a_frame("after the window came back")
    print("ok - the strip's Maximize, Restore and Close act on the frameless window")


def main():
    manager = start_window_manager()
    server = start_devserver("--data", student_without_a_name())
    driver = WebDriver()
    try:
        wait_for("the set-up screen", lambda: driver.run(f"return document.querySelector({STRIP!r}) !== null"))
        window = wait_for("the main window to show", shown_windows)[0]
        wait_for("the full-bleed window without the manager's frame", lambda: outer_frame(window) == geometry(window))
        check_drag(driver, window)
        check_double_press(driver, window)
        check_window_buttons(driver, window)
        # Through X: WebKit's driver at times never answers a screenshot of a window shown again, though the page
        # goes on drawing (its animation frames run and X holds the current picture).
        os.makedirs(os.path.dirname(SCREENSHOT), exist_ok=True)
        subprocess.run([X11_TOOL, "screenshot", SCREENSHOT, *map(str, geometry(window))], check=True)
        print(f"# screenshot {SCREENSHOT}")
        return 0
    except AssertionError as failure:
        print(f"FAIL - {failure}")
        return 1
    finally:
        end(driver.close, driver.driver.kill)
        stop_devserver(server)
        manager.terminate()
        manager.wait()


if __name__ == "__main__":
    sys.exit(main())
