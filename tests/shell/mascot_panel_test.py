#!/usr/bin/env python3
"""The mascot panel in the real tarvik-desktop under openbox and xcompmgr (or under mutter or kwin_x11, their own
compositors, as TARVIK_WM says): the island shows as a pill that stays above other windows and out of the task bar,
hovering it with the pointer tells the page and opens the small card panel, a lecture's card opens it and its
"Bigger" button makes it big, presses outside an open panel tell the page once each (wheel steps never), presses
outside the hit rectangle reach the X window below, and the panel never takes the keyboard focus from that window;
the freeze overlay shown after a click that turned to that window takes the keyboard from it, and Escape puts it
away. Screenshots go to $TARVIK_SCREENSHOTS. Run by desktop-test."""

import os
import re
import subprocess
import sys
import time

from systemtest.freeze import VIEW, overlay_window, wait_until_drawn
from systemtest.page import invoke, listen, seen_events
from systemtest.program import X11_TOOL
from systemtest.waiting import expect_equal, wait_for
from systemtest.webdriver import WebDriver, page_loaded
from systemtest.window_manager import WINDOW_MANAGER, manager_ended, start_window_manager, stop_window_manager
from systemtest.x11 import ClickRecorder, focused_window, is_panel, main_window_ids, main_window_visible

SHOTS = os.environ.get("TARVIK_SCREENSHOTS", ".")
# with-xvfb's screen is 1920 x 1080 and openbox leaves it all as the work area: the pill's window is 736 x 488 at
# the top centre, the pill 30 high hangs 6 below the top, centred at x 960.
PILL = (960, 20)
INSIDE_WINDOW_OUTSIDE_HIT = (610, 300)  # in the panel's window, beside the widest hit rectangle
AWAY = (200, 900)
IN_WINDOW_BELOW = (200, 400)  # in the other program's window, clear of the panel
ASSIST_CARD = {"type": "card", "trigger": "assist", "at_ms": 3000, "concept": "Aliasing",
               "context": "What happens below the Nyquist rate?",
               "fragments": [{"text": "Below twice the highest frequency the samples cannot tell tones apart.",
                              "anchor_ms": 1800}],
               "answer": "Frequencies above half the sampling rate fold back and show up as lower ones: a 5 kHz "
                         "tone sampled at 8 kHz sounds like 3 kHz. Sample at least twice the highest frequency, "
                         "or filter the highest frequencies out before sampling."}


def pointer_to(point):
    subprocess.run(["xdotool", "mousemove", str(point[0]), str(point[1])], check=True)


def click(button):
    subprocess.run(["xdotool", "click", str(button)], check=True)


def screenshot(name):
    path = os.path.join(SHOTS, name)
    subprocess.run([X11_TOOL, "screenshot", path], check=True)
    print(f"saved {path}")


def panel_window():
    found = subprocess.run(["xdotool", "search", "--name", "^Tarvik$"], capture_output=True, text=True).stdout
    return next(window for window in found.split() if is_panel(window))


def viewable(window):
    info = subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True).stdout
    return "IsViewable" in info


def window_states(window):
    state = subprocess.run(["xprop", "-id", window, "_NET_WM_STATE"], capture_output=True, text=True).stdout
    return set(re.findall(r"_NET_WM_STATE_\w+", state))


def mascot_handle(driver):
    main = driver.get("window")
    return next(handle for handle in driver.get("window/handles") if handle != main), main


def main():
    manager = start_window_manager()
    # mutter and kwin composite by themselves; a second compositor beside mutter left the main window unmanaged
    # now and then.
    compositor = (subprocess.Popen(["xcompmgr"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                  if WINDOW_MANAGER == "openbox" else None)
    driver = WebDriver()
    recorder = None
    try:
        wait_for("the main page to load", lambda: page_loaded(driver))
        wait_for("the main window to show", main_window_visible)
        mascot, main = mascot_handle(driver)
        driver.post("window", {"handle": mascot})
        wait_for("the mascot page to load", lambda: driver.run("return document.readyState") == "complete")
        listen(driver, "mascot://hover", 900001)
        listen(driver, "mascot://outside", 900002)

        # Another program's window fills the top of the screen and holds the keyboard focus.
        recorder = ClickRecorder((0, 0, 1920, 700))
        wait_for("the click recorder to hold the focus", recorder.focused)

        expect_equal(invoke(driver, "mascot_show", {"anchor": "top", "spot": {"look": "pill"}}), {"value": None},
                     "mascot_show")
        wait_for("the island to be drawn", lambda: driver.run(
            "return document.querySelector('.cp-stage[data-placed]') !== null"))
        time.sleep(0.5)  # the shape's entry transition
        screenshot("mascot-island.png")
        panel = panel_window()
        wait_for("the panel to be mapped", lambda: viewable(panel))
        if not recorder.focused():
            raise AssertionError("showing the mascot took the keyboard focus")
        wait_for("the panel to stay above other windows and out of the task bar",
                 lambda: {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR"} <= window_states(panel))
        print("ok - the panel stays above other windows and out of the task bar")

        # The panel open at its largest (as a card opens it; the page has none to draw here): presses outside it
        # reach the page once each, wheel steps never, and reach the window below.
        expect_equal(invoke(driver, "panel_open", {"big": True}), {"value": None}, "panel_open big")
        pointer_to(INSIDE_WINDOW_OUTSIDE_HIT)
        for button in (1, 4, 5, 3, 1):
            click(button)
        wait_for("the presses to reach the window below", lambda: len(recorder.presses()) == 5)
        expect_equal([line.split()[1] for line in recorder.presses()], ["1", "4", "5", "3", "1"],
                     "the buttons the window below got")
        wait_for("three outside presses", lambda: len(seen_events(driver, "mascot://outside")) >= 3)
        expect_equal(len(seen_events(driver, "mascot://outside")), 3, "outside events for left, right, left")
        expect_equal(seen_events(driver, "mascot://hover"), [], "hover events away from the island")
        expect_equal(invoke(driver, "panel_close"), {"value": None}, "panel_close")
        print("ok - presses outside the hit rectangle reach the window below; the page hears left and right only")

        pointer_to(PILL)
        wait_for("hover true", lambda: seen_events(driver, "mascot://hover") == [True])
        wait_for("the page to open its small panel",
                 lambda: driver.run("return document.querySelector('.cp-stage').dataset.shape") == "open")
        time.sleep(0.8)  # the opening spring and the content's fade
        screenshot("mascot-panel-small.png")
        click(1)  # on the island: the page's, not the window's below
        pointer_to(AWAY)
        wait_for("hover false", lambda: seen_events(driver, "mascot://hover") == [True, False])
        expect_equal(len(recorder.presses()), 5, "presses the window below got while the pointer was on the pill")
        print("ok - the pointer over the pill hovers it and opens the panel, leaving ends the hover")

        if not recorder.focused() or "focus out" in recorder.read():
            raise AssertionError("the mascot panel took the keyboard focus")
        print("ok - the panel never took the keyboard focus")

        # A card of a lecture opens the panel for it, and its "Bigger" button makes the panel big. The lecture's
        # state and card come as the recorder and the session would send them to the mascot window.
        for event, payload in (("capture://state", {"status": "starting"}),
                               ("capture://state", {"status": "recording", "elapsedMs": 0}),
                               ("session://message", ASSIST_CARD)):
            expect_equal(invoke(driver, "event.emit_to", {"target": "mascot", "event": event, "payload": payload}),
                         {"value": None}, f"{event} to the mascot")
        bigger = "//button[@aria-label='Bigger: see all of it']"
        wait_for("the card in the panel", lambda: driver.run(
            "return document.evaluate(arguments[0], document, null, 9, null).singleNodeValue !== null", bigger))
        time.sleep(0.8)  # the opening spring and the content's fade
        screenshot("mascot-panel-card.png")
        driver.run("document.evaluate(arguments[0], document, null, 9, null).singleNodeValue.click()", bigger)
        wait_for("the big panel", lambda: driver.run(
            "return document.querySelector('[aria-label=\"Smaller\"]') !== null"))
        time.sleep(0.8)
        screenshot("mascot-panel-big.png")
        print("ok - a card opens the panel, and its Bigger button makes the panel big")

        expect_equal(invoke(driver, "mascot_hide"), {"value": None}, "mascot_hide")
        wait_for("hover false after the hide", lambda: seen_events(driver, "mascot://hover")[-1:] == [False])
        wait_for("the panel to be tucked away", lambda: not viewable(panel))
        print("ok - hiding tucks the panel away")

        # The student turns from the program to another one by a click; a window manager that prevents focus
        # stealing refuses a request for the keyboard older than that click. (It sees no click in the window
        # that has the keyboard already.)
        subprocess.run(["xdotool", "windowactivate", "--sync", main_window_ids("--onlyvisible")[0]], check=True)
        pointer_to(IN_WINDOW_BELOW)
        click(1)
        wait_for("the click to give the window below the keyboard", recorder.focused)
        expect_equal(invoke(driver, "freeze_show", {"view": VIEW}), {"value": None}, "freeze_show")
        overlay = wait_for("the freeze overlay to cover the screen", overlay_window)
        wait_until_drawn(driver, main)
        wait_for("the freeze overlay to take the keyboard", lambda: focused_window() == overlay)
        subprocess.run(["xdotool", "key", "Escape"], check=True)
        wait_for("Escape to put the freeze overlay away", lambda: overlay_window() is None)
        print("ok - the freeze overlay takes the keyboard from the window clicked last, and Escape puts it away")
        return 0
    except AssertionError as failure:
        print(f"FAIL - {failure}{manager_ended(manager)}")
        return 1
    finally:
        if recorder:
            recorder.close()
        driver.close()
        if compositor:
            compositor.terminate()
            compositor.wait()
        stop_window_manager(manager)


if __name__ == "__main__":
    sys.exit(main())
