"""Whole-tree memory (PSS) of the real program a minute into a lecture, set beside other arms taken in turn so that
a busy spell of the shared machine falls on each. The lecture is started as a student would (Start recording on
the home screen) against the development server, whose feed opens a name card in the mascot panel. Arms:
  lecture          tarvik-desktop in a lecture, the pill shown and the card open
  lecture-no-panel the same lecture in a test build without the mascot panel (--without-mascot)
  bare             a bare GTK window with one WebKitGTK view loading the same built main page
Run by lecture-memory.sh and mascot-memory.sh, which give it a desktop session, an audio server and a network."""

import os
import statistics
import subprocess
import sys
import time

SOURCE = os.environ["TARVIK_SOURCE_DIR"]
BUILD = os.environ["TARVIK_BUILD_DIR"]
sys.path.insert(0, os.path.join(SOURCE, "scripts", "lib"))
sys.path.insert(0, os.path.join(SOURCE, "tests", "student"))
from process_memory import tree_pss_kib  # noqa: E402
from student_lectures_test import (NAME_CARD, WebDriver, button, click, panel_shows, program_pid,  # noqa: E402
                                   request, shows, start_devserver, text_on_page, token, wait_for)

ROUNDS = int(os.environ.get("TARVIK_BENCH_ROUNDS", "3"))
INTO_LECTURE_S = 60
WORDS = ("today we look at sampling and why the rate must be twice the highest frequency").split()
SCRIPT = {"connections": [{}],
          "feed": [token(i, word) for i, word in enumerate(WORDS)] + [{"atMs": 2600, "message": NAME_CARD}]}


def lecture_pss_mib(with_panel):
    request("POST", "/dev/sessions/next", SCRIPT)
    driver = WebDriver(args=("--automation",) if with_panel else ("--automation", "--without-mascot"))
    try:
        program = program_pid(driver.driver.pid)
        click(driver, "Start recording on the home screen", button("Start recording"))
        started = time.monotonic()
        if with_panel:
            wait_for("the name card in the mascot panel", lambda: panel_shows(driver, NAME_CARD["answer"]), 60)
        else:
            wait_for("the feed's transcript", lambda: shows(driver, text_on_page("sampling")), 60)
        time.sleep(max(0.0, started + INTO_LECTURE_S - time.monotonic()))
        return tree_pss_kib(program) / 1024
    finally:
        driver.close()


def bare_pss_mib():
    page = "file://" + os.path.join(SOURCE, "desktop", "web", "dist", "index.html")
    bare = subprocess.Popen([os.path.join(BUILD, "bin", "tarvik-bare-webview"), page], stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, text=True)
    try:
        if "main page loaded" not in bare.stdout.readline():
            raise SystemExit("the bare window's page did not load")
        time.sleep(INTO_LECTURE_S)
        return tree_pss_kib(bare.pid) / 1024
    finally:
        bare.terminate()
        bare.wait(30)


ARMS = {"lecture": lambda: lecture_pss_mib(True), "lecture-no-panel": lambda: lecture_pss_mib(False),
        "bare": bare_pss_mib}
LABELS = {"lecture": "tarvik-desktop, pill and card", "lecture-no-panel": "tarvik-desktop without the panel",
          "bare": "bare WebKitGTK window, same page"}


def main():
    first, second, what, limit = sys.argv[1], sys.argv[2], sys.argv[3], float(sys.argv[4])
    server = start_devserver()
    try:
        figures = {first: [], second: []}
        print(f"whole-tree PSS {INTO_LECTURE_S} s in, {ROUNDS} rounds, arms in turn (machine shared: figures vary)")
        for round_ in range(ROUNDS):
            for arm in (first, second):
                figures[arm].append(ARMS[arm]())
            a, b = figures[first][-1], figures[second][-1]
            print(f"  round {round_ + 1}: {LABELS[first]} {a:.1f} MiB, {LABELS[second]} {b:.1f} MiB, "
                  f"ratio {a / b:.2f}x, difference {a - b:+.1f} MiB", flush=True)
        for arm in (first, second):
            values = figures[arm]
            print(f"  {LABELS[arm]:34} {min(values):7.1f} {statistics.median(values):7.1f} "
                  f"{max(values):7.1f} MiB (min/median/max)")
        a, b = statistics.median(figures[first]), statistics.median(figures[second])
        measured = a / b if what == "ratio" else a - b
        unit = "x" if what == "ratio" else " MiB"
        print(f"  {what} of the medians {measured:.2f}{unit}; target at most {limit:g}{unit}: "
              f"{'met' if measured <= limit else 'MISSED'}")
    finally:
        server.terminate()
        server.wait(30)


if __name__ == "__main__":
    main()
