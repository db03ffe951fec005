#!/usr/bin/env python3
"""The real tarvik-desktop with a locked keyring (run by keyring-locked.sh): while the keyring's unlock prompt is
open the window keeps drawing and answering commands; the student turning the prompt down answers the waiting
keychain command with a clear error, and the calls right behind it are not asked again. Prints the time a command
took to answer while the prompt was open, and the time from the program's start to its first answer."""

import os
import subprocess
import time

from systemtest.page import invoke
from systemtest.waiting import expect_equal, run_test, wait_for
from systemtest.webdriver import WebDriver
from systemtest.x11 import screenshot

SCREENSHOT = os.path.join(os.environ["TARVIK_SCREENSHOTS"], "keyring-locked.png")
STAYED_LOCKED = {"rejected": "the keyring is locked and was not unlocked"}

# Starts a command in the page and leaves its answer in window.__pending[slot].
START = """
const [cmd, args, slot] = arguments;
window.__pending = window.__pending || {};
window.__pending[slot] = null;
window.webkit.messageHandlers.tarvik.postMessage({cmd, args, key: window.__TARVIK__.key})
  .then((value) => { window.__pending[slot] = {value}; },
        (failure) => { window.__pending[slot] = {rejected: failure instanceof Error ? failure.message : String(failure)}; });
"""


def pending(driver, slot):
    return driver.run("return (window.__pending || {})[arguments[0]]", slot)


def prompt_windows():
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "[Kk]eyring"], capture_output=True,
                           text=True)
    return found.stdout.split()


def turn_prompt_down():
    window = wait_for("the keyring's unlock prompt", prompt_windows)[-1]
    subprocess.run(["xdotool", "windowfocus", "--sync", window], check=True)
    subprocess.run(["xdotool", "key", "Escape"], check=True)
    wait_for("the prompt to close", lambda: window not in prompt_windows())


def timed_answer_ms(driver, command, args=None):
    started = time.monotonic()
    answer = invoke(driver, command, args)
    return answer, (time.monotonic() - started) * 1000


def main():
    launched = time.monotonic()
    with WebDriver() as driver:
        driver.wait_until_loaded()
        answer, _ = timed_answer_ms(driver, "main_show")
        expect_equal(answer, {"value": None}, "main_show at start")
        first_answer_s = time.monotonic() - launched

        # A keychain read that waits on the prompt; the window answers and draws meanwhile.
        driver.run(START, "secure_get", {"key": "tv.locked-test"}, "read")
        wait_for("the keyring's unlock prompt", prompt_windows)
        expect_equal(pending(driver, "read"), None, "the keychain read while its prompt is open")
        answer, answer_ms = timed_answer_ms(driver, "main_show")
        expect_equal(answer, {"value": None}, "main_show while the prompt is open")
        driver.draw_a_frame("while the prompt is open")
        # The X screen: WebKit's own page snapshot at times never answers here, though the page goes on drawing.
        screenshot(SCREENSHOT)
        driver.run(START, "secure_set", {"key": "tv.locked-test", "value": "new"}, "write")

        turn_prompt_down()
        wait_for("the read's answer", lambda: pending(driver, "read"))
        expect_equal(pending(driver, "read"), STAYED_LOCKED, "the read after the prompt was turned down")
        wait_for("the write's answer", lambda: pending(driver, "write"))
        expect_equal(pending(driver, "write"), STAYED_LOCKED, "the write queued behind the prompt")
        expect_equal(invoke(driver, "secure_get", {"key": "tv.locked-test"}), STAYED_LOCKED, "a read right after")
        expect_equal(prompt_windows(), [], "prompts after the student turned one down")
        print(f"ok - locked keyring: first answer {first_answer_s:.2f} s after the start; a command answered in "
              f"{answer_ms:.0f} ms while the unlock prompt was open; turned down, it answers once, clearly")
        return 0


if __name__ == "__main__":
    run_test(main)
