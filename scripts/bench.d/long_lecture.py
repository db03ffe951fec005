"""A 90-minute lecture's session messages fed fast: the program's web processes' memory before the feed and once
it has settled after it, and the main page's frame times while the feed runs (main window shown, as a student
who watches the transcript has it). Run by long-lecture.sh through lecture-run, in an environment of its own.
Targets: growth at most 30 MiB, frames at 60 fps (p95 under 25 ms)."""

import os
import statistics
import sys
import time

SOURCE = os.environ["TARVIK_SOURCE_DIR"]
sys.path.insert(0, os.path.join(SOURCE, "scripts", "lib"))
sys.path.insert(0, os.path.join(SOURCE, "tests", "student"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from lecture_arm import stop  # noqa: E402
from process_memory import web_processes_mib  # noqa: E402
from student_lectures_test import NAME_CARD, main_window_visible, panel_shows  # noqa: E402
from systemtest.devserver import request, start_devserver  # noqa: E402
from systemtest.page import in_page  # noqa: E402
from systemtest.program import program_pid  # noqa: E402
from systemtest.waiting import wait_for  # noqa: E402
from systemtest.webdriver import WebDriver, button, click, shows, text_on_page  # noqa: E402

LECTURE_MIN = 90
WORDS_PER_MIN = 150
CARD_EVERY_MIN = 5
FEED_STARTS_MS = 15000  # the time to open the main window and start counting frames
FEED_MS = 30000  # the whole lecture's messages arrive within this much of the session's time
SETTLE_S = 10
LAST_WORD = "farewell"
VOCABULARY = ("today we look at sampling and why the rate must be twice the highest frequency after the break we "
              "meet aliasing and the filters that keep it away").split()
RECORD_FRAMES = """
window.__frames = [];
const tick = (at) => { window.__frames.push(at); requestAnimationFrame(tick); };
requestAnimationFrame(tick);
"""


def lecture_script():
    words = LECTURE_MIN * WORDS_PER_MIN
    spoken_ms = LECTURE_MIN * 60_000 / words
    feed = []
    for i in range(words):
        start = round(i * spoken_ms)
        text = LAST_WORD if i == words - 1 else VOCABULARY[i % len(VOCABULARY)]
        feed.append({"atMs": FEED_STARTS_MS + i * FEED_MS // words, "message": {"type": "tokens", "tokens": [
            {"text": text, "start_ms": start, "end_ms": start + 280, "speaker": "S1", "is_final": True,
             "segment_id": f"seg-{i // 12}"}]}})
    for n in range(1, LECTURE_MIN // CARD_EVERY_MIN):
        at = n * CARD_EVERY_MIN * 60_000
        card = {**NAME_CARD, "at_ms": at, "fragments": [{**NAME_CARD["fragments"][0], "anchor_ms": at - 700}]}
        feed.append({"atMs": FEED_STARTS_MS + at * FEED_MS // (LECTURE_MIN * 60_000), "message": card})
    return {"connections": [{}], "feed": sorted(feed, key=lambda item: item["atMs"])}


def main():
    server = start_devserver()
    try:
        request("POST", "/dev/sessions/next", lecture_script())
        driver = WebDriver()
        try:
            program = program_pid(driver.driver.pid)
            wait_for("the home screen", lambda: shows(driver, "//h1[normalize-space()='Linear Algebra']"), 60)
            click(driver, "Start recording on the home screen", button("Start recording"))
            started = time.monotonic()
            wait_for("the pill", lambda: panel_shows(driver), 60)
            in_page(driver, "mascot.html", lambda d: click(d, "Open Tarvik", "//button[@title='Open Tarvik']"))
            wait_for("the main window", lambda: main_window_visible(driver))
            before = web_processes_mib(program)
            if time.monotonic() - started > FEED_STARTS_MS / 1000 - 2:
                raise SystemExit("the main window came too late to see the feed from its start")
            driver.run(RECORD_FRAMES)
            wait_for("the feed's first word", lambda: shows(driver, text_on_page(VOCABULARY[0])), 60)
            driver.run("window.__frames = []")
            wait_for("the lecture's last word", lambda: shows(driver, text_on_page(LAST_WORD)), FEED_MS / 1000 + 120)
            frames = driver.run("const f = window.__frames; window.__frames = []; return f")
            time.sleep(SETTLE_S)
            after = web_processes_mib(program)
        finally:
            driver.close()
    finally:
        stop(server)
    gaps = [b - a for a, b in zip(frames, frames[1:])]
    p95 = statistics.quantiles(gaps, n=20)[-1]
    fps = len(gaps) / ((frames[-1] - frames[0]) / 1000)
    print(f"long: {before[0]:.1f} {before[1]:.1f} {after[0]:.1f} {after[1]:.1f} {fps:.1f} {p95:.1f} {max(gaps):.1f}")


if __name__ == "__main__":
    main()
