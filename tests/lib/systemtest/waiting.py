"""Waiting and checking: every check waits for the condition it needs within a generous bound, never for a fixed
time, and a failed check raises AssertionError."""

import sys
import threading
import time

BOUND_S = 30


def wait_for(what, condition, bound_s=BOUND_S):
    """Polls condition() until it answers something true, and answers that."""
    deadline = time.monotonic() + bound_s
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(0.05)


def expect_equal(actual, expected, what):
    if actual != expected:
        raise AssertionError(f"{what}: expected {expected!r}, got {actual!r}")


def end(close, kill):
    """Closes something that should end by itself, and kills it when it has not within the bound."""
    closing = threading.Thread(target=close, daemon=True)
    closing.start()
    closing.join(BOUND_S)
    if closing.is_alive():
        print(f"# {close.__qualname__} took longer than {BOUND_S} s; killed")
        kill()


def run_test(main):
    """Runs a test's main() and exits with its status; a failed check prints its FAIL line and exits with 1."""
    try:
        status = main()
    except AssertionError as failure:
        print(f"FAIL - {failure}")
        status = 1
    sys.exit(status or 0)
