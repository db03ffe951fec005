#!/usr/bin/env python3
"""The installed program: what the prefix holds, its desktop entry and icon, and a tarvik: link opened with
xdg-open reaching the running program's page as "link://opened". Run by installed-deep-link.sh."""

import os
import subprocess
import sys

from systemtest.page import listen, seen_events
from systemtest.waiting import BOUND_S, end, expect_equal, wait_for
from systemtest.webdriver import WebDriver, WebDriverError

PREFIX = os.environ["TARVIK_PREFIX"]
ENTRY = os.path.join(PREFIX, "share", "applications", "tarvik-desktop.desktop")


def installed_files():
    return sorted(os.path.relpath(os.path.join(folder, name), PREFIX)
                  for folder, _, names in os.walk(PREFIX) for name in names)


def check_the_prefix():
    # The web UI lives inside the program: no page, script or style sheet is installed beside it.
    expect_equal(installed_files(), [
        "bin/TarvikAudioTap",
        "bin/tarvik-desktop",
        "share/applications/mimeinfo.cache",
        "share/applications/tarvik-desktop.desktop",
        "share/icons/hicolor/scalable/apps/tarvik-desktop.svg",
    ], "the installed files")
    validated = subprocess.run(["desktop-file-validate", ENTRY], capture_output=True, text=True)
    expect_equal((validated.returncode, validated.stdout + validated.stderr), (0, ""), "desktop-file-validate")
    handler = subprocess.run(["xdg-mime", "query", "default", "x-scheme-handler/tarvik"], capture_output=True,
                             text=True, check=True).stdout.strip()
    expect_equal(handler, "tarvik-desktop.desktop", "the handler of tarvik: links")
    with open(ENTRY) as entry:
        icon = next(line.split("=", 1)[1].strip() for line in entry if line.startswith("Icon="))
    expect_equal(icon, "tarvik-desktop", "the entry's icon name, found in the hicolor theme above")


def check_a_link_reaches_the_page():
    driver = WebDriver(program=os.path.join(PREFIX, "bin", "tarvik-desktop"))
    try:
        driver.wait_until_loaded()
        expect_equal(driver.get("title"), "Tarvik", "the installed program's page")
        listen(driver, "link://opened", 900010)
        link = "tarvik://auth/callback?code=from-the-desktop"
        try:
            opened = subprocess.run(["xdg-open", link], capture_output=True, text=True, timeout=BOUND_S)
            expect_equal(opened.returncode, 0, f"xdg-open's exit status (its errors: {opened.stderr.strip()!r})")
        except subprocess.TimeoutExpired:
            programs = subprocess.run(["ps", "-o", "pid,ppid,stat,wchan:20,args", "-C", "tarvik-desktop,xdg-open"],
                                      capture_output=True, text=True).stdout
            raise AssertionError(f"xdg-open did not return within {BOUND_S} s; the programs:\n{programs}")
        wait_for("the link to reach the page", lambda: seen_events(driver, "link://opened"))
        expect_equal(seen_events(driver, "link://opened"), [link], "link://opened")
    finally:
        end(driver.close, driver.driver.kill)


def main():
    try:
        check_the_prefix()
        print("ok - the prefix holds the program, its helper, its desktop entry and its icon")
        check_a_link_reaches_the_page()
        print("ok - xdg-open hands a tarvik: link to the running program's page")
        return 0
    except (AssertionError, WebDriverError) as failure:
        print(f"FAIL - {failure!r}")
        return 1


if __name__ == "__main__":
    sys.exit(main())
