#!/usr/bin/env python3
"""System tests of the desktop shell: the real tarvik-desktop (a test build) under its own Xvfb and D-Bus session,
driven through WebKitWebDriver and X11. Every check waits for the condition it needs within a generous bound.
Exits non-zero when a check fails."""

import os
import subprocess
import sys

from systemtest.page import invoke, listen, seen_events
from systemtest.program import X11_TOOL, second_start
from systemtest.waiting import BOUND_S, expect_equal, wait_for
from systemtest.webdriver import WebDriver, WebDriverError
from systemtest.x11 import main_window_focused, main_window_ids, main_window_visible


def check_title(driver):
    expect_equal(driver.get("title"), "Tarvik", "the main page's title")
    expect_equal(driver.get("url"), "tarvik://localhost/index.html", "the main page's address")


def check_ipc_round_trip(driver):
    expect_equal(invoke(driver, "main_show"), {"value": None}, "main_show")
    wait_for("the main window to show", main_window_visible)
    expect_equal(invoke(driver, "catch_up", {"windowMin": 300}),
                 {"rejected": "invalid argument `windowMin` of command `catch_up`: invalid value: integer `300`, "
                           "expected u8"}, "catch_up with 300")
    expect_equal(invoke(driver, "no_such_command"), {"rejected": "command no_such_command not found"}, "unknown name")
    expect_equal(invoke(driver, "main_show", {}, "0" * 64), {"rejected": "IPC key refused"}, "a wrong key")
    expect_equal(invoke(driver, "window.set_size", {}), {"rejected": "window.set_size not allowed: no grant names it"},
                 "a shell command outside the allow-list")
    expect_equal(invoke(driver, "opener.open_url", {"url": "file:///etc/passwd"}),
                 {"rejected": "not allowed to open file:///etc/passwd: outside the opener's scope"},
                 "the opener outside its scope")
    expect_equal(invoke(driver, "window.is_visible"), {"value": True}, "window.is_visible")
    expect_equal(invoke(driver, "window.title"), {"rejected": "`window.title` is not available on Linux"},
                 "a granted shell command that no page calls")
    expect_equal(invoke(driver, "window.start_dragging"), {"rejected": "no mouse button is held on the window"},
                 "a window drag without a press")
    # A task command answers from a worker thread; the answer still reaches the page.
    expect_equal(invoke(driver, "login_item_get"), {"value": False}, "login_item_get (a task command)")
    probe = invoke(driver, "request_system_audio")
    if probe.get("value") not in ("granted", "denied", "unsupported"):
        raise AssertionError(f"request_system_audio answered {probe!r}")
    # Under the test's private XDG directories there may be no default browser: a name or null.
    browser = invoke(driver, "browser_name")
    if "value" not in browser or not (browser["value"] is None or isinstance(browser["value"], str)):
        raise AssertionError(f"browser_name answered {browser!r}")
    # Events come back through the shell to windows that listen, the payload intact.
    payload = {"text": "quote \" backslash \\ </script> \u2028 é", "list": [1, 2.5, None, True]}
    listen(driver, "test://ping", 900001)
    expect_equal(invoke(driver, "event.emit", {"event": "test://unheard", "payload": 1}), {"value": None}, "emit")
    expect_equal(invoke(driver, "event.emit_to", {"target": "main", "event": "test://ping", "payload": payload}),
                 {"value": None}, "emit_to")
    wait_for("the emitted event", lambda: seen_events(driver, "test://ping"))
    expect_equal(seen_events(driver, "test://ping"), [payload], "the event's payload")
    expect_equal(seen_events(driver, "test://unheard"), [], "an event nobody listens to")


def check_plug_in_commands(driver):
    """The secure store and the login item as the page uses them, read back with the system's own tools."""
    value = 'say "hi" \u00e0 Z\u00fcrich \u0000 end'
    expect_equal(invoke(driver, "secure_set", {"key": "tv.system-test", "value": value}), {"value": None},
                 "secure_set")
    stored = subprocess.run(["secret-tool", "lookup", "service", "app.tarvik.desktop", "account", "tv.system-test"],
                            capture_output=True, timeout=BOUND_S).stdout
    expect_equal(stored, value.encode(), "the keyring item as secret-tool reads it")
    expect_equal(invoke(driver, "secure_get", {"key": "tv.system-test"}), {"value": value}, "secure_get")
    expect_equal(invoke(driver, "secure_set", {"key": "tv/bad", "value": "v"}),
                 {"rejected": "not a secure-store key: tv/bad"}, "secure_set with a bad key")

    entry = os.path.join(os.environ["XDG_CONFIG_HOME"], "autostart", "tarvik-desktop.desktop")
    expect_equal(invoke(driver, "login_item_set", {"on": True}), {"value": None}, "login_item_set on")
    expect_equal(os.path.exists(entry), True, "the autostart entry after login_item_set on")
    validated = subprocess.run(["desktop-file-validate", entry], capture_output=True, text=True)
    expect_equal((validated.returncode, validated.stdout + validated.stderr), (0, ""), "desktop-file-validate")
    expect_equal(invoke(driver, "login_item_get"), {"value": True}, "login_item_get after on")
    expect_equal(invoke(driver, "login_item_set", {"on": False}), {"value": None}, "login_item_set off")
    expect_equal(os.path.exists(entry), False, "the autostart entry after login_item_set off")


# Messages a careless or hostile page can post, each built by a JavaScript expression that sees the launch key as
# `key`, and the start of the rejection each must end in: none may crash the program or leave the page's promise
# unsettled.
UNCOPYABLE = "an IPC message that cannot be copied to the program: "
BAD_MESSAGES = [
    ("arguments that refer to themselves", "(() => { const args = {}; args.self = args; "
     "return {cmd: 'main_show', args, key}; })()", "the arguments of an IPC command cannot be written as JSON"),
    ("arguments holding a function", "({cmd: 'main_show', args: {toJSON() { return {}; }}, key})", UNCOPYABLE),
    ("arguments nested a million deep", "(() => { let args = {}; for (let i = 0; i < 1e6; ++i) args = {args}; "
     "return {cmd: 'main_show', args, key}; })()", UNCOPYABLE),
    ("a command name cut by NUL", "({cmd: 'secure_get\\u0000.evil', args: {key: 'tv.system-test'}, key})",
     "an IPC command name holds no NUL character"),
    ("the launch key followed by NUL and junk", "({cmd: 'main_show', args: {}, key: key + '\\u0000junk'})",
     "IPC key refused"),
    ("a key that is not a string", "({cmd: 'main_show', args: {}, key: 42})", "IPC key refused"),
    # WebKit's own conversion to UTF-8 stops at a lone surrogate, which would cut the text short.
    ("a command name cut by a lone surrogate", "({cmd: 'secure_get\\ud800xyz', args: {key: 'tv.system-test'}, key})",
     "an IPC command name holds a lone UTF-16 surrogate"),
    ("the launch key followed by a lone surrogate and junk", "({cmd: 'main_show', args: {}, key: key + '\\ud800junk'})",
     "IPC key refused"),
    ("an argument holding a lone surrogate", "({cmd: 'catch_up', args: {windowMin: 'a\\ud800'}, key})",
     "invalid arguments of command `catch_up`: a text in the arguments holds a lone UTF-16 surrogate"),
    ("a BigInt argument", "({cmd: 'catch_up', args: {windowMin: 5n}, key})",
     "the arguments of an IPC command cannot be written as JSON: "),
    ("arguments nested 128 deep", "(() => { let args = {}; for (let i = 0; i < 127; ++i) args = {args}; "
     "return {cmd: 'catch_up', args, key}; })()",
     "invalid arguments of command `catch_up`: the arguments are nested more than 127 levels deep"),
    ("a 10 MB link", "({cmd: 'opener.open_url', args: {url: 'https://example.invalid/' + 'a'.repeat(1e7)}, key})",
     "a link of 10000024 bytes is too long to hand to a browser (at most 131071)"),
]


def check_bad_messages_are_refused(driver):
    for what, expression, expected in BAD_MESSAGES:
        answer = driver.run_async(f"""
const key = window.__TARVIK__.key;
new Promise((settle) => settle(window.webkit.messageHandlers.tarvik.postMessage({expression})))
  .then((value) => done({{value}}), (failure) => done({{rejected: failure instanceof Error ? failure.message : String(failure)}}));
""")
        if not answer.get("rejected", "").startswith(expected):
            raise AssertionError(f"{what}: expected a rejection starting {expected!r}, got {answer!r}")
    # The program is still there and answers.
    expect_equal(invoke(driver, "window.is_visible"), {"value": True}, "window.is_visible after the bad messages")


def program_pid():
    found = subprocess.run(["xdotool", "search", "--name", "^Tarvik$", "getwindowpid"], capture_output=True, text=True)
    return int(found.stdout.split()[0])


def check_task_commands_share_a_bounded_pool(driver):
    """300 system-audio requests at once: they queue for the command threads instead of starting a thread
    each, and share one probe at a time instead of starting a helper each."""
    program = program_pid()
    threads_before = len(os.listdir(f"/proc/{program}/task"))
    driver.run("""
window.__probe_answers = [];
for (let i = 0; i < 300; ++i) {
  window.webkit.messageHandlers.tarvik.postMessage({cmd: "request_system_audio", args: {}, key: window.__TARVIK__.key})
    .then((answer) => window.__probe_answers.push(answer), (failure) => window.__probe_answers.push(String(failure)));
}""")
    most_threads = most_helpers = 0

    def all_answered():
        nonlocal most_threads, most_helpers
        most_threads = max(most_threads, len(os.listdir(f"/proc/{program}/task")))
        helpers = subprocess.run(["pgrep", "-P", str(program), "-x", "TarvikAudioTap"], capture_output=True, text=True)
        most_helpers = max(most_helpers, len(helpers.stdout.split()))
        return driver.run("return window.__probe_answers.length") == 300

    wait_for("300 answers to request_system_audio", all_answered, 120)
    answers = set(driver.run("return window.__probe_answers"))
    if len(answers) != 1 or not answers <= {"granted", "denied", "unsupported"}:
        raise AssertionError(f"the 300 requests answered {answers}")
    print(f"  threads during 300 concurrent task commands: at most {most_threads} ({threads_before} before); "
          f"helpers at once: at most {most_helpers}")
    if most_helpers > 1 or most_threads > threads_before + 12:
        raise AssertionError(f"{most_threads} threads ({threads_before} before) and {most_helpers} helpers at once")


def check_content_security_policy(driver):
    pages = driver.run_async("""
const paths = ["/index.html", "/mascot.html", "/freeze.html", "/mascot", "/", "/no/such/page"];
const script = document.querySelector("script[src]").getAttribute("src");
Promise.all([...paths, script].map((path) => fetch(path).then((response) =>
  [path, response.headers.get("content-security-policy")]))).then(done, (failure) => done(String(failure)));
""")
    *html, (script_path, script_policy) = pages
    for path, policy in html:
        if not policy or not policy.startswith("default-src 'self'; connect-src 'self' "):
            raise AssertionError(f"{path} came without the content security policy: {policy!r}")
    expect_equal(script_policy, None, f"the policy header on the script {script_path}")
    refused = driver.run_async("""
document.addEventListener("securitypolicyviolation", (event) => done(["refused", event.blockedURI]));
const outside = document.createElement("script");
outside.src = "https://example.com/outside.js";
outside.onload = () => done(["ran"]);
document.head.appendChild(outside);
""")
    expect_equal(refused, ["refused", "https://example.com/outside.js"], "a script from another origin")


def check_close_hides(driver):
    driver.run("window.__still_here = 'yes'")
    invoke(driver, "main_show")
    wait_for("the main window to show", main_window_visible)
    for window_id in main_window_ids():
        subprocess.run([X11_TOOL, "close", window_id], check=True)
    wait_for("the main window to hide", lambda: not main_window_visible())
    expect_equal(driver.run("return window.__still_here"), "yes", "the page's state after closing")


def check_second_start_shows(driver):
    invoke(driver, "main_hide")
    wait_for("the main window to hide", lambda: not main_window_visible())
    second_start()
    wait_for("a second start to bring the main window forward", main_window_visible)
    wait_for("the main window to take the focus", main_window_focused)


def check_deep_links(driver):
    listen(driver, "link://opened", 900002)
    invoke(driver, "main_hide")
    wait_for("the main window to hide", lambda: not main_window_visible())
    second_start("TARVIK://auth/callback?code=XYZ")
    wait_for("the deep link to reach the page", lambda: seen_events(driver, "link://opened"))
    expect_equal(seen_events(driver, "link://opened"), ["tarvik://auth/callback?code=XYZ"], "link://opened")
    wait_for("the deep link to bring the main window forward", main_window_visible)
    second_start("https://example.com/not-ours")
    second_start("tarvik://lms/done")
    wait_for("the second link", lambda: len(seen_events(driver, "link://opened")) == 2)
    expect_equal(seen_events(driver, "link://opened")[1], "tarvik://lms/done", "only links of the program's scheme")
    # Each link of a batch is judged on its own: one that is no URL or no UTF-8 text drops only itself.
    second_start("http://[no-url", "tarvik://lms/first")
    refused = second_start(b"tarvik://lms/\xff", "tarvik://lms/second")
    if "not UTF-8" not in refused:
        raise AssertionError(f"the second start said nothing of the link that is not UTF-8: {refused!r}")
    wait_for("the links beside the refused ones", lambda: len(seen_events(driver, "link://opened")) == 4)
    expect_equal(seen_events(driver, "link://opened")[2:], ["tarvik://lms/first", "tarvik://lms/second"],
                 "the links beside the refused ones")


def check_outside_navigation_refused(driver):
    driver.run("window.__before_navigation = true")
    driver.post("timeouts", {"pageLoad": 3000})
    try:
        driver.post("url", {"url": "https://example.com/"})
    except WebDriverError as error:
        # The refused navigation never loads, so WebDriver gives up on it.
        expect_equal(error.error, "timeout", "how the refused navigation ends")
    expect_equal(driver.get("url"), "tarvik://localhost/index.html", "the page's address after the navigation")
    expect_equal(driver.run("return window.__before_navigation"), True, "the page after the navigation")


def web_processes_of_main_window():
    found = subprocess.run(["xdotool", "search", "--name", "^Tarvik$", "getwindowpid"], capture_output=True, text=True)
    program = found.stdout.split()[0]
    children = subprocess.run(["pgrep", "-P", program, "-f", "WebKitWebProcess"], capture_output=True, text=True)
    return children.stdout.split()


def check_page_comes_back_after_a_crash(driver):
    """Last: WebDriver ends its session when the page crashes. The page shows the hidden main window once it has
    started, so the window coming back shows that the page was loaded again."""
    invoke(driver, "main_hide")
    wait_for("the main window to hide", lambda: not main_window_visible())
    for pid in web_processes_of_main_window():
        os.kill(int(pid), 9)
    wait_for("the page to load again and show the main window", main_window_visible)


CHECKS = [
    check_title,
    check_ipc_round_trip,
    check_bad_messages_are_refused,
    check_task_commands_share_a_bounded_pool,
    check_content_security_policy,
    check_plug_in_commands,
    check_close_hides,
    check_second_start_shows,
    check_deep_links,
    check_outside_navigation_refused,
    check_page_comes_back_after_a_crash,
]


def main():
    driver = WebDriver()
    failures = 0
    try:
        # The page shows the main window itself once it has started.
        driver.wait_until_loaded()
        for check in CHECKS:
            try:
                check(driver)
                print(f"ok - {check.__name__}")
            except (AssertionError, WebDriverError, subprocess.SubprocessError) as failure:
                failures += 1
                print(f"FAIL - {check.__name__}: {failure}")
    finally:
        driver.close()
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
