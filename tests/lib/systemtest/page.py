"""The program's page bridge as a page uses it: commands posted with the launch key, native events heard, and the
program's other pages (the mascot, the freeze overlay) reached through the same WebDriver session."""

from systemtest.waiting import expect_equal

# The page's side of a command: {value} when it resolves, {rejected} with the error text when it rejects.
INVOKE = """
const [cmd, args, key] = arguments;
window.webkit.messageHandlers.tarvik
  .postMessage({cmd, args, key: key ?? window.__TARVIK__.key})
  .then((value) => done({value}), (failure) => done({rejected: failure instanceof Error ? failure.message : String(failure)}));
"""

# Records every native event the page receives, in front of whatever the page's own bridge does with it.
RECORD_EVENTS = """
if (!window.__seen_events) {
  window.__seen_events = [];
  const bridge = window.__tarvik_event;
  window.__tarvik_event = (name, payload) => {
    window.__seen_events.push([name, payload]);
    if (typeof bridge === "function") bridge(name, payload);
  };
}
"""

# The settings shortcut as the page's own key event; answers whether the settings dialog is open.
OPEN_SETTINGS = """
if (!document.querySelector('[role="dialog"]')) {
  window.dispatchEvent(new KeyboardEvent("keydown", {key: ",", code: "Comma", ctrlKey: true, bubbles: true}));
}
return !!document.querySelector('[role="dialog"]');
"""


def invoke(driver, cmd, args=None, key=None):
    return driver.run_async(INVOKE, cmd, args or {}, key)


def listen(driver, event, listener_id):
    """Ids far above the page's own, so that the page's unlisten calls never remove the test's listener."""
    driver.run(RECORD_EVENTS)
    expect_equal(invoke(driver, "event.listen", {"event": event, "id": listener_id}), {"value": None},
                 f"listening to {event}")


def seen_events(driver, name):
    return [payload for event, payload in driver.run("return window.__seen_events || []") if event == name]


def in_page(driver, page, action):
    """Runs action(driver) in the program's page of that file (mascot.html, freeze.html) and comes back to the
    main page; None when no such page is open."""
    main = driver.get("window")
    for handle in driver.get("window/handles"):
        if handle == main:
            continue
        driver.post("window", {"handle": handle})
        try:
            if driver.get("url").endswith("/" + page):
                return action(driver)
        finally:
            driver.post("window", {"handle": main})
    return None
