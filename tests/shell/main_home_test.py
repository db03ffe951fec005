#!/usr/bin/env python3
"""A student who is signed in sees the home screen in the real tarvik-desktop (a test build) under Xvfb, driven
through WebKitWebDriver, with the development server standing in for the service at the address the built web UI
names. Prints the time from the program's start to the home screen beside the bare GTK + WebKitGTK window's time
to its page load (the shell benchmark's baseline). Run by run-desktop-test."""

import base64
import os
import statistics
import subprocess
import sys
import threading
import time

from shell_system_test import BOUND_S, BUILD, WebDriver, expect_equal, main_window_visible, wait_for

SOURCE = os.environ["TARVIK_SOURCE_DIR"]
BARE = os.path.join(BUILD, "bin", "tarvik-bare-webview")
SCREENSHOT = os.path.join(SOURCE, "tests", "out", "main-home.png")
HOME_MARK = "tarvik:home-shown"
BARE_RUNS = 5


def start_devserver(*options):
    """On the address a development build of the web UI names; run-desktop-test gives this run a network of its own."""
    devserver = os.path.join(SOURCE, "devserver")
    server = subprocess.Popen([os.path.join(devserver, "node_modules", ".bin", "tsx"), "src/server.ts", "--port", "8787",
                               *options], cwd=devserver, stdout=subprocess.PIPE, text=True)
    line = server.stdout.readline()
    if "listening on http://127.0.0.1:8787" not in line:
        server.kill()
        raise AssertionError(f"the development server did not start on 8787: {line!r}")
    return server


def started_at_epoch_s(pid):
    """When a process started, in seconds since the epoch (the kernel counts in clock ticks since boot)."""
    with open(f"/proc/{pid}/stat") as stat:
        ticks = int(stat.read().rsplit(")", 1)[1].split()[19])
    with open("/proc/stat") as kernel:
        boot = next(int(line.split()[1]) for line in kernel if line.startswith("btime "))
    return boot + ticks / os.sysconf("SC_CLK_TCK")


def program_pid(driver_pid):
    found = subprocess.run(["pgrep", "-P", str(driver_pid), "-f", "tarvik-desktop"], capture_output=True, text=True)
    return int(found.stdout.split()[0])


def end(close, kill):
    """Closes something that should end by itself, and kills it when it has not within the bound."""
    closing = threading.Thread(target=close, daemon=True)
    closing.start()
    closing.join(BOUND_S)
    if closing.is_alive():
        print(f"# {close.__qualname__} took longer than {BOUND_S} s; killed")
        kill()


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
        os.makedirs(os.path.dirname(SCREENSHOT), exist_ok=True)
        with open(SCREENSHOT, "wb") as picture:
            picture.write(base64.b64decode(driver.get("screenshot")))
        print("ok - a signed-in student sees the home screen")
        print(f"main window: start to page load {load_epoch_ms - started_s * 1000:.0f} ms, "
              f"start to home screen {shown_epoch_ms - started_s * 1000:.0f} ms (under WebKitWebDriver; "
              f"process start read to 10 ms); screenshot {SCREENSHOT}")
    finally:
        end(driver.close, driver.driver.kill)
        end(server.terminate, server.kill)
        server.wait(BOUND_S)
    bare = bare_page_load_ms()
    print(f"bare GTK + WebKitGTK window: start to page load {bare:.0f} ms (median of up to {BARE_RUNS})" if bare is not None
          else "bare GTK + WebKitGTK window: its page never loaded; no baseline")
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except AssertionError as failure:
        print(f"FAIL - {failure}")
        sys.exit(1)
