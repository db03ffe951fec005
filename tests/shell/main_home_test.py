#!/usr/bin/env python3
"""A student who is signed in sees the home screen in the real tarvik-desktop (a test build) under Xvfb, driven
through WebKitWebDriver, with the development server standing in for the service at the address the built web UI
names. Prints the time from the program's start to the home screen beside the bare GTK + WebKitGTK window's time
to its page load (the shell benchmark's baseline). Run by desktop-test."""

import os
import statistics
import subprocess
import threading
import time

from systemtest.devserver import start_devserver, stop_devserver
from systemtest.program import BUILD, program_pid, started_at_epoch_s
from systemtest.waiting import BOUND_S, end, expect_equal, run_test, wait_for
from systemtest.webdriver import WebDriver
from systemtest.x11 import main_window_visible

BARE = os.path.join(BUILD, "bin", "tarvik-bare-webview")
SCREENSHOT = os.path.join(os.environ["TARVIK_SCREENSHOTS"], "main-home.png")
HOME_MARK = "tarvik:home-shown"
BARE_RUNS = 5


def bare_page_load_ms():
    """The shell benchmark's baseline: a bare window's start to its page's load event."""
    runs = []
    for _ in range(BARE_RUNS):
        started = time.monotonic()
        bare = subprocess.Popen([BARE], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        # A window that never loads is ended, so the read below cannot wait for ever.
        deadline = threading.Timer(BOUND_S, bare.kill)
        deadline.start()
        try:
            # The baseline only informs: a run whose window never loaded is left out.
            if "main page loaded" in bare.stdout.readline():
                runs.append((time.monotonic() - started) * 1000)
        finally:
            deadline.cancel()
            bare.terminate()
            bare.wait(BOUND_S)
    return statistics.median(runs) if runs else None


def main():
    server = start_devserver()
    driver = WebDriver()
    try:
        home = wait_for("the home screen", lambda: driver.run(
            "const h = document.querySelector('main h1, section h1');"
            "return h && document.querySelector('nav[aria-label=Tarvik]') ? h.textContent : null"))
        expect_equal(home, "Linear Algebra", "the class the home screen shows")
        wait_for("the main window to show", main_window_visible)
        shown_epoch_ms, load_epoch_ms = driver.run(
            f"return [performance.timeOrigin + performance.getEntriesByName({HOME_MARK!r})[0].startTime,"
            " performance.timing.loadEventEnd]")
        started_s = started_at_epoch_s(program_pid(driver.driver.pid))
        driver.save_screenshot(SCREENSHOT)
        print("ok - a signed-in student sees the home screen")
        print(f"main window: start to page load {load_epoch_ms - started_s * 1000:.0f} ms, "
              f"start to home screen {shown_epoch_ms - started_s * 1000:.0f} ms (under WebKitWebDriver; "
              f"process start read to 10 ms); screenshot {SCREENSHOT}")
    finally:
        end(driver.close, driver.driver.kill)
        stop_devserver(server)
    bare = bare_page_load_ms()
    print(f"bare GTK + WebKitGTK window: start to page load {bare:.0f} ms (median of up to {BARE_RUNS})" if bare is not None
          else "bare GTK + WebKitGTK window: its page never loaded; no baseline")
    return 0


if __name__ == "__main__":
    run_test(main)
