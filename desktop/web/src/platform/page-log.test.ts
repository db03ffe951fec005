import { describe, expect, it } from "vitest";
import { FAKE_SHELL_KEY, FakeShell } from "./fake-shell";
import { nativeIpc } from "./ipc";
import { logFailure, reportRejection } from "./page-log";

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

// A page host wired to the fake shell, as the program's pages are to the native one.
function page(shell: FakeShell) {
  const post = shell.attach("main", () => undefined);
  return { __TARVIK__: { key: FAKE_SHELL_KEY, label: "main" }, webkit: { messageHandlers: { tarvik: { postMessage: post } } } };
}

describe("the program's log", () => {
  it("hears of every failed command, and of the failures a caller cannot act on", async () => {
    const shell = new FakeShell();
    shell.fail("main_show", "the window is gone");
    const host = page(shell);
    await nativeIpc(host).invoke("main_show").catch(logFailure("show the main window", "warning", host));
    await settle();
    expect(shell.logged).toEqual(["command main_show failed: the window is gone", "could not show the main window: IpcError: the window is gone"]);
    expect(shell.calls.map((call) => call.cmd)).toEqual(["main_show"]);
  });

  it("counts schema rejections by kind: the first, then each tenfold count, with paths and codes only", async () => {
    const shell = new FakeShell();
    const host = page(shell);
    for (let i = 0; i < 12; i++) reportRejection("REST answer of /home", [{ path: ["classes", 0, "name"], code: "invalid_type" }], host);
    reportRejection("REST answer of /me/name", [], host);
    await settle();
    expect(shell.logged).toEqual([
      "REST answer of /home rejected by its schema (1 so far): classes.0.name invalid_type",
      "REST answer of /home rejected by its schema (10 so far): classes.0.name invalid_type",
      "REST answer of /me/name rejected by its schema (1 so far): ",
    ]);
  });
});
