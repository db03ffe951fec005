#!/usr/bin/env python3
"""A service that stops answering part-way, in the real tarvik-desktop (a test build) under Xvfb, driven through
WebKitWebDriver: the development server holds the start-up's terms read without any answer, and sends the class
list's headers and a few bytes and then nothing more. The home shell must come without waiting on the terms, the
stalled class list must end in the notice within the REST client's bound, and Try again must bring the classes.
Prints the times. Run by desktop-test."""

import json
import time
import urllib.request

from systemtest.devserver import DEVSERVER, start_devserver, stop_devserver
from systemtest.waiting import end, expect_equal, run_test, wait_for
from systemtest.webdriver import WebDriver

# The REST client's bound for reading an answer whose headers came (desktop/api/src/time-limits.ts), the start-up's
# grace for the terms after the name (desktop/web/src/auth/identity.ts), and the room the page has to draw.
READ_BOUND_S = 20
TERMS_GRACE_S = 2
SLACK_S = 5
WAITING = "Getting your classes ready…"
NOTICE = "Tarvik cannot reach its service."


def fault(body):
    request = urllib.request.Request(DEVSERVER + "/dev/faults", data=json.dumps(body).encode(), method="POST")
    with urllib.request.urlopen(request, timeout=10) as answer:
        expect_equal(answer.status, 204, "the development server's answer to a fault")


def shows(driver, text):
    return driver.run("return document.body.innerText.includes(arguments[0])", text)


def main():
    server = start_devserver()
    driver = None
    try:
        fault({"route": "GET /v1/account/terms", "delay_ms": 600_000, "times": 1})
        fault({"route": "GET /v1/classes", "stall_after": 12, "times": 1})
        driver = WebDriver()
        driver.wait_until_loaded()
        loaded = time.monotonic()
        wait_for("the home shell while the terms never answer", lambda: shows(driver, WAITING) or shows(driver, NOTICE),
                 TERMS_GRACE_S + SLACK_S)
        waiting = time.monotonic()
        print(f"ok - the home shell came {(waiting - loaded) * 1000:.0f} ms after the page loaded, terms unanswered")
        wait_for("the notice for the stalled class list", lambda: shows(driver, NOTICE), READ_BOUND_S + SLACK_S)
        noticed = time.monotonic()
        print(f"ok - stalled class list read to the notice: {(noticed - waiting) * 1000:.0f} ms "
              f"(bound {READ_BOUND_S * 1000} ms after the headers; measured from the first sight of {WAITING!r})")
        driver.run("[...document.querySelectorAll('button')].find((b) => b.textContent === 'Try again').click()")
        wait_for("the classes after Try again", lambda: shows(driver, "Linear Algebra"))
        print("ok - Try again brings the classes")
    finally:
        if driver is not None:
            end(driver.close, driver.driver.kill)
        stop_devserver(server)
    return 0


if __name__ == "__main__":
    run_test(main)
