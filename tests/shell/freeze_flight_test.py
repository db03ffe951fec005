#!/usr/bin/env python3
"""The freeze overlay and the main window's flight to the island in the real tarvik-desktop under xcompmgr: the
overlay covers the screen under the pointer and its page holds the view it was shown with; its opacity, read from
the X server, rises over the fade-in and the window is gone a fade-out after a hide; a race of shows and hides at
random intervals leaves no window behind; the flight's picture shrinks toward the island and is gone by the
flight's end, the main window hidden while it flies; with animations off no picture flies. Run by
desktop-test, also against the AddressSanitizer build."""

import ctypes
import os
import re
import signal
import subprocess
import sys
import threading
import time

from systemtest.freeze import VIEW, overlay_window, wait_until_drawn
from systemtest.page import invoke
from systemtest.program import X11_TOOL, program_pid
from systemtest.waiting import expect_equal, wait_for
from systemtest.webdriver import WebDriver, WebDriverError
from systemtest.x11 import SCREEN, main_window_visible, screenshot, window_state, windows_named

FADE_IN_S = 0.45
FADE_OUT_S = 0.25
FLIGHT_END_S = 0.87
LOOPS = int(os.environ.get("FREEZE_LOOPS", "200"))
SHOTS = os.environ["TARVIK_SCREENSHOTS"]


def compositor_running():
    """Whether a compositing manager owns the screen's _NET_WM_CM_S0 selection."""
    x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XGetSelectionOwner.restype = ctypes.c_ulong
    x11.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(None)
    try:
        return x11.XGetSelectionOwner(display, x11.XInternAtom(display, b"_NET_WM_CM_S0", 0)) != 0
    finally:
        x11.XCloseDisplay(display)


def run(*command):
    return subprocess.run(command, capture_output=True, text=True).stdout


def save_screen(name):
    print(f"saved {screenshot(os.path.join(SHOTS, name))}")


def watch(window, seconds):
    """The X11 tool watching a window's opacity, frame and mapping for at most `seconds`."""
    return subprocess.Popen([X11_TOOL, "watch", window, str(seconds)], stdout=subprocess.PIPE, text=True)


def watch_new(name, seconds):
    """The X11 tool watching the next new window named `name`, once it knows the windows there are now."""
    watcher = subprocess.Popen([X11_TOOL, "watch-new", name, str(seconds)], stdout=subprocess.PIPE, text=True)
    expect_equal(watcher.stdout.readline().strip(), "watching", "the watch's first line")
    return watcher


def watched(watcher):
    """What a watch saw: [(seconds, opacity, (x, y, width, height), viewable)], and when the window went (None
    when it stayed), in seconds since the watch started."""
    states = []
    gone = None
    for line in watcher.communicate()[0].splitlines():
        fields = line.split()
        if len(fields) == 2 and fields[1] == "gone":
            gone = float(fields[0])
        elif len(fields) == 7:
            states.append((float(fields[0]), float(fields[1]), tuple(map(int, fields[2:6])), fields[6] == "1"))
    return states, gone


def top_level_windows():
    """Windows on the root of this test's own X server (the program's, and the compositor's overlay), one line
    each: id, name, class and frame."""
    return re.findall(r"^\s+(0x[0-9a-f]+.*)$", run("xwininfo", "-root", "-children"), re.M)


def check_overlay(driver, main_handle):
    # The main page shows its window by itself; the overlay comes above it after that.
    wait_for("the main window to show", main_window_visible)
    subprocess.run(["xdotool", "mousemove", "400", "300"], check=True)
    watcher = watch_new("Tarvik", FADE_IN_S + 5)
    expect_equal(invoke(driver, "freeze_show", {"view": VIEW}), {"value": None}, "freeze_show")
    window = wait_for("the overlay to be mapped", overlay_window)
    states, _ = watched(watcher)
    shown = [state for state in states if state[3]]
    if not shown:
        raise AssertionError(f"the overlay was never mapped: {states}")
    expect_equal(shown[-1][2], (0, 0, *SCREEN), "the overlay's frame")
    values = [opacity for _, opacity, _, _ in shown]
    reached = next((at for at, opacity, _, _ in shown if opacity >= 0.999), None)
    if reached is None or values[0] > 0.5:
        raise AssertionError(f"the overlay did not fade in from clear to opaque: {values}")
    if any(later < earlier - 1e-3 for earlier, later in zip(values, values[1:])):
        raise AssertionError(f"the opacity fell while fading in: {values}")
    steps = [value for value in values if 0.02 < value < 0.98]
    took = reached - shown[0][0]
    if not steps or took < FADE_IN_S * 0.5:
        raise AssertionError(f"opaque {took:.2f} s after it showed, through {steps}; the fade-in takes {FADE_IN_S} s")
    print(f"ok - the overlay covers the screen and fades in: {len(steps)} steps, opaque {took:.2f} s after it showed")
    save_screen("freeze-overlay.png")

    wait_until_drawn(driver, main_handle)
    expect_equal(driver.run("return window.__TV_FREEZE__"), VIEW, "the view in the freeze page's global")
    driver.post("window", {"handle": main_handle})
    print("ok - the freeze page holds the injected view and draws it")

    watcher = watch(window, 10)
    watch_started = time.monotonic()
    # Timed from the moment the hide is asked for: under load the driver's answer can come when most of the fade
    # is over, and the fade's own steps (checked below) show it was not cut short.
    hidden_at = time.monotonic() - watch_started
    expect_equal(invoke(driver, "freeze_hide"), {"value": None}, "freeze_hide")
    states, gone_at = watched(watcher)
    if gone_at is None:
        raise AssertionError("the overlay is still there 10 s after the hide")
    gone = gone_at - hidden_at
    fading = [opacity for _, opacity, _, _ in states if 0.02 < opacity < 0.98]
    rose = any(later > earlier + 1e-3 for earlier, later in zip(fading, fading[1:]))
    if gone < FADE_OUT_S * 0.6 or not fading or rose:
        raise AssertionError(f"the overlay went {gone:.2f} s after the hide through {fading}; the fade-out takes "
                             f"{FADE_OUT_S} s")
    print(f"ok - the overlay fades out through {len(fading)} steps and is gone {gone:.2f} s after the hide")

    # The overlay holds the keyboard: the student's Escape melts the page, which then puts it away.
    expect_equal(invoke(driver, "freeze_show", {"view": VIEW}), {"value": None}, "freeze_show again")
    window = wait_for("the overlay to be mapped again", overlay_window)
    wait_until_drawn(driver, main_handle)
    driver.post("window", {"handle": main_handle})
    wait_for("the overlay to take the keyboard", lambda: run("xdotool", "getwindowfocus").strip() == window)
    subprocess.run(["xdotool", "key", "Escape"], check=True)
    wait_for("the page to put the overlay away", lambda: window_state(window) is None)
    print("ok - Escape on the overlay puts it away")


RACE = """
const [rounds] = arguments;
const call = (cmd, args) => window.webkit.messageHandlers.tarvik
  .postMessage({cmd, args: args || {}, key: window.__TARVIK__.key});
const pause = () => new Promise((resolve) => setTimeout(resolve, Math.random() * 40));
const failures = [];
const sent = [];
const note = (promise) => {
  const noted = promise.catch((failure) => failures.push(String(failure)));
  sent.push(noted);
  return noted;
};
(async () => {
  for (let round = 0; round < rounds; round++) {
    // Some calls are not awaited, so that a show and a hide overtake each other's main-thread steps.
    for (const [cmd, args] of [["freeze_show", {view: {name: `Round ${round}`}}], ["freeze_hide"],
                               ["freeze_show", {view: {name: `Again ${round}`}}], ["freeze_hide"]]) {
      const answer = note(call(cmd, args));
      if (Math.random() < 0.7) await answer;
      await pause();
    }
  }
  // A show still on its way when the last hide arrives would be the last request.
  await Promise.all(sent);
  await note(call("freeze_hide"));
  window.__raceFailures = failures;
})();
"""


def web_processes(driver):
    return run("pgrep", "-P", str(program_pid(driver.driver.pid)), "-f", "WebKitWebProcess").split()


def race_failures(driver):
    """The race's failures, wrapped in a list once it has ended; None while it runs."""
    try:
        failures = driver.run("return window.__raceFailures ?? null")
    except WebDriverError:
        return None  # the question met an overlay's page going; ask again
    return None if failures is None else [failures]


def only_the_main_web_process(driver):
    """The main window's web process once it is the only one left and the X server has taken away the windows
    of the others (each web process's display connection holds one, gone only after the process has ended)."""
    found = web_processes(driver)
    leaders = [window for window in top_level_windows() if '"WebKitWebProcess"' in window]
    return found if len(found) == 1 and len(leaders) == 1 else None


def check_show_hide_race(driver, main_handle):
    driver.post("window", {"handle": main_handle})
    # An earlier overlay's web process may still be ending, so the windows are counted once only the main
    # window's process and its window are left, before and after.
    pages = wait_for("earlier overlays' web processes to end", lambda: only_the_main_web_process(driver))
    before = top_level_windows()
    started = time.monotonic()
    # The race runs in the page on its own, and short scripts ask for its end: WebKit's driver drops a script
    # still waiting for its answer when another page of the web process goes, as an overlay does mid-race.
    driver.run(RACE, LOOPS)
    failures = wait_for("the race to end", lambda: race_failures(driver), bound_s=600)
    expect_equal(failures, [[]], "failed freeze commands in the race")
    wait_for("the last overlay to go", lambda: overlay_window() is None)
    # Each overlay's web process ends with it, and none of them brought the main window's down: the one left is
    # one from before the race.
    left = wait_for("the overlays' web processes to end", lambda: only_the_main_web_process(driver))
    try:
        wait_for(f"the program's windows to come back to {len(before)}",
                 lambda: len(top_level_windows()) == len(before))
    except AssertionError as timeout:
        raise AssertionError(f"{timeout}: before the race {before}, now {top_level_windows()}") from None
    if left[0] not in pages:
        raise AssertionError(f"the main window's web process is new after the race: {left}, before {pages}")
    print(f"ok - {LOOPS} rounds of show, hide, show, hide in {time.monotonic() - started:.1f} s leave "
          f"{len(top_level_windows())} windows, as before, and the main window's web process {left}")


def flight_windows():
    return [window for window in windows_named("^flight-[0-9]+$")]


def hidden_while_there(window):
    """Whether the main window is hidden before the picture's window goes. The program makes the picture and hides
    the window in one turn of its main loop, which a look between the two would see with both shown."""
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline and window_state(window) is not None:
        if not main_window_visible():
            return True
    return False


def check_flight(driver):
    expect_equal(invoke(driver, "main_show"), {"value": None}, "main_show")
    wait_for("the main window to show", main_window_visible)
    found = []
    stop = threading.Event()

    def find_and_watch():
        """Finds the picture's window as soon as it exists and watches it until it goes."""
        while not stop.is_set() and not found:
            for window in flight_windows():
                watcher = watch(window, 10)
                found.append((window, hidden_while_there(window), watcher))
                break
        if found:
            threading.Thread(target=save_screen, args=("flight-midway.png",)).start()

    finder = threading.Thread(target=find_and_watch)
    finder.start()
    started = time.monotonic()
    try:
        expect_equal(invoke(driver, "main_fly_to_notch"), {"value": None}, "main_fly_to_notch")
        finder.join(10)
    finally:
        stop.set()
        finder.join()
    if not found:
        raise AssertionError("no picture flew")
    window, main_hidden, watcher = found[0]
    states, gone_at = watched(watcher)
    ended = time.monotonic() - started
    if main_window_visible():
        raise AssertionError("the main window is shown after the flight")
    expect_equal(main_hidden, True, "the main window hidden when the picture is there")
    frames = [frame for _, _, frame, viewable in states if viewable]
    target = (SCREEN[0] // 2 - 200, 0, 400, 118)  # the small panel under the 0 x 30 island, 6 in on each side

    def off_target(frame):
        return sum(abs(a - b) for a, b in zip(frame, target))

    distances = [off_target(frame) for frame in frames]
    if len(set(frames)) < 3 or any(later > earlier for earlier, later in zip(distances, distances[1:])) or \
            distances[-1] > 4:
        raise AssertionError(f"the picture did not shrink onto the island {target}: {frames}")
    if gone_at is None or ended > FLIGHT_END_S + 3:
        raise AssertionError(f"the picture was still there {ended:.2f} s after the command; the flight takes "
                             f"{FLIGHT_END_S} s")
    print(f"ok - the picture shrinks from {frames[0]} onto {frames[-1]} in {len(set(frames))} frames and is gone "
          f"within {ended:.2f} s, the main window hidden while it flies")


def check_no_flight_without_animations():
    """A second run of the program with the desktop's animations off."""
    config = os.path.join(os.environ["XDG_CONFIG_HOME"], "gtk-3.0")
    os.makedirs(config, exist_ok=True)
    with open(os.path.join(config, "settings.ini"), "w") as settings:
        settings.write("[Settings]\ngtk-enable-animations=0\n")
    driver = WebDriver()
    try:
        driver.wait_until_loaded()
        # The page shows its window once by itself; a show of its own after the flight would undo the hide.
        wait_for("the main page to show its window", main_window_visible)
        expect_equal(invoke(driver, "main_fly_to_notch"), {"value": None}, "main_fly_to_notch")
        # The command answers once the flight has decided; a picture would exist by then.
        expect_equal(flight_windows(), [], "flight windows with animations off")
        wait_for("the main window to hide", lambda: not main_window_visible())
        print("ok - with animations off the main window hides without a flight")
    finally:
        driver.close()
        os.remove(os.path.join(config, "settings.ini"))


def ended(pid):
    """Whether the process has ended (a zombie that no one reaped has too)."""
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] == "Z"
    except FileNotFoundError:
        return True


def main():
    wait_for("the compositing manager to own the screen", compositor_running)
    try:
        driver = WebDriver()
        try:
            driver.wait_until_loaded()
            main_handle = driver.get("window")
            check_overlay(driver, main_handle)
            check_show_hide_race(driver, main_handle)
            check_flight(driver)
        finally:
            program = program_pid(driver.driver.pid)
            driver.close()
        # A second program started while the first still runs would hand its start over to it; the session's end
        # does not always end the program, so the test ends the one it started.
        try:
            wait_for("the first program to end", lambda: ended(program), 10)
        except AssertionError:
            os.kill(int(program), signal.SIGTERM)
            wait_for("the first program to end when asked", lambda: ended(program))
        check_no_flight_without_animations()
        return 0
    except AssertionError as failure:
        print(f"FAIL - {failure}")
        return 1


if __name__ == "__main__":
    sys.exit(main())
