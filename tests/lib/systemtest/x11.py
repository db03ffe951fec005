"""The program's windows as the X server shows them, read with xdotool and xprop, and pictures of the screen."""

import os
import subprocess

from systemtest.program import X11_TOOL
from systemtest.waiting import wait_for


def is_panel(window):
    """The mascot's panel carries the program's name too; it is a utility window."""
    kind = subprocess.run(["xprop", "-id", window, "_NET_WM_WINDOW_TYPE"], capture_output=True, text=True).stdout
    return "_NET_WM_WINDOW_TYPE_UTILITY" in kind


def main_window_ids(*flags):
    found = subprocess.run(["xdotool", "search", *flags, "--name", "^Tarvik$"], capture_output=True, text=True)
    return [window for window in found.stdout.split() if not is_panel(window)]


def main_window_visible():
    return bool(main_window_ids("--onlyvisible"))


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
