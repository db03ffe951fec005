#!/usr/bin/env python3
"""The pages' web process killed in the middle of a lecture, in the real tarvik-desktop: the lecture is started
from "Start recording" through WebKitWebDriver; then the web process that the main window and the mascot share
is killed (SIGKILL). WebKitWebDriver ends its session when the page it drives goes, so from there on the test
reads the windows as a screen reader does, through the accessibility bus: the main window must show the live
lecture with its Stop again, the mascot its recording island, and the Stop must end the lecture and open its
review; the service must have every 20 ms of audio. Prints the time from the kill to the live page shown again
and the audio lost. Run by desktop-test with a lecture hall's audio server, a compositor and a network of its own.
Screenshots go to $TARVIK_SCREENSHOTS/page-crash."""

import os
import signal
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

from systemtest.devserver import running_devserver, session_records  # noqa: E402
from systemtest.lecture import PACKET_MS, Speaker, check_no_audio_lost, spoken  # noqa: E402
from systemtest.program import process_tree, program_pid  # noqa: E402
from systemtest.waiting import run_test, wait_for  # noqa: E402
from systemtest.webdriver import WebDriver, button, click, shows  # noqa: E402
from systemtest.x11 import Screen  # noqa: E402

SHOTS = os.path.join(os.environ["TARVIK_SCREENSHOTS"], "page-crash")
SPEECH = "A signal sampled below twice its highest frequency folds back as a lower one."


def named(node):
    """The role and name of an accessible, or None when it went with its page."""
    try:
        return node.get_role(), node.get_name() or ""
    except GLib.Error:
        return None


def descendants(node):
    try:
        children = [node.get_child_at_index(i) for i in range(node.get_child_count())]
    except GLib.Error:
        return
    for child in children:
        if child is not None:
            yield child
            yield from descendants(child)


def documents(pid):
    """The web documents of the program's windows, as the accessibility bus shows them now."""
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        try:
            if app is None or app.get_process_id() != pid:
                continue
        except GLib.Error:
            continue
        for node in descendants(app):
            if (named(node) or (None,))[0] == Atspi.Role.DOCUMENT_WEB:
                yield node


def find(pid, role, name_test):
    """The first accessible of that role whose name passes the test, in any of the program's documents."""
    for document in documents(pid):
        for node in descendants(document):
            seen = named(node)
            if seen and seen[0] == role and name_test(seen[1]):
                return node
    return None


def live_page_with_stop(pid):
    recording = find(pid, Atspi.Role.STATUS_BAR, lambda name: name.startswith("Recording"))
    return recording is not None and find(pid, Atspi.Role.PUSH_BUTTON, lambda name: name == "Stop")


def recording_island(pid):
    """The mascot's island says the lecture records, and is on screen."""
    island = find(pid, Atspi.Role.PUSH_BUTTON, lambda name: name == "Open the lecture panel, recording")
    try:
        return island is not None and island.get_state_set().contains(Atspi.StateType.SHOWING)
    except GLib.Error:
        return False


def packets_of(session_id):
    return len((session_records().get(session_id) or {"packets": []})["packets"])


def check_the_page_crash(driver, screen, hall):
    figures = {}
    program = program_pid(driver.driver.pid)
    wait_for("the home screen", lambda: shows(driver, button("Start recording")))
    click(driver, "Start recording", button("Start recording"))
    wait_for("the live page", lambda: shows(driver, "//*[@role='status'][starts-with(@aria-label, 'Recording')]"))
    hall.start()
    session_id = wait_for("the lecture at the service", lambda: next(iter(session_records()), None))
    wait_for("three seconds of audio at the service", lambda: packets_of(session_id) >= 150)
    screen.shot("before-the-crash")

    pages = [pid for pid, name in process_tree(program).items() if name == "WebKitWebProcess"]
    if len(pages) != 1:
        raise AssertionError(f"the windows' pages run in {len(pages)} web processes, not one")
    packets_at_crash = packets_of(session_id)
    killed_at = time.monotonic()
    os.kill(pages[0], signal.SIGKILL)
    wait_for("the live page with its Stop again", lambda: live_page_with_stop(program))
    figures["crash_to_live_ms"] = (time.monotonic() - killed_at) * 1000
    wait_for("the mascot's recording island again", lambda: recording_island(program))
    figures["crash_to_island_ms"] = (time.monotonic() - killed_at) * 1000
    wait_for("two more seconds of audio at the service", lambda: packets_of(session_id) >= packets_at_crash + 100)
    screen.shot("after-the-crash")

    spoken_s = hall.stop()
    stop = live_page_with_stop(program)
    if not stop.do_action(0):
        raise AssertionError("the Stop button took no action")
    wait_for("the review of the lecture", lambda: find(
        program, Atspi.Role.PAGE_TAB_LIST, lambda name: name == "Views of the lecture"), 60)
    screen.shot("review-after-the-crash")
    record = session_records()[session_id]
    received_s = check_no_audio_lost(record)
    if received_s < spoken_s:
        raise AssertionError(f"the service received {received_s:.1f} s of audio, {spoken_s:.1f} s were spoken")
    print(f"ok - the pages' web process killed mid-lecture: the live page and its Stop, the mascot's island, "
          f"every {PACKET_MS} ms of audio at the service ({received_s:.1f} s), the review after the Stop")
    print(f"figures: web process killed to the live page shown again {figures['crash_to_live_ms']:.0f} ms, "
          f"to the mascot's island {figures['crash_to_island_ms']:.0f} ms; audio lost 0 ms")


def main():
    screen = Screen(SHOTS)
    hall = Speaker("hall", spoken(SPEECH))
    with running_devserver(), WebDriver() as driver:
        try:
            check_the_page_crash(driver, screen, hall)
        except AssertionError:
            screen.shot("failure")
            raise
        finally:
            if hall.thread is not None and hall.playing.is_set():
                hall.stop()
    return 0


if __name__ == "__main__":
    run_test(main)
