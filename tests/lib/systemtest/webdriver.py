"""A minimal W3C WebDriver client for WebKitWebDriver, which starts the program with --automation, and the XPath
helpers that find, click and check elements as a student would see them."""

import base64
import json
import os
import socket
import subprocess
import urllib.error
import urllib.request

from systemtest.program import PROGRAM
from systemtest.waiting import BOUND_S, wait_for

# The key of an element reference in WebDriver's answers.
ELEMENT = "element-6066-11e4-a52e-4f735466cecf"


class WebDriverError(Exception):
    def __init__(self, error, message):
        super().__init__(f"{error}: {message}")
        self.error = error


class WebDriver:
    """One WebKitWebDriver and its session with one run of the program; closes both as a context manager."""

    def __init__(self, program=PROGRAM, args=("--automation",), stderr=None):
        """`stderr`, a file: where the driver and the program it starts write their standard error."""
        probe = socket.socket()
        probe.bind(("127.0.0.1", 0))
        self.port = probe.getsockname()[1]
        probe.close()
        self.driver = subprocess.Popen(["WebKitWebDriver", f"--port={self.port}"], stdout=subprocess.DEVNULL,
                                       stderr=stderr)
        wait_for("WebKitWebDriver to listen", self._listening)
        answer = self._request("POST", "/session", {"capabilities": {"alwaysMatch": {
            "webkitgtk:browserOptions": {"binary": program, "args": list(args)}}}})
        self.session = f"/session/{answer['sessionId']}"

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()

    def _listening(self):
        try:
            socket.create_connection(("127.0.0.1", self.port), 0.2).close()
            return True
        except OSError:
            return False

    def _request(self, method, path, body=None):
        data = json.dumps(body).encode() if body is not None else None
        request = urllib.request.Request(f"http://127.0.0.1:{self.port}{path}", data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=120) as response:
                answer = json.loads(response.read())
        except urllib.error.HTTPError as error:
            answer = json.loads(error.read())
        value = answer.get("value")
        if isinstance(value, dict) and "error" in value:
            raise WebDriverError(value["error"], value.get("message", ""))
        return value

    def get(self, what):
        return self._request("GET", f"{self.session}/{what}")

    def post(self, what, body):
        return self._request("POST", f"{self.session}/{what}", body)

    def delete(self, what):
        return self._request("DELETE", f"{self.session}/{what}")

    def run(self, script, *args):
        return self.post("execute/sync", {"script": script, "args": list(args)})

    def run_async(self, script, *args):
        """Runs script with `done` bound to the completion callback."""
        return self.post("execute/async", {
            "script": "const done = arguments[arguments.length - 1];\n" + script, "args": list(args)})

    def wait_until_loaded(self, bound_s=BOUND_S):
        """Waits for the current page to load; a page still being made answers with an error meanwhile."""
        def loaded():
            try:
                return self.run("return document.readyState") == "complete"
            except WebDriverError:
                return False
        wait_for("the page to load", loaded, bound_s)

    def draw_a_frame(self, what):
        """Waits for the page's next animation frame: a page that has stopped drawing fails here."""
        if self.run_async("requestAnimationFrame(() => done('drawn'))") != "drawn":
            raise AssertionError(f"no frame drawn {what}")

    def save_screenshot(self, path):
        """The current page's window as WebKit draws it, saved as a PNG."""
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as picture:
            picture.write(base64.b64decode(self.get("screenshot")))
        return path

    def close(self):
        try:
            self._request("DELETE", self.session)
        except (WebDriverError, OSError):
            pass
        self.driver.terminate()
        self.driver.wait()


def page_loaded(driver):
    """Whether the page has loaded; WebKit's driver answers a script that the page's first load cut short with an
    unknown error, and the page is then still loading (measured on a loaded machine)."""
    try:
        return driver.run("return document.readyState") == "complete"
    except WebDriverError as error:
        if error.error != "unknown error":
            raise
        return False


def find(driver, xpath):
    found = driver.post("elements", {"using": "xpath", "value": xpath})
    return found[0][ELEMENT] if found else None


def interactable(driver, xpath):
    """The element at xpath once it is shown and enabled, else None: a click before that is refused."""
    element = find(driver, xpath)
    try:
        ready = element and driver.get(f"element/{element}/displayed") and driver.get(f"element/{element}/enabled")
    except WebDriverError as error:
        if error.error != "stale element reference":
            raise
        return None
    return element if ready else None


def click(driver, what, xpath):
    element = wait_for(what, lambda: interactable(driver, xpath))
    driver.post(f"element/{element}/click", {})


def shows(driver, xpath):
    return find(driver, xpath) is not None


def button(text):
    return f"//button[normalize-space()='{text}']"


def text_on_page(text):
    return f"//*[contains(normalize-space(text()), '{text}')]"


def press(driver, *keys):
    """Presses the keys together on the current page, as WebDriver key actions ("\ue009" is Ctrl)."""
    actions = [{"type": "keyDown", "value": key} for key in keys] + [
        {"type": "keyUp", "value": key} for key in reversed(keys)]
    driver.post("actions", {"actions": [{"type": "key", "id": "keyboard", "actions": actions}]})
    driver.delete("actions")
