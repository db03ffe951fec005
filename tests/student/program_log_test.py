#!/usr/bin/env python3
"""What the real tarvik-desktop writes to its log, read from its standard error (where the log goes outside a
desktop session's journal) while WebKitWebDriver drives it against the development server: nothing in a lecture
whose connection drops once and resumes; one line for each page exception and unhandled rejection; a line for a
session message that fails its schema; and what a lost microphone leaves. Prints the lines of each step. Run by
desktop-test with a lecture hall's audio server in a network of its own."""

import json
import os
import re
import subprocess

from systemtest.devserver import DEVSERVER, request, running_devserver
from systemtest.lecture import PACKET_MS, lecture_options
from systemtest.page import invoke, listen, seen_events
from systemtest.waiting import expect_equal, run_test, wait_for
from systemtest.webdriver import WebDriver

LOG = os.path.join(os.environ["HOME"], "program.log")
# The log as a student's run writes it, without the development's verbose records.
os.environ.pop("TARVIK_VERBOSE", None)
# GLib's line for a record of the program's log domain:
# "(tarvik-desktop:PID): tarvik-WARNING **: 12:00:00.000: component: text", or "tarvik-INFO: ..." when verbose.
RECORD = re.compile(r"^(?:\(\S+\): )?tarvik-(\w+)(?: \*\*)?: [\d:.]+: (.*)$")
# A card without most of its members: the program's own check of session messages refuses it.
INVALID_CARD = json.dumps({"type": "card", "at_ms": -5, "trigger": "name"})


def records():
    """The program's log records so far, as (level, "component: text")."""
    with open(LOG, errors="replace") as log:
        return [(m.group(1), m.group(2)) for m in map(RECORD.match, log.read().splitlines()) if m]


def new_records(since):
    return records()[since:]


def lecture(driver, script):
    """Starts a lecture the service was told of, with `script` for its session; returns its session id."""
    request("POST", "/dev/sessions/next", script)
    ticket = request("POST", "/v1/lectures", {"class_id": "class-linalg", "venue": "room"}, bearer="dev:phase-0-student")
    options = lecture_options(DEVSERVER.replace("http", "ws", 1) + "/v1/session", ticket["session_id"],
                              ticket["session_token"], ticket["lecture_id"])
    expect_equal(invoke(driver, "capture_start", {"options": options}), {"value": None}, "capture_start")
    return ticket["session_id"]


def session(session_id):
    return request("GET", "/dev/sessions").get(session_id) or {"connections": [], "packets": []}


def stop(driver, idle_before):
    expect_equal(invoke(driver, "capture_stop"), {"value": None}, "capture_stop")
    wait_for("the lecture to end", lambda: sum(
        p["status"] == "idle" for p in seen_events(driver, "capture://state")) > idle_before, 60)


def show(step, lines):
    print(f"# log lines of {step}: {len(lines)}")
    for level, text in lines:
        print(f"#   {level}: {text}")


def check_the_log(driver):
    wait_for("the home screen", lambda: driver.run(
        "return document.querySelector(\"nav[aria-label='Tarvik']\") !== null"), 60)
    listen(driver, "capture://state", 9301)
    show("the start", records())
    expect_equal(records(), [], "the log of a normal start")

    mark = len(records())
    first = lecture(driver, {"connections": [{"fault": {"afterPackets": 100, "action": "drop"}}, {}], "feed": []})
    wait_for("the dropped connection's successor", lambda: len(session(first)["connections"]) >= 2, 60)
    wait_for("4 s of audio at the service", lambda: len(session(first)["packets"]) * PACKET_MS >= 4000, 60)
    stop(driver, 0)
    show("a lecture whose connection dropped once", new_records(mark))
    expect_equal(new_records(mark), [], "the log of a lecture with one dropped connection")
    print("ok - a lecture with a dropped connection leaves the log quiet")

    mark = len(records())
    driver.run("setTimeout(() => { throw new TypeError('probe exception'); }, 0);")
    wait_for("the page exception in the log", lambda: new_records(mark))
    driver.run("Promise.reject(new RangeError('probe rejection'));")
    wait_for("the unhandled rejection in the log", lambda: len(new_records(mark)) >= 2)
    # An error event without an error object, as a ResizeObserver loop sends, is named by its message.
    driver.run("window.dispatchEvent(new ErrorEvent('error', {message: 'probe event'}));")
    wait_for("the error event in the log", lambda: len(new_records(mark)) >= 3)
    lines = new_records(mark)
    show("a page exception, an unhandled rejection and an error event", lines)
    expect_equal([(level, re.sub(r" at \S+$", "", text)) for level, text in lines],
                 [("WARNING", "page: main page: uncaught exception: TypeError: probe exception"),
                  ("WARNING", "page: main page: unhandled rejection: RangeError: probe rejection"),
                  ("WARNING", "page: main page: uncaught exception: probe event")],
                 "the page's errors in the log")
    print("ok - a page exception, an unhandled rejection and an error event each leave one line")

    mark = len(records())
    second = lecture(driver, {"connections": [{"afterState": [INVALID_CARD]}], "feed": []})
    wait_for("the rejected message in the log", lambda: any(
        "invalid server message" in text for _, text in new_records(mark)), 60)
    show("a session message that fails its schema", new_records(mark))
    print("ok - a session message that fails its schema leaves a line")

    mark = len(records())
    wait_for("audio at the service", lambda: len(session(second)["packets"]) >= 50, 60)
    microphone = next(line.split()[0] for line in subprocess.run(
        ["pactl", "list", "short", "modules"], capture_output=True, text=True, check=True).stdout.splitlines()
        if "module-remap-source" in line)
    subprocess.run(["pactl", "unload-module", microphone], check=True)
    wait_for("the lost microphone in the log", lambda: new_records(mark), 60)
    stop(driver, 1)
    lines = new_records(mark)
    show("a lost microphone", lines)
    if not any("microphone" in text.lower() or "Mic" in text for _, text in lines):
        raise AssertionError(f"the lost microphone's lines do not name it: {lines!r}")
    print("ok - a lost microphone leaves its lines")


def main():
    with running_devserver():
        with open(LOG, "w") as log:
            driver = WebDriver(stderr=log)
        with driver:
            try:
                check_the_log(driver)
            except AssertionError:
                with open(LOG, errors="replace") as log:
                    print("# the program's standard error:\n" + log.read()[-4000:])
                raise
    return 0


if __name__ == "__main__":
    run_test(main)
