#!/usr/bin/env python3
"""Quitting tarvik-desktop during a lecture: Ctrl+Q in the main window asks first and "Keep Recording" leaves the
lecture going; `tarvik-desktop --quit` asks again, and "Stop and Quit" stops the lecture the ordinary way, so the
session service receives the audio up to the stop and the stop itself, before the program ends.
Run by desktop-test with an audio server and the session stand-in."""

import json
import subprocess

from systemtest.devserver import stand_in_record
from systemtest.lecture import capture_statuses, stand_in_lecture_options, start_lecture
from systemtest.program import PROGRAM
from systemtest.waiting import expect_equal, run_test, wait_for
from systemtest.webdriver import WebDriver
from systemtest.x11 import is_panel

SESSION_ID = "quit-1"
APPLICATION_ID = "app.tarvik.desktop"
QUESTION = "^Quit Tarvik\\?$"


def connection():
    record = stand_in_record(SESSION_ID)
    return record["connections"][0] if record and record["connections"] else None


def audio_packets():
    return (connection() or {}).get("audioPackets", 0)


def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True).stdout.split()


def question_window():
    found = xdotool("search", "--onlyvisible", "--name", QUESTION)
    return found[0] if found else None


def answer_question(keys):
    """Waits for the question, gives it the keyboard and presses `keys` in it."""
    window = wait_for("the quit question", question_window)
    subprocess.run(["xdotool", "windowfocus", "--sync", window], check=True)
    subprocess.run(["xdotool", "key", keys], check=True)


def program_running():
    answer = subprocess.run(
        ["gdbus", "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus",
         "--method", "org.freedesktop.DBus.NameHasOwner", APPLICATION_ID], capture_output=True, text=True, check=True)
    return "true" in answer.stdout


def main_window():
    """Full bleed leaves the main window without a title, so it is the program's shown window that is no panel."""
    candidates = [window for window in xdotool("search", "--onlyvisible", "--classname", "^tarvik-desktop$")
                  if not is_panel(window) and window != question_window()]
    return candidates[0] if candidates else None


def main():
    with WebDriver() as driver:
        driver.wait_until_loaded()
        start_lecture(driver, stand_in_lecture_options(SESSION_ID), 9201)
        wait_for("audio at the session service", audio_packets)

        # Ctrl+Q in the main window asks; Escape keeps the lecture going.
        window = wait_for("the main window", main_window)
        subprocess.run(["xdotool", "windowfocus", "--sync", window], check=True)
        subprocess.run(["xdotool", "key", "ctrl+q"], check=True)
        answer_question("Escape")
        wait_for("the question to go", lambda: question_window() is None)
        heard = audio_packets()
        wait_for("audio after keeping the lecture", lambda: audio_packets() > heard + 10)
        if "stopping" in capture_statuses(driver) or not program_running():
            raise AssertionError(f"Keep Recording stopped something: {capture_statuses(driver)}")
        print("ok - Ctrl+Q during a lecture asks, and keeping it records on")

        # A later start with --quit reaches the running program, which asks again.
        later = subprocess.run([PROGRAM, "--quit"], capture_output=True, text=True, timeout=30)
        expect_equal(later.returncode, 0, f"tarvik-desktop --quit ({later.stderr.strip()})")
        before_stop = audio_packets()
        answer_question("alt+s")
        wait_for("the program to end", lambda: not program_running())
        ended = connection()
        texts = [json.loads(text["raw"]).get("type") for text in ended["texts"]]
        expect_equal(texts[-1], "stop", "the last message of the session")
        if ended["audioPackets"] < before_stop or ended["pageErrors"]:
            raise AssertionError(f"audio up to the stop: {ended['audioPackets']} packets after {before_stop}, "
                                 f"page errors {ended['pageErrors']}")
        if not ended["ended"]:
            raise AssertionError("the session's connection was still open when the program ended")
        info = subprocess.run(["opusinfo", ended["streamFile"]], capture_output=True, text=True)
        # A live stream has no end-of-stream page, whichever way the lecture stops; anything else is a fault.
        warnings = [line for line in (info.stdout + info.stderr).splitlines()
                    if "WARNING" in line and "EOS not set" not in line]
        if "Playback length" not in info.stdout or warnings:
            raise AssertionError(f"the recorded stream: {info.stdout}{info.stderr}")
        print(f"ok - --quit during a lecture: stopped after {ended['audioPackets']} audio packets, the stream "
              "complete, then the program ended")

        later = subprocess.run([PROGRAM, "--quit"], capture_output=True, text=True, timeout=30)
        expect_equal((later.returncode, later.stderr.strip()), (0, "Tarvik is not running"), "--quit with none running")
        return 0


if __name__ == "__main__":
    run_test(main)
