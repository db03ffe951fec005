#!/usr/bin/env python3
"""A student's lectures through the real tarvik-desktop, driven as the student would through WebKitWebDriver,
X11 keys and the development server: the home screen as the development identity, adding a class, a lecture in
the room while the hall's microphone hears speech (its transcript from the server's feed, a name card, the assist
key and its answer, one dropped connection with no audio lost, the stop and the review), then a video-call
lecture whose sound comes from the computer through TarvikAudioTap. A screenshot of the screen is saved at each
step. Prints the lecture's figures (memory, CPU, start to home, audio received against speech played), which
scripts/bench reports. Run by desktop-test with a lecture hall's audio server, a compositor and a network of its
own. Screenshots go to $TARVIK_SCREENSHOTS/student-lectures."""

import os
import re
import subprocess
import time

from systemtest.devserver import DEVSERVER, request, running_devserver, session_records
from systemtest.lecture import PACKET_MS, Speaker, check_no_audio_lost, lecture_options, spoken
from systemtest.page import in_page, invoke, listen, seen_events
from systemtest.program import process_tree, program_pid, started_at_epoch_s
from systemtest.waiting import expect_equal, run_test, wait_for
from systemtest.webdriver import WebDriver, button, click, find, press, shows, text_on_page
from systemtest.x11 import Screen

SHOTS = os.path.join(os.environ["TARVIK_SCREENSHOTS"], "student-lectures")
SPEECH = ("Today we look at how a signal is sampled, and why the sampling rate must be at least twice the highest "
          "frequency we want to keep.")
CLASS_NAME = "Signals and Systems"
SCREEN_SIZE = (1920, 1080)  # scripts/lib/with-xvfb
FREE_CORNER = (1800, 1000)  # below and beside every window but the freeze overlay
# The service drops the first connection after this many audio packets (4 s of audio).
DROP_AFTER_PACKETS = 200
# The room lecture lasts at least this long; scripts/bench asks for a longer one, for steadier figures.
LECTURE_S = float(os.environ.get("TARVIK_LECTURE_SECONDS", "0"))


def token(i, text, segment):
    start = 600 + i * 300
    return {"atMs": start + 300, "message": {"type": "tokens", "tokens": [
        {"text": text, "start_ms": start, "end_ms": start + 280, "speaker": "S1", "is_final": True,
         "segment_id": segment}]}}


# Two utterances, as the service's speech recognition sends them: each word with its time and its segment.
SENTENCES = ["Today we look at sampling, and why the rate must be twice the highest frequency.",
             "After the break we meet aliasing."]
WORDS = [(word, f"seg-{n}") for n, sentence in enumerate(SENTENCES) for word in sentence.split()]
DECK = {"id": "deck-sampling", "title": "Lecture 4 - Sampling and aliasing", "module": "Signals", "kind": "slides",
        "pages": 24, "readable": True, "source": "canvas", "url": None, "week": 2, "lecture": 4}
SLIDES = [{"atMs": 1000, "message": {"type": "slides", "decks": [DECK], "picked_by": "guess"}},
          {"atMs": 1200, "message": {"type": "slide_now", "deck_id": DECK["id"], "n": 3, "title": "The sampling rate"}},
          {"atMs": 4800, "message": {"type": "slide_now", "deck_id": DECK["id"], "n": 5, "title": "Folding back"}}]
NAME_CARD = {"type": "card", "trigger": "name", "at_ms": 2500, "name": "Ada", "concept": "Nyquist rate",
             "context": "Ada, what is the slowest rate that keeps a 4 kHz tone?",
             "fragments": [{"text": "The rate must be at least twice the highest frequency.", "anchor_ms": 1800}],
             "answer": "8 kHz: twice the highest frequency."}
ASSIST_CARD = {"type": "card", "trigger": "assist", "at_ms": 3000, "concept": "Aliasing",
               "context": "what happens below the Nyquist rate?", "fragments": [],
               "answer": "Frequencies above half the rate fold back as lower ones."}
# Called on again once the student has chosen the freeze overlay, after the dropped connection.
SECOND_NAME_CARD = {**NAME_CARD, "at_ms": 11500, "context": "Ada, and what do we call the folding back?",
                    "answer": "Aliasing."}
SCRIPT = {
    "connections": [{"fault": {"afterPackets": DROP_AFTER_PACKETS, "action": "drop"}}, {}],
    "feed": sorted([token(i, word, segment) for i, (word, segment) in enumerate(WORDS)] + SLIDES + [
        {"atMs": 2600, "message": NAME_CARD}, {"atMs": 12000, "message": SECOND_NAME_CARD}], key=lambda item: item["atMs"]),
    "replies": {"assist": [ASSIST_CARD]},
}


def choose_the_freeze_overlay(driver, screen):
    """In the settings (Ctrl+,), "When you're called on": the freeze screen."""
    press(driver, "\ue009", ",")
    click(driver, "the settings' name tab", "//*[@role='dialog']//*[@role='tab'][normalize-space()='Your name']")
    click(driver, "Freeze screen", "//*[@role='dialog']//label[normalize-space()='Freeze screen']")
    # Saved in the keychain, whence the mascot's page hears of it.
    wait_for("the choice to be saved", lambda: '"onName":"freeze"' in (
        invoke(driver, "secure_get", {"key": "tv.device-settings"}).get("value") or ""))
    screen.shot("settings-freeze-screen")
    press(driver, "\ue00c")  # Escape
    wait_for("the settings to close", lambda: not shows(driver, "//*[@role='dialog']"))


def main_window_visible(driver):
    rect = driver.get("window/rect")
    return (rect["width"], rect["height"]) in program_windows(driver).values()


def freeze_overlay(driver):
    """The program's window that covers the whole screen, or None."""
    return next((window for window, size in program_windows(driver).items() if size == SCREEN_SIZE), None)


def moment(label):
    """A card's mark on the live transcript."""
    return f"//section[@aria-label='Transcript']//span[normalize-space()='{label}']"


def loudness(stream_file):
    """The RMS level of a received Ogg Opus stream, decoded by opusdec, as sox measures it."""
    decoded = stream_file + ".wav"
    subprocess.run(["opusdec", "--quiet", stream_file, decoded], check=True)
    stats = subprocess.run(["sox", decoded, "-n", "stat"], capture_output=True, text=True, check=True).stderr
    return float(next(line.split(":")[1] for line in stats.splitlines() if line.startswith("RMS     amplitude")))


def program_windows(driver):
    """The program's windows on screen: {X window id: (width, height)}."""
    ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(program_pid(driver.driver.pid))],
                         capture_output=True, text=True)
    sizes = {}
    for window in ids.stdout.split():
        shape = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], capture_output=True, text=True)
        values = dict(line.split("=", 1) for line in shape.stdout.split())
        if values and int(values["WIDTH"]) > 1 and int(values["HEIGHT"]) > 1:
            sizes[window] = (int(values["WIDTH"]), int(values["HEIGHT"]))
    return sizes


def opaque(window):
    """The compositor shows the window fully: no opacity property, or the full value."""
    answer = subprocess.run(["xprop", "-id", window, "_NET_WM_WINDOW_OPACITY"], capture_output=True, text=True)
    found = re.search(r"= (\d+)", answer.stdout)
    return answer.returncode == 0 and (not found or int(found.group(1)) == 0xFFFFFFFF)


def window_shows(driver, page, *texts):
    """The page's window is on screen, and the page shows every one of the texts."""
    seen = in_page(driver, page, lambda d: (d.run("return document.body.innerText"), d.get("window/rect")))
    if seen is None:
        return False
    text, rect = seen
    # Cards keep a number with its unit by a no-break space ("8 kHz"); the texts here are written with plain ones.
    text = text.replace("\u00a0", " ")
    return (rect["width"], rect["height"]) in program_windows(driver).values() and all(t in text for t in texts)


def panel_shows(driver, *texts):
    return window_shows(driver, "mascot.html", *texts)


def resident_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        return int(next(line.split()[1] for line in status if line.startswith("VmRSS:")))


def cpu_s(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def memory_line(program):
    return ", ".join(f"{name} {resident_kib(pid) / 1024:.0f} MiB" for pid, name in sorted(process_tree(program).items(), key=lambda item: item[1]))


def room_lecture(driver, screen, figures, speech):
    program = program_pid(driver.driver.pid)
    listen(driver, "session://telemetry", 9201)
    hall = Speaker("hall", speech)
    click(driver, "Start recording on the new class", button("Start recording"))
    wait_for("the live page", lambda: shows(driver, "//*[@role='status'][starts-with(@aria-label, 'Recording')]"))
    hall.start()
    lecture_cpu_s, lecture_started = cpu_s(program), time.monotonic()
    wait_for("the feed's transcript", lambda: shows(driver, text_on_page("sampling")))
    wait_for("the name card's moment", lambda: shows(driver, moment("Your name")))
    wait_for("the name card in the mascot panel", lambda: panel_shows(
        driver, "Your name", NAME_CARD["answer"], NAME_CARD["fragments"][0]["text"]))
    screen.shot("lecture-transcript-and-name")

    subprocess.run(["xdotool", "key", "super+alt+space"], check=True)
    wait_for("the assist key's answer", lambda: shows(driver, moment("Help me answer")))
    wait_for("the answer in the mascot panel", lambda: panel_shows(driver, ASSIST_CARD["answer"]))
    assists = [r for s in session_records().values() for r in s["requests"] if r["message"]["type"] == "assist"]
    expect_equal([r["answered"] for r in assists], [True], "assist requests the service answered")
    screen.shot("lecture-assist-answer")
    # The main window flies into the island at the start; the panel's header opens it again.
    in_page(driver, "mascot.html", lambda d: click(d, "Open Tarvik", "//button[@title='Open Tarvik']"))
    wait_for("the main window", lambda: main_window_visible(driver))
    choose_the_freeze_overlay(driver, screen)

    wait_for("the service to drop the connection", lambda: any(
        len(s["connections"]) >= 2 for s in session_records().values()), 60)
    reconnects = wait_for("the reconnect's report", lambda: [
        t for t in seen_events(driver, "session://telemetry") if t.get("event") == "reconnect"], 60)
    expect_equal(reconnects[0]["lost_ms"], 0, "audio lost in the reconnect")
    wait_for("the transcript after the drop", lambda: shows(driver, text_on_page("aliasing")), 60)
    screen.shot("lecture-after-the-drop")

    # A corner of the screen that no other window covers shows the overlay while it is up.
    corner = screen.colour_at(*FREE_CORNER)
    overlay = wait_for("the freeze overlay for the second call", lambda: freeze_overlay(driver), 60)
    wait_for("the freeze overlay's page", lambda: window_shows(driver, "freeze.html", SECOND_NAME_CARD["context"]))
    wait_for("the freeze overlay to fade in", lambda: opaque(overlay) and screen.colour_at(*FREE_CORNER) != corner)
    screen.shot("freeze-overlay")
    # Escape goes to the window with the keyboard focus, which the overlay takes once it is up.
    wait_for("the overlay to take the keyboard", lambda: subprocess.run(
        ["xdotool", "getwindowfocus"], capture_output=True, text=True).stdout.strip() == overlay)
    subprocess.run(["xdotool", "key", "Escape"], check=True)
    wait_for("the freeze overlay to melt", lambda: freeze_overlay(driver) is None)
    wait_for("the screen without the overlay", lambda: screen.colour_at(*FREE_CORNER) == corner)
    screen.shot("freeze-melted")
    wait_for(f"{LECTURE_S:.0f} s of audio at the service", lambda: sum(
        len(s["packets"]) for s in session_records().values()) * PACKET_MS >= LECTURE_S * 1000, LECTURE_S + 60)

    spoken_s = hall.stop()
    figures["lecture_cpu_s_per_min"] = (cpu_s(program) - lecture_cpu_s) / (time.monotonic() - lecture_started) * 60
    figures["memory_lecture"] = memory_line(program)
    click(driver, "Stop", button("Stop"))
    wait_for("the review", lambda: shows(driver, "//*[@aria-label='Views of the lecture']"), 60)
    review_of_the_lecture(driver, screen)
    (session_id, record), = session_records().items()
    figures["room_received_s"] = check_no_audio_lost(record)
    figures["room_spoken_s"] = spoken_s
    if figures["room_received_s"] < spoken_s:
        raise AssertionError(f"the service received {figures['room_received_s']:.1f} s of audio, "
                             f"{spoken_s:.1f} s were spoken")
    level = loudness(record["connections"][0]["streamFile"])
    if level < 0.01:
        raise AssertionError(f"the hall's speech did not reach the service: RMS {level}")
    print(f"ok - a lecture in the room: transcript, name card, assist answered, one drop with nothing lost, review "
          f"({session_id}, {len(record['connections'])} connections)")


def view(driver, name):
    click(driver, f"the review's {name} view", f"//*[@aria-label='Views of the lecture']//*[@role='tab'][contains(., '{name}')]")


def review_of_the_lecture(driver, screen):
    """After the stop the review holds what the live page showed: notes written from the transcript (titled by the
    first slide shown), an answer that cites the time it quotes, the transcript the feed sent and the slides put
    on screen, each at its time."""
    wait_for("notes titled by the first slide", lambda: shows(driver, "//h1[normalize-space()='The sampling rate']"), 60)
    screen.shot("review")
    # Asked here rather than in an outside AI app.
    click(driver, "Tarvik AI", "//button[normalize-space()='use Tarvik AI instead']")
    box = wait_for("the question box", lambda: find(driver, "//textarea[@aria-label='Ask about this lecture']"))
    driver.post(f"element/{box}/value", {"text": "Why must the rate be twice the highest frequency?\ue007"})
    cited = "//button[@aria-label='Read it at 00:00']"
    wait_for("the answer quoting the transcript", lambda: shows(driver, cited) and shows(
        driver, text_on_page("twice the highest frequency")), 60)
    screen.shot("review-answer")
    click(driver, "the cited time", cited)
    wait_for("the transcript at the cited time", lambda: shows(
        driver, "//aside[@aria-label='Transcript']" + text_on_page("Today we look at sampling")))
    screen.shot("review-cited")
    view(driver, "Transcript")
    wait_for("the transcript the feed sent", lambda: shows(driver, text_on_page(SENTENCES[0])) and shows(
        driver, text_on_page(SENTENCES[1])))
    screen.shot("review-transcript")
    view(driver, "Slides")
    for title, at in (("The sampling rate", "00:01"), ("Folding back", "00:04")):
        wait_for(f"slide “{title}” marked at {at}", lambda: shows(
            driver, f"//*[contains(normalize-space(), '{title}') and contains(normalize-space(), '{at}')]"))
    screen.shot("review-slides")
    view(driver, "Notes")
    wait_for("an idea for the second slide", lambda: shows(driver, text_on_page("Folding back")))
    screen.shot("review-notes")


def video_call_lecture(driver, figures, speech):
    """The computer's sound through the real helper: the UI starts lectures in the room, so the page's bridge
    starts this one itself, with a lecture the service started."""
    program = program_pid(driver.driver.pid)
    request("POST", "/dev/sessions/next", {"feed": []})
    ticket = request("POST", "/v1/lectures", {"class_id": "class-linalg", "venue": "video-call"},
                     bearer="dev:phase-0-student")
    listen(driver, "capture://state", 9202)
    options = lecture_options(DEVSERVER.replace("http", "ws", 1) + "/v1/session", ticket["session_id"],
                              ticket["session_token"], ticket["lecture_id"], "video-call")
    computer = Speaker("@DEFAULT_SINK@", speech)
    computer.start()
    try:
        expect_equal(invoke(driver, "capture_start", {"options": options}), {"value": None}, "capture_start")
        wait_for("the helper", lambda: "TarvikAudioTap" in process_tree(program).values())
        wait_for("three seconds of the computer's sound at the service", lambda: (
            session_records().get(ticket["session_id"]) or {"packets": []})["packets"][150:], 60)
        figures["memory_video_call"] = memory_line(program)
    finally:
        computer.stop()
    expect_equal(invoke(driver, "capture_stop"), {"value": None}, "capture_stop")
    wait_for("the lecture to end", lambda: {"status": "idle"} in [
        {"status": p["status"]} for p in seen_events(driver, "capture://state")])
    record = session_records()[ticket["session_id"]]
    level = loudness(record["connections"][0]["streamFile"])
    if level < 0.01:
        raise AssertionError(f"the computer's sound did not reach the service: RMS {level}")
    print(f"ok - a video-call lecture: the computer's sound reached the service through TarvikAudioTap "
          f"({len(record['packets']) * PACKET_MS / 1000:.1f} s, RMS {level:.3f})")


def lectures(driver, screen, figures):
    wait_for("the home screen as the development identity", lambda: shows(
        driver, "//nav[@aria-label='Tarvik']") and shows(driver, "//h1[normalize-space()='Linear Algebra']"))
    shown_epoch_ms = driver.run(
        "return performance.timeOrigin + performance.getEntriesByName('tarvik:home-shown')[0].startTime")
    figures["start_to_home_ms"] = shown_epoch_ms - started_at_epoch_s(program_pid(driver.driver.pid)) * 1000
    screen.shot("home")

    click(driver, "Add a class", button("Add a class"))
    name = wait_for("the class name field", lambda: find(driver, "//input[@placeholder='For example, Linear Algebra']"))
    driver.post(f"element/{name}/value", {"text": CLASS_NAME})
    screen.shot("add-class")
    click(driver, "Add class", button("Add class"))
    wait_for("the new class", lambda: shows(driver, f"//h1[normalize-space()='{CLASS_NAME}']"))
    screen.shot("class-added")
    print("ok - home as the development identity; a class added")

    speech = spoken(SPEECH)
    room_lecture(driver, screen, figures, speech)
    video_call_lecture(driver, figures, speech)


def main():
    figures = {}
    screen = Screen(SHOTS)
    with running_devserver():
        request("POST", "/dev/sessions/next", SCRIPT)
        with WebDriver() as driver:
            try:
                lectures(driver, screen, figures)
            except AssertionError:
                screen.shot("failure")
                raise
    print(f"figures: start to home screen {figures['start_to_home_ms']:.0f} ms (under WebKitWebDriver)")
    print(f"figures: resident memory during the room lecture: {figures['memory_lecture']}")
    print(f"figures: resident memory during the video-call lecture: {figures['memory_video_call']}")
    print(f"figures: CPU of tarvik-desktop during the room lecture: {figures['lecture_cpu_s_per_min']:.2f} s a minute")
    print(f"figures: audio the service received {figures['room_received_s']:.1f} s; "
          f"speech played {figures['room_spoken_s']:.1f} s")
    print(f"screenshots: {SHOTS}")
    return 0


if __name__ == "__main__":
    run_test(main)
