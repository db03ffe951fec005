"""The freeze overlay as a test and a benchmark show it: the view it is shown with, its window on the X server and
its page drawn."""

from systemtest.page import switch_to_other_page
from systemtest.waiting import wait_for
from systemtest.x11 import SCREEN, window_state, windows_named

VIEW = {"name": "Ada Lovelace", "asked": "What is a loop?", "answer": "Repeating steps", "preview": False}


def overlay_window():
    """The freeze overlay: the program's full-screen window, once it is mapped."""
    for window in windows_named("^Tarvik$"):
        found = window_state(window)
        if found and found[2:] == (*SCREEN, True):
            return window
    return None


def wait_until_drawn(driver, main_handle):
    """Switches the session to the freeze page and waits until it draws the view's name."""
    switch_to_other_page(driver, main_handle, "/freeze.html")
    wait_for("the freeze page to draw the name", lambda: driver.run(
        "return document.querySelector('h1')?.textContent") == VIEW["name"])
