"""The program's windows as the X server shows them, read with xdotool and xprop, and pictures of the screen."""

import os
import re
import subprocess

from systemtest.page import in_page
from systemtest.program import X11_TOOL, program_pid
from systemtest.waiting import expect_equal, wait_for

SCREEN = (1920, 1080)  # with-xvfb's screen


def is_panel(window):
    """The mascot's panel carries the program's name too; it is a utility window."""
    kind = subprocess.run(["xprop", "-id", window, "_NET_WM_WINDOW_TYPE"], capture_output=True, text=True).stdout
    return "_NET_WM_WINDOW_TYPE_UTILITY" in kind


def windows_named(pattern):
    return subprocess.run(["xdotool", "search", "--name", pattern], capture_output=True, text=True).stdout.split()


def main_window_ids(*flags):
    found = subprocess.run(["xdotool", "search", *flags, "--name", "^Tarvik$"], capture_output=True, text=True)
    return [window for window in found.stdout.split() if not is_panel(window)]


def main_window_visible():
    return bool(main_window_ids("--onlyvisible"))


def window_state(window):
    """(x, y, width, height, viewable) of an X window, as xwininfo reads it; None once it is gone."""
    info = subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True).stdout
    fields = dict(re.findall(r"^\s*(Absolute upper-left [XY]|Width|Height):\s+(-?\d+)", info, re.M))
    if len(fields) < 4:
        return None
    x, y, width, height = (int(fields[key]) for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width",
                                                        "Height"))
    return x, y, width, height, "IsViewable" in info


def geometry(window):
    """(x, y, width, height) of an X window that is there."""
    state = window_state(window)
    if state is None:
        raise AssertionError(f"the window {window} is gone")
    return state[:4]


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


def page_window_on_screen(driver):
    """The window of the session's current page (the main page, unless switched) is on screen."""
    rect = driver.get("window/rect")
    return (rect["width"], rect["height"]) in program_windows(driver).values()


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


def focused_window():
    return subprocess.run(["xdotool", "getwindowfocus"], capture_output=True, text=True).stdout.strip()


def main_window_focused():
    return focused_window() in main_window_ids()


def screenshot(path):
    """The whole X screen, saved as a PNG."""
    subprocess.run([X11_TOOL, "screenshot", path], check=True)
    return path


class Screen:
    """Numbered screenshots of the whole X screen in a folder of their own, so the program's windows show as the
    student sees them."""

    def __init__(self, folder):
        self.folder = folder
        os.makedirs(folder, exist_ok=True)
        for old in os.listdir(folder):
            os.remove(os.path.join(folder, old))
        self.count = 0

    def shot(self, name):
        """Waits for two pictures in a row to agree, so the picture holds the painted screen."""
        self.count += 1
        path = os.path.join(self.folder, f"{self.count:02d}-{name}.png")
        previous = None

        def settled():
            nonlocal previous
            screenshot(path)
            with open(path, "rb") as picture:
                current = picture.read()
            same, previous = current == previous, current
            return same

        wait_for(f"the screen to settle for {name}", settled)
        return path

    def colour_at(self, x, y):
        """The colour of one point of the screen as it is now."""
        path = screenshot(os.path.join(self.folder, ".point.png"))
        colour = subprocess.run(["convert", path, "-format", f"%[pixel:p{{{x},{y}}}]", "info:"], capture_output=True,
                                text=True, check=True).stdout
        os.remove(path)
        return colour


class ClickRecorder:
    """An X window of another program under the panel that records the presses it gets and its focus."""

    def __init__(self, frame):
        self.process = subprocess.Popen([X11_TOOL, "clicks", *map(str, frame)], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True)
        self.lines = []
        ready = self.process.stdout.readline().split()
        expect_equal(ready[0], "ready", "the click recorder's first line")
        self.window = str(int(ready[1], 16))
        os.set_blocking(self.process.stdout.fileno(), False)

    def read(self):
        while True:
            line = self.process.stdout.readline()
            if not line:
                return self.lines
            self.lines.append(line.strip())

    def presses(self):
        return [line for line in self.read() if line.startswith("press")]

    def focused(self):
        focus = subprocess.run(["xdotool", "getwindowfocus"], capture_output=True, text=True).stdout.strip()
        return focus == self.window

    def close(self):
        self.process.stdin.close()
        self.process.wait()
