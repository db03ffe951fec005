#!/usr/bin/env python3
"""The real tarvik-desktop in mutter's own Wayland session (headless, with XWayland), typed and clicked through
mutter's RemoteDesktop API as a student's keyboard and pointer reach it: the program goes through XWayland by
itself; a click on the mascot panel's transparent part reaches the X window below, the pill hovers and keeps its
clicks; the freeze overlay covers the screen, becomes the active window, melts away when hidden and is put away by
Escape, whether an X11 or a Wayland window had the keyboard before. Run by desktop-test."""

import subprocess

from systemtest.freeze import VIEW, overlay_window, wait_until_drawn
from systemtest.mutter_wayland import ESCAPE, RemoteDesktop, start_mutter
from systemtest.page import invoke, listen, seen_events
from systemtest.waiting import expect_equal, run_test, wait_for
from systemtest.webdriver import WebDriver, page_loaded
from systemtest.x11 import ClickRecorder, main_window_visible

# The pill's window spans 736 x 488 at the top centre of the 1920 x 1080 screen; the pill hangs near the top.
PILL = (960, 20)
INSIDE_WINDOW_OUTSIDE_HIT = (610, 300)
BARE_CORNER = (20, 1060)  # below the X window of another program, left of the main window


def active_window():
    """The X window that has the keyboard as mutter tells X11 clients (0 while a Wayland window has it)."""
    root = subprocess.run(["xprop", "-root", "_NET_ACTIVE_WINDOW"], capture_output=True, text=True).stdout
    return int(root.split("#")[-1].strip().split(",")[0], 16) if "#" in root else None


def pointer_window():
    """The X window under the pointer, as XWayland knows it."""
    location = subprocess.run(["xdotool", "getmouselocation"], capture_output=True, text=True).stdout
    return int(location.split("window:")[-1]) if "window:" in location else None


def click_reaches(remote, recorder):
    remote.click()
    try:
        return wait_for("the click's press", recorder.presses, bound_s=2)
    except AssertionError:
        return None


def click_focuses_wayland_window(remote):
    remote.click()
    try:
        return wait_for("the click to focus a Wayland window", lambda: active_window() == 0, bound_s=1)
    except AssertionError:
        return False


def check_click_through(driver, remote, recorder):
    main = driver.get("window")
    mascot = next(handle for handle in driver.get("window/handles") if handle != main)
    driver.post("window", {"handle": mascot})
    wait_for("the mascot page to load", lambda: driver.run("return document.readyState") == "complete")
    listen(driver, "mascot://hover", 900001)
    expect_equal(invoke(driver, "mascot_show", {"anchor": "top", "spot": {"look": "pill"}}), {"value": None},
                 "mascot_show")
    wait_for("the island to be drawn", lambda: driver.run(
        "return document.querySelector('.cp-stage[data-placed]') !== null"))
    expect_equal(invoke(driver, "panel_open", {"big": True}), {"value": None}, "panel_open big")
    remote.pointer_to(INSIDE_WINDOW_OUTSIDE_HIT)
    # The panel's input shape reaches mutter a moment after the panel grows; the pointer is over the window below
    # once XWayland says so.
    wait_for("the pointer over the window below", lambda: pointer_window() == int(recorder.window))
    # XWayland learns the new shape first; under load mutter's own input region can follow later and route a click
    # to the panel meanwhile, so the click is sent again until one reaches the window below.
    wait_for("a click to reach the window below", lambda: click_reaches(remote, recorder))
    expect_equal(recorder.presses(), ["press 1 610 300"], "the press the window below got")
    expect_equal(invoke(driver, "panel_close"), {"value": None}, "panel_close")
    print("ok - a click on the panel's transparent part reaches the X window below")
    remote.pointer_to(PILL)
    wait_for("the pill to hover", lambda: seen_events(driver, "mascot://hover")[:1] == [True])
    remote.click()
    remote.pointer_to((200, 600))  # onto the X window below
    wait_for("the hover to end", lambda: seen_events(driver, "mascot://hover")[-1:] == [False])
    expect_equal(len(recorder.presses()), 1, "presses the window below got while the pointer was on the pill")
    print("ok - the pill hovers under the pointer and keeps its clicks")
    driver.post("window", {"handle": main})
    return main


def show_overlay(driver, main):
    """Shows the freeze overlay and waits until it is drawn and has the keyboard."""
    expect_equal(invoke(driver, "freeze_show", {"view": VIEW}), {"value": None}, "freeze_show")
    window = wait_for("the overlay to cover the screen", overlay_window)
    wait_until_drawn(driver, main)
    driver.post("window", {"handle": main})
    wait_for("the overlay to take the keyboard", lambda: active_window() == int(window))


def check_freeze_overlay(driver, main):
    show_overlay(driver, main)
    expect_equal(invoke(driver, "freeze_hide"), {"value": None}, "freeze_hide")
    wait_for("the overlay to melt and go", lambda: overlay_window() is None)
    print("ok - the freeze overlay covers the screen, is the active window and melts away when hidden")


def check_escape(driver, remote, main, keyboard_before):
    show_overlay(driver, main)
    remote.key(ESCAPE)
    wait_for("Escape to put the overlay away", lambda: overlay_window() is None)
    print(f"ok - Escape typed through mutter puts the freeze overlay away ({keyboard_before} had the keyboard)")


def main():
    mutter = start_mutter()
    remote = RemoteDesktop()
    driver = WebDriver()
    recorder = None
    terminal = None
    try:
        wait_for("the main page to load", lambda: page_loaded(driver))
        wait_for("the main window, an X11 client of XWayland, to show", main_window_visible)
        print("ok - in mutter's Wayland session the program runs through XWayland")
        # Another program's X window fills the top of the screen, under the panel.
        recorder = ClickRecorder((0, 0, 1920, 700))
        main = check_click_through(driver, remote, recorder)
        check_freeze_overlay(driver, main)
        wait_for("an X11 window to have the keyboard", active_window)
        check_escape(driver, remote, main, "an X11 window")
        # Most of a GNOME desktop's programs are Wayland clients: the overlay must take the keyboard from one too.
        # mutter keeps a window started after the student's last key from taking the keyboard, so the student
        # clicks it, at the bottom left where no X window lies.
        terminal = subprocess.Popen(["weston-terminal", "--maximized"], stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL)
        remote.pointer_to(BARE_CORNER)
        wait_for("a click to give the Wayland terminal the keyboard", lambda: click_focuses_wayland_window(remote))
        check_escape(driver, remote, main, "a Wayland window")
        return 0
    finally:
        if terminal:
            terminal.terminate()
            terminal.wait()
        if recorder:
            recorder.close()
        driver.close()
        remote.close()
        mutter.terminate()
        mutter.wait()


if __name__ == "__main__":
    run_test(main)
