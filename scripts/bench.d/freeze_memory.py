"""What the freeze overlay leaves behind: the memory of the program's web processes before the overlay shows,
while it is up and after it has melted, in the real program driven through WebKitWebDriver. After the melt the
web processes must be within 10% of before. Run by freeze-memory.sh."""

import os
import statistics
import sys
import time

SOURCE = os.environ["TARVIK_SOURCE_DIR"]
sys.path.insert(0, os.path.join(SOURCE, "scripts", "lib"))
sys.path.insert(0, os.path.join(SOURCE, "tests", "shell"))
from freeze_flight_test import VIEW, overlay_window, wait_until_drawn  # noqa: E402
from process_memory import web_processes_mib  # noqa: E402
from systemtest.page import invoke  # noqa: E402
from systemtest.program import program_pid  # noqa: E402
from systemtest.waiting import expect_equal, wait_for  # noqa: E402
from systemtest.webdriver import WebDriver  # noqa: E402

ROUNDS = int(os.environ.get("TARVIK_BENCH_ROUNDS", "3"))
SETTLE_S = 5
LIMIT = 1.10


def one_round():
    driver = WebDriver()
    try:
        driver.wait_until_loaded(60)
        main_handle = driver.get("window")
        program = program_pid(driver.driver.pid)
        time.sleep(SETTLE_S)
        before = web_processes_mib(int(program))
        expect_equal(invoke(driver, "freeze_show", {"view": VIEW}), {"value": None}, "freeze_show")
        wait_until_drawn(driver, main_handle)
        driver.post("window", {"handle": main_handle})
        time.sleep(SETTLE_S)
        up = web_processes_mib(int(program))
        expect_equal(invoke(driver, "freeze_hide"), {"value": None}, "freeze_hide")
        wait_for("the overlay to melt", lambda: overlay_window() is None)
        time.sleep(SETTLE_S)
        return before, up, web_processes_mib(int(program))
    finally:
        driver.close()


def main():
    rounds = []
    print(f"the web processes' memory, {ROUNDS} rounds: before the overlay, while it is up, {SETTLE_S} s after it "
          f"melted; PSS (anon+shmem part) MiB; the machine is shared, so figures vary")
    for number in range(ROUNDS):
        rounds.append(one_round())
        (before, up, after) = rounds[-1]
        print(f"  round {number + 1}: before {before[0]:.1f} ({before[1]:.1f}), up {up[0]:.1f} ({up[1]:.1f}), "
              f"after {after[0]:.1f} ({after[1]:.1f}); after/before {after[0] / before[0]:.2f}x "
              f"({after[1] / before[1]:.2f}x)", flush=True)
    ratios = [after[0] / before[0] for before, _, after in rounds]
    private = [after[1] / before[1] for before, _, after in rounds]
    print(f"  after/before PSS {min(ratios):.2f} {statistics.median(ratios):.2f} {max(ratios):.2f}x, anon+shmem "
          f"{min(private):.2f} {statistics.median(private):.2f} {max(private):.2f}x (min/median/max); target at "
          f"most {LIMIT:.2f}x: {'met' if statistics.median(ratios) <= LIMIT else 'MISSED'}")


if __name__ == "__main__":
    main()
