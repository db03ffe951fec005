"""One arm of the lecture memory benchmark (lecture_memory.py), run by lecture-run in an environment of its own:
prints "memory: PSS ANON+SHMEM ALONE" in MiB for the arm's whole process tree a minute in (ALONE: its PSS as if
it ran alone on the machine, process_memory.tree_by_process_kib), then a "process: NAME PSS ANON+SHMEM ALONE" line
for each kind of process in it. Arms:
  lecture          tarvik-desktop in a lecture started as a student would (Start recording on the home screen)
                   against the development server, whose feed opens a name card in the mascot panel
  lecture-no-panel the same lecture in a test build without the mascot panel (--without-mascot)
  bare             a bare GTK window with one WebKitGTK view loading the same built main page
  bare-cpu         the same bare window with compositing off (WEBKIT_DISABLE_COMPOSITING_MODE=1)"""

import os
import subprocess
import sys
import time

SOURCE = os.environ["TARVIK_SOURCE_DIR"]
BUILD = os.environ["TARVIK_BUILD_DIR"]
sys.path.insert(0, os.path.join(SOURCE, "scripts", "lib"))
from process_memory import tree_by_process_kib  # noqa: E402
from systemtest.devserver import request, start_devserver, stop_devserver  # noqa: E402
from systemtest.feed import NAME_CARD, token  # noqa: E402
from systemtest.program import program_pid  # noqa: E402
from systemtest.waiting import wait_for  # noqa: E402
from systemtest.webdriver import WebDriver, button, click, shows, text_on_page  # noqa: E402
from systemtest.x11 import panel_shows  # noqa: E402

INTO_LECTURE_S = 60
WORDS = ("today we look at sampling and why the rate must be twice the highest frequency").split()
SCRIPT = {"connections": [{}],
          "feed": [token(i, word, "seg-0") for i, word in enumerate(WORDS)] + [{"atMs": 2600, "message": NAME_CARD}]}


def memory_mib(pid):
    return {name: tuple(kib / 1024 for kib in figures) for name, figures in tree_by_process_kib(pid).items()}


def lecture(with_panel):
    server = start_devserver()
    try:
        request("POST", "/dev/sessions/next", SCRIPT)
        driver = WebDriver(args=("--automation",) if with_panel else ("--automation", "--without-mascot"))
        try:
            program = program_pid(driver.driver.pid)
            wait_for("the home screen", lambda: shows(driver, "//h1[normalize-space()='Linear Algebra']"), 60)
            click(driver, "Start recording on the home screen", button("Start recording"))
            started = time.monotonic()
            if with_panel:
                wait_for("the name card in the mascot panel", lambda: panel_shows(driver, NAME_CARD["answer"]), 60)
            else:
                wait_for("the feed's transcript", lambda: shows(driver, text_on_page("sampling")), 60)
            time.sleep(max(0.0, started + INTO_LECTURE_S - time.monotonic()))
            return memory_mib(program)
        finally:
            driver.close()
    finally:
        stop_devserver(server)


def bare(cpu_painting):
    page = "file://" + os.path.join(SOURCE, "desktop", "web", "dist", "index.html")
    env = dict(os.environ, WEBKIT_DISABLE_COMPOSITING_MODE="1") if cpu_painting else None
    window = subprocess.Popen([os.path.join(BUILD, "bin", "tarvik-bare-webview"), page], stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, text=True, env=env)
    try:
        if "main page loaded" not in window.stdout.readline():
            raise SystemExit("the bare window's page did not load")
        time.sleep(INTO_LECTURE_S)
        return memory_mib(window.pid)
    finally:
        window.terminate()
        window.wait(30)


ARMS = {"lecture": lambda: lecture(True), "lecture-no-panel": lambda: lecture(False),
        "bare": lambda: bare(False), "bare-cpu": lambda: bare(True)}

if __name__ == "__main__":
    processes = ARMS[sys.argv[1]]()
    print("memory:", *(f"{sum(figures[i] for figures in processes.values()):.1f}" for i in range(3)))
    for name, figures in sorted(processes.items()):
        print(f"process: {name.replace(' ', '_')}", *(f"{figure:.1f}" for figure in figures))
