// @vitest-environment jsdom
import { act } from "react";
import { expect, it, vi } from "vitest";
import { rootPerTest } from "../shared/logic/test-root";
import { buildPlatform } from "./bridge";
import { BrowserNameProvider, useBrowserName } from "./browser-name";
import { browserPlace, browserTabLabel, reopenBrowserLabel } from "./browser-words";
import { FakeShell } from "./fake-shell";

const view = rootPerTest();

function Words() {
  const name = useBrowserName();
  return <p>{[browserTabLabel(name), reopenBrowserLabel(name), `Finish in ${browserPlace(name)}.`].join(" | ")}</p>;
}

it.each([
  ["the desktop's default browser", "Firefox", "From a Firefox tab | Open Firefox again | Finish in Firefox."],
  ["an entry that adds what it is to its name", "Chromium Web Browser", "From a Chromium tab | Open Chromium again | Finish in Chromium."],
  ["a name starting with a vowel", "Opera", "From an Opera tab | Open Opera again | Finish in Opera."],
  ["no default browser", null, "From a browser tab | Open again | Finish in your browser."],
  ["a blank name", "  ", "From a browser tab | Open again | Finish in your browser."],
  ["a name too long for a button", "Browser ".repeat(6), "From a browser tab | Open again | Finish in your browser."],
  ["a failed command", new Error("`browser_name` is not available in this build"), "From a browser tab | Open again | Finish in your browser."],
])("names %s or falls back to neutral words", async (_case, answer, shown) => {
  const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
  const shell = new FakeShell();
  if (answer instanceof Error) shell.fail("browser_name", answer.message);
  else shell.answer("browser_name", answer);
  const platform = buildPlatform({ ipc: shell.ipc("main"), userAgent: "X11; Linux" });
  act(() =>
    view.root.render(
      <BrowserNameProvider platform={platform}>
        <Words />
      </BrowserNameProvider>,
    ),
  );
  await vi.waitFor(() => expect(shell.callsOf("browser_name")).toHaveLength(1));
  await vi.waitFor(() => expect(view.host.textContent).toBe(shown));
  // A failure the page cannot show goes to the program's log (the console, in a page without the program).
  const logged = () => warn.mock.calls.some(([text]) => String(text).startsWith("could not name the default browser: "));
  if (answer instanceof Error) await vi.waitFor(() => expect(logged()).toBe(true));
  expect(view.host.textContent).toBe(shown);
  expect(logged()).toBe(answer instanceof Error);
  warn.mockRestore();
});
