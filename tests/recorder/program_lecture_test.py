#!/usr/bin/env python3
"""A lecture through the real tarvik-desktop: capture_start and capture_stop from the main page (through
WebKitWebDriver), the recorder against the session stand-in, "capture://state" as the page receives it.
Run by program-lecture.sh, which provides the audio server, the stand-in, the X server and the D-Bus session."""

import json
import os
import sys
import urllib.request

sys.path.insert(0, os.path.join(os.environ["TARVIK_SOURCE_DIR"], "tests", "shell"))
from shell_system_test import WebDriver, expect_equal, invoke, listen, seen_events, wait_for  # noqa: E402

STAND_IN = os.environ["TARVIK_STAND_IN"]  # http://127.0.0.1:PORT
SESSION_ID = "program-1"


def session_record():
    with urllib.request.urlopen(f"{STAND_IN}/control/sessions/{SESSION_ID}", timeout=5) as answer:
        return json.load(answer)


def audio_packets():
    record = session_record()
    return record and record["connections"] and record["connections"][0]["audioPackets"]


def statuses(driver):
    return [payload["status"] for payload in seen_events(driver, "capture://state")]


def main():
    driver = WebDriver()
    try:
        wait_for("the main page to load", lambda: driver.run("return document.readyState") == "complete")
        listen(driver, "capture://state", 9101)
        options = {"venue": "room", "microphone": "default",
                   "sessionUrl": STAND_IN.replace("http", "ws", 1) + "/v1/session",
                   "sessionToken": "dev-token", "lectureId": "lecture-1", "sessionId": SESSION_ID, "keys": None}
        expect_equal(invoke(driver, "capture_start", {"options": options}), {"value": None}, "capture_start")
        wait_for("the lecture to record", lambda: "recording" in statuses(driver))
        wait_for("audio at the session service", audio_packets)
        expect_equal(invoke(driver, "capture_start", {"options": options}), {"rejected": "already recording"},
                     "a second capture_start")
        expect_equal(invoke(driver, "capture_stop"), {"value": None}, "capture_stop")
        wait_for("the lecture to end", lambda: "idle" in statuses(driver))
        seen = statuses(driver)
        expect_equal(seen[0], "starting", "the first report")
        expect_equal(seen[-1], "idle", "the last report")
        if seen.index("stopping") < seen.index("recording"):
            raise AssertionError(f"reports out of order: {seen}")
        print(f"ok - a lecture through the program: {' '.join(seen)}, {audio_packets()} audio packets")
        return 0
    except AssertionError as failure:
        print(f"FAIL - {failure}")
        return 1
    finally:
        driver.close()


if __name__ == "__main__":
    sys.exit(main())
