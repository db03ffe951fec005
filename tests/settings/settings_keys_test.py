#!/usr/bin/env python3
"""A lecture key changed in the settings dialog of the real tarvik-desktop, during a lecture: the device settings
hold the new pair, the new chord pressed on the X server reaches the session service as an assist request, and
the program holds the new chord at the X server and no longer the old one. Run by desktop-test with an audio
server and the session stand-in."""

import json
import subprocess

from systemtest.devserver import stand_in_texts
from systemtest.lecture import capture_statuses, stand_in_lecture_options, start_lecture
from systemtest.page import OPEN_SETTINGS, invoke
from systemtest.program import X11_TOOL
from systemtest.waiting import expect_equal, run_test, wait_for
from systemtest.webdriver import WebDriver

SESSION_ID = "settings-1"
ASSIST = '{"type":"assist"}'
# The page's own events stand in for the student's keys: the settings shortcut (OPEN_SETTINGS), then the new chord
# on the key recorder. Radix tabs select on focus.
SELECT_TAB = """
const tab = [...document.querySelectorAll('[role="tab"]')].find((element) => element.textContent.trim() === arguments[0]);
if (tab) tab.focus();
return !!tab && tab.getAttribute("aria-selected") === "true";
"""
# The recorder rows are found in the settings dialog: the live page behind it has buttons named alike.
RECORDER = """return [...document.querySelectorAll("[role=dialog] button")].find((b) => (b.getAttribute("aria-label") || "").startsWith(arguments[0]));"""
PRESS_ON_RECORDER = """
const button = [...document.querySelectorAll("[role=dialog] button")].find((b) => (b.getAttribute("aria-label") || "").startsWith(arguments[0]));
button.click();
button.dispatchEvent(new KeyboardEvent("keydown", {key: "J", code: "KeyJ", metaKey: true, shiftKey: true, bubbles: true}));
"""


def recorder_label(driver, row):
    return driver.run(f"const b = (() => {{ {RECORDER} }})(); return b && b.getAttribute('aria-label');", row)


def stored_keys(driver):
    answer = invoke(driver, "secure_get", {"key": "tv.device-settings"})
    value = answer.get("value")
    return json.loads(value).get("keys") if isinstance(value, str) else None


def another_program_can_hold(chord):
    """A second X client grabs the chord; the X server refuses it (the tool then fails) while the program holds it."""
    with subprocess.Popen([X11_TOOL, "hold-key", chord], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, text=True) as other_program:
        held = other_program.stdout.readline().strip() == "held"
        other_program.stdin.close()
        other_program.wait()
    return held


def press(chord):
    subprocess.run(["xdotool", "key", chord], check=True)


def main():
    with WebDriver() as driver:
        try:
            driver.wait_until_loaded()
            start_lecture(driver, stand_in_lecture_options(SESSION_ID), 9201)

            # The shortcut works once the app is on screen (the live page, during a lecture).
            wait_for("the settings dialog", lambda: driver.run(OPEN_SETTINGS))
            wait_for("the Pill tab", lambda: driver.run(SELECT_TAB, "Pill"))
            wait_for("the assist key's recorder", lambda: recorder_label(driver, "Help me answer:") == "Help me answer: Super+Alt+Space. Change")
            driver.run(PRESS_ON_RECORDER, "Help me answer:")
            wait_for("the recorder to keep the new chord", lambda: recorder_label(driver, "Help me answer:") == "Help me answer: Super+Shift+J. Change")
            expect_equal(stored_keys(driver), {"assist": "Mod+Shift+KeyJ", "tuck": "Mod+Alt+KeyH"}, "the device settings")

            sent = stand_in_texts(SESSION_ID).count(ASSIST)
            press("super+shift+j")
            wait_for("the new chord's assist request", lambda: stand_in_texts(SESSION_ID).count(ASSIST) == sent + 1)
            # At the X server: the program holds the new chord, and has let go of the old one.
            expect_equal(another_program_can_hold("super+shift+j"), False, "another program grabbing the new chord")
            expect_equal(another_program_can_hold("super+alt+space"), True, "another program grabbing the old chord")

            expect_equal(invoke(driver, "capture_stop"), {"value": None}, "capture_stop")
            wait_for("the lecture to end", lambda: "idle" in capture_statuses(driver))
            print("ok - a lecture key changed in settings is the one the X server delivers")
        except AssertionError:
            print("the page shows:", driver.run("return document.body.innerText.slice(0, 400)"))
            raise
    return 0


if __name__ == "__main__":
    run_test(main)
