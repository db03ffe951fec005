#!/usr/bin/env python3
"""The real tarvik-desktop updating itself (see program-update.sh). Run "updated": the program finds 0.1.34 at
start, shows "Updating to 0.1.34…", installs the package over its own file and restarts on it; the restarted
program reports 0.1.34 and moves its keychain bookkeeping on. Run "tampered": the package fails its signature,
the updater refuses it with its error, the program stays on 0.1.33 and its settings show no offer."""

import hashlib
import os
import subprocess
import sys
import time

from systemtest.page import OPEN_SETTINGS, invoke
from systemtest.waiting import expect_equal, wait_for
from systemtest.webdriver import WebDriver
from systemtest.x11 import screenshot

RUN = sys.argv[1]
WORK = os.environ["UPDATE_WORK"]
INSTALLED = os.path.join(WORK, RUN, "installed", "tarvik-desktop")
PACKAGE = os.path.join(WORK, "downloads", "tarvik-desktop-0.1.34")
SCREENSHOTS = os.environ["TARVIK_SCREENSHOTS"]
MANIFEST = "latest.json" if RUN == "updated" else "tampered.json"
ARGS = ["--automation", "--update-manifest", f"{os.environ['UPDATE_DOWNLOADS']}/{MANIFEST}",
        "--update-key", os.environ["UPDATE_KEY"], "--update-ca", os.environ["UPDATE_CA"]]

STATUS_TEXT = "return [...document.querySelectorAll('[role=status]')].map((e) => e.textContent).join('|')"
VERSION_ROW = """
const button = [...document.querySelectorAll("button")].find((b) => b.textContent === "Look for a newer version");
return button ? button.parentElement.textContent : null;
"""


def digest(path):
    with open(path, "rb") as data:
        return hashlib.sha256(data.read()).hexdigest()


def program_pid():
    found = subprocess.run(["pgrep", "-f", f"^{INSTALLED}"], capture_output=True, text=True)
    pids = found.stdout.split()
    return int(pids[0]) if pids else None


def running_file(pid):
    """The inode of the file the process runs, and of the installed program's path now."""
    return os.stat(f"/proc/{pid}/exe").st_ino, os.stat(INSTALLED).st_ino


def secret(key):
    found = subprocess.run(["secret-tool", "lookup", "service", "app.tarvik.desktop", "account", key],
                           capture_output=True, text=True)
    return found.stdout if found.returncode == 0 else None


def updated_run(driver):
    original = digest(INSTALLED)
    pid = wait_for("the program to run", program_pid)
    wait_for("the updating notice", lambda: "Updating to 0.1.34…" in (driver.run(STATUS_TEXT) or ""))
    driver.save_screenshot(os.path.join(SCREENSHOTS, "update-updating.png"))
    # The install renames the package over the program's file and the process starts it in its own place.
    wait_for("the package to be installed", lambda: digest(INSTALLED) != original, 60)
    expect_equal(digest(INSTALLED), digest(PACKAGE), "the installed program")
    wait_for("the process to run the installed package",
             lambda: running_file(pid)[0] == running_file(pid)[1], 60)
    # The restarted page has read its launch record: the running version, and the install seen through.
    wait_for("the new version's launch record", lambda: secret("tv.last-version") == "0.1.34", 60)
    expect_equal(secret("tv.installing"), None, "tv.installing after the restart")
    wait_for("the main window on screen", lambda: subprocess.run(
        ["xdotool", "search", "--onlyvisible", "--name", "^Tarvik$"], capture_output=True).returncode == 0)
    time.sleep(1.0)  # the notice's own entrance; only the screenshot waits for it
    screenshot(os.path.join(SCREENSHOTS, "update-updated.png"))
    expect_equal(program_pid(), pid, "the process id across the restart")


def tampered_run(driver):
    original = digest(INSTALLED)
    wait_for("the program to run", program_pid)
    wait_for("the first look for an update to settle",
             lambda: secret("tv.last-version") == "0.1.33" and "Updating" not in (driver.run(STATUS_TEXT) or ""), 60)
    # The updater's own answer to the tampered package.
    expect_equal(invoke(driver, "updater.check")["value"]["version"], "0.1.34", "the offer")
    refused = invoke(driver, "updater.download")
    if "rejected" not in refused or "signature" not in refused["rejected"]:
        raise AssertionError(f"the tampered package was not refused for its signature: {refused}")
    expect_equal(digest(INSTALLED), original, "the installed program")
    expect_equal(driver.run("return [...document.querySelectorAll('button')].some((b) => b.textContent === 'Update now')"),
                 False, "an update offered")
    wait_for("the settings dialog", lambda: driver.run(OPEN_SETTINGS))
    row = wait_for("the version row", lambda: driver.run(VERSION_ROW))
    if not row.startswith("0.1.33"):
        raise AssertionError(f"the version row says {row!r}")
    driver.save_screenshot(os.path.join(SCREENSHOTS, "update-tampered-settings.png"))


def main():
    driver = WebDriver(program=INSTALLED, args=ARGS)
    try:
        driver.wait_until_loaded()
        (updated_run if RUN == "updated" else tampered_run)(driver)
        print(f"program update, {RUN}: ok")
    finally:
        driver.close()
        pid = program_pid()
        if pid is not None:
            os.kill(pid, 15)


if __name__ == "__main__":
    main()
