#!/usr/bin/env python3
"""A lecture through the real tarvik-desktop: capture_start and capture_stop from the main page (through
WebKitWebDriver), the recorder against the session stand-in, "capture://state" as the page receives it; the
student's requests and the lecture keys during it.
Run by desktop-test with an audio server and the session stand-in."""

import json
import socket
import subprocess
import time

from systemtest.devserver import stand_in_record, stand_in_texts
from systemtest.lecture import capture_statuses, stand_in_lecture_options, start_lecture
from systemtest.page import invoke, listen, seen_events
from systemtest.program import X11_TOOL
from systemtest.waiting import expect_equal, run_test, wait_for
from systemtest.webdriver import WebDriver

SESSION_ID = "program-1"


def audio_packets():
    record = stand_in_record(SESSION_ID)
    return record and record["connections"] and record["connections"][0]["audioPackets"]


def texts_received():
    return stand_in_texts(SESSION_ID)


# Each request command and the client message the service must receive for it, byte for byte.
REQUESTS = [
    ("suggest", {}, '{"type":"suggest"}'),
    ("catch_up", {"windowMin": 5}, '{"type":"catch_up","window_min":5}'),
    ("keep_going", {}, '{"type":"keep_going"}'),
    ("set_mode", {"mode": "discussion"}, '{"type":"set_mode","mode":"discussion"}'),
    ("card_feedback", {"atMs": 61250, "useful": False}, '{"type":"card_feedback","at_ms":61250,"useful":false}'),
    ("card_dismissed", {"atMs": 61250, "trigger": "question"},
     '{"type":"card_dismissed","at_ms":61250,"trigger":"question"}'),
    ("pin_professor", {"segmentId": "seg-7 \u00e9"}, '{"type":"pin_professor","segment_id":"seg-7 \u00e9"}'),
    ("assist", {}, '{"type":"assist"}'),
]
ASSIST = '{"type":"assist"}'


def check_live_requests(driver):
    expect_equal(invoke(driver, "catch_up", {"windowMin": 3}), {"rejected": "no 3-minute catch-up"}, "catch_up 3")
    for command, args, message in REQUESTS:
        expect_equal(invoke(driver, command, args), {"value": None}, command)
        wait_for(f"{command} at the session service", lambda message=message: message in texts_received())
    wait_for("assist://asked in the page", lambda: seen_events(driver, "assist://asked") == [None])


def assist_key_reaches_the_service(driver, what):
    """Presses the assist key as the student would; the service must get one more assist, the page hear it."""
    sent = texts_received().count(ASSIST)
    heard = len(seen_events(driver, "assist://asked"))
    subprocess.run(["xdotool", "key", "super+alt+space"], check=True)
    wait_for(f"{what}: the assist key's request", lambda: texts_received().count(ASSIST) == sent + 1)
    wait_for(f"{what}: assist://asked", lambda: len(seen_events(driver, "assist://asked")) == heard + 1)


def check_lecture_keys(driver):
    assist_key_reaches_the_service(driver, "the default key")
    with subprocess.Popen([X11_TOOL, "hold-key", "ctrl+alt+y"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                          text=True) as other_program:
        expect_equal(other_program.stdout.readline().strip(), "held", "another program's key grab")
        expect_equal(invoke(driver, "keys_try", {"chord": "Ctrl+Alt+KeyY"}), {"value": False}, "keys_try, held")
        expect_equal(invoke(driver, "keys_try", {"chord": "Mod+Alt+Space"}), {"value": True}, "keys_try, ours")
        expect_equal(invoke(driver, "keys_set", {"keys": {"assist": "Alt+F7", "tuck": "Ctrl+Alt+KeyY"}}),
                     {"rejected": "another app has those keys"}, "keys_set with a key held elsewhere")
        assist_key_reaches_the_service(driver, "the old key after a refused change")
        other_program.stdin.close()


def check_microphones(driver):
    """The list equals the audio server's own: its sources without the monitors, in order, the default marked."""
    sources = json.loads(subprocess.run(["pactl", "-f", "json", "list", "sources"], capture_output=True,
                                        check=True, text=True).stdout)
    default = subprocess.run(["pactl", "get-default-source"], capture_output=True, check=True, text=True).stdout.strip()
    expected = [{"name": source["description"], "builtIn": False, "isDefault": source["name"] == default}
                for source in sources if not source["name"].endswith(".monitor")]
    expect_equal(len(expected), 2, "microphones of the test's audio server")
    expect_equal(invoke(driver, "microphones"), {"value": expected}, "microphones")
    expect_equal(invoke(driver, "request_microphone"), {"value": "granted"}, "request_microphone")


# Arguments that every command's reader accepts. Left out: capture_start (the lecture above used it) and the
# secure store, which the shell's system test checks against an unlocked keyring (here the keyring would wait
# for a password prompt).
EVERY_COMMAND = {
    "capture_stop": {}, "capture_state": {}, "assist": {}, "suggest": {}, "catch_up": {"windowMin": 2}, "keep_going": {},
    "set_mode": {"mode": "lecture"}, "card_feedback": {"atMs": 1, "useful": True},
    "card_dismissed": {"atMs": 1, "trigger": "name"}, "pin_professor": {"segmentId": "s"},
    "keys_set": {"keys": {"assist": "Mod+Alt+Space", "tuck": "Mod+Alt+KeyH"}}, "keys_try": {"chord": "Alt+F9"},
    "login_item_get": {}, "login_item_set": {"on": False}, "main_show": {}, "main_hide": {},
    "main_layout": {"layout": "full"}, "main_full_bleed": {"on": False}, "microphones": {}, "request_microphone": {},
    "request_system_audio": {}, "smoke_record_seconds": {}, "mascot_show": {"anchor": "top", "spot": None},
    "mascot_hide": {}, "mascot_slide": {"dx": 1, "dy": 1}, "mascot_slide_end": {}, "mascot_placement": {},
    "panel_open": {"big": {"width": 400, "height": 300}}, "panel_fit": {"body": 100, "big": {"width": 400, "height": 300}},
    "panel_close": {}, "freeze_show": {"view": {}}, "freeze_hide": {}, "main_fly_to_notch": {},
}
NATIVE_PANELS = {"mascot_show", "mascot_hide", "mascot_slide", "mascot_slide_end", "mascot_placement", "panel_open",
                 "panel_fit", "panel_close", "freeze_show", "freeze_hide", "main_fly_to_notch"}


def check_every_command_has_its_body(driver):
    missing = []
    for command, args in EVERY_COMMAND.items():
        answer = invoke(driver, command, args)
        if "not available in this build" in str(answer.get("rejected", "")):
            missing.append(command)
    unexpected = sorted(set(missing) - NATIVE_PANELS)
    if unexpected:
        raise AssertionError(f"commands without their body: {unexpected}")


# Addresses that can never connect, and what the refusal must name.
UNUSABLE_ADDRESSES = [
    ("javascript:alert(1)", "unsupported scheme javascript"),
    ("file:///etc/passwd", "unsupported scheme file"),
    ("", "not a URL"),
    ("wss:///v1/session", "empty host"),
    ("ws://127.0.0.1:9/v1/session?q=100%", "not followed by two hexadecimal digits"),
]
# The session task's bound (unreachable_after in transport_config.hpp) with room for a slow machine.
UNREACHABLE_BOUND_S = 15 + 30


def closed_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def check_unusable_addresses(driver, options):
    """Refused at once with the reason, nothing started; an unreachable service ends in a visible error."""
    before = len(capture_statuses(driver))
    for address, reason in UNUSABLE_ADDRESSES:
        answer = invoke(driver, "capture_start", {"options": {**options, "sessionUrl": address}})
        rejected = str(answer.get("rejected", ""))
        if not rejected.startswith("the session address cannot be used: ") or reason not in rejected:
            raise AssertionError(f"capture_start with {address!r}: {answer!r}")
    expect_equal(capture_statuses(driver)[before:], [], "reports after refused addresses")

    started = time.monotonic()
    unreachable = {**options, "sessionUrl": f"ws://127.0.0.1:{closed_port()}/v1/session"}
    expect_equal(invoke(driver, "capture_start", {"options": unreachable}), {"value": None}, "an unreachable start")

    def error_report():
        reports = seen_events(driver, "capture://state")[before:]
        return next((r for r in reports if r["status"] == "error"), None)

    report = wait_for("the unreachable lecture's error", error_report, UNREACHABLE_BOUND_S)
    took = time.monotonic() - started
    if not report.get("detail", "").startswith("cannot reach the session service: connect: "):
        raise AssertionError(f"the error report: {report!r}")
    expect_equal(invoke(driver, "capture_stop"), {"value": None}, "capture_stop of the unreachable lecture")
    wait_for("the unreachable lecture to end", lambda: capture_statuses(driver)[-1] == "idle", UNREACHABLE_BOUND_S)
    print(f"ok - unusable addresses refused at once; an unreachable service shown as an error after {took:.1f} s")


def main():
    with WebDriver() as driver:
        driver.wait_until_loaded()
        options = stand_in_lecture_options(SESSION_ID)
        start_lecture(driver, options, 9101)
        wait_for("audio at the session service", audio_packets)
        state = invoke(driver, "capture_state")["value"]
        expect_equal((state["status"], state["lectureId"]), ("recording", "lecture-1"), "capture_state while live")
        listen(driver, "assist://asked", 9102)
        check_live_requests(driver)
        check_lecture_keys(driver)
        expect_equal(invoke(driver, "capture_start", {"options": options}), {"rejected": "already recording"},
                     "a second capture_start")
        expect_equal(invoke(driver, "capture_stop"), {"value": None}, "capture_stop")
        wait_for("the lecture to end", lambda: "idle" in capture_statuses(driver))
        expect_equal(invoke(driver, "capture_state"), {"value": {"status": "idle", "degraded": False, "elapsedMs": 0}},
                     "capture_state once idle")
        seen = capture_statuses(driver)
        expect_equal(seen[0], "starting", "the first report")
        expect_equal(seen[-1], "idle", "the last report")
        if seen.index("stopping") < seen.index("recording"):
            raise AssertionError(f"reports out of order: {seen}")
        print(f"ok - a lecture through the program: {' '.join(seen)}, {audio_packets()} audio packets")
        check_unusable_addresses(driver, options)
        check_microphones(driver)
        check_every_command_has_its_body(driver)
        print("ok - microphones as the audio server lists them; every command but the native panels' has its body")
        return 0


if __name__ == "__main__":
    run_test(main)
