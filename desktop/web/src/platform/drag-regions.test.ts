// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { dragRegionAction, startWindowDrags } from "./drag-regions";
import { FakeShell } from "./fake-shell";
import { SHELL_COMMANDS } from "./ipc";

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

function page() {
  document.body.innerHTML = `
    <header data-tv-drag-region id="bar">
      <span id="name">Linear Algebra</span>
      <span role="status" id="status">12 min</span>
      <button id="stop">Stop</button>
      <button id="icon-button"><svg><path id="icon"></path></svg></button>
      <a href="https://example.com" id="link">Help</a>
      <div role="tablist"><span role="tab" id="tab">Lecture</span></div>
      <input id="field" />
    </header>
    <div data-tv-drag-region>
      <div role="dialog" tabindex="-1"><h2 id="dialog-title">Settings</h2></div>
    </div>
    <button data-tv-drag-region id="handle-button">Odd</button>
    <main><p id="text">Hello</p></main>`;
  return (id: string) => document.getElementById(id)!;
}

const press = (parts: Partial<MouseEventInit> = {}) =>
  new MouseEvent("mousedown", { bubbles: true, cancelable: true, button: 0, detail: 1, ...parts });

describe("drag regions", () => {
  it.each([
    ["the region itself", "bar", "drag"],
    ["text in the region", "name", "drag"],
    ["a status in the region", "status", "drag"],
    ["a heading in a dialog header", "dialog-title", "drag"],
    ["a button in the region", "stop", null],
    ["an icon inside a button", "icon", null],
    ["a link", "link", null],
    ["a tab", "tab", null],
    ["a field", "field", null],
    ["a button that is itself marked", "handle-button", null],
    ["content outside any region", "text", null],
  ] as const)("a primary press on %s: %s", (_, id, action) => {
    const element = page()(id);
    expect(dragRegionAction({ button: 0, detail: 1, target: element })).toBe(action);
  });

  it("moves on a single or triple press of the primary button, maximizes on a double one", () => {
    const bar = page()("bar");
    expect(dragRegionAction({ button: 0, detail: 2, target: bar })).toBe("maximize");
    expect(dragRegionAction({ button: 0, detail: 3, target: bar })).toBe("drag");
    expect(dragRegionAction({ button: 1, detail: 1, target: bar })).toBeNull();
    expect(dragRegionAction({ button: 2, detail: 1, target: bar })).toBeNull();
    expect(dragRegionAction({ button: 0, detail: 1, target: null })).toBeNull();
  });

  it("asks the shell to move or maximize the page's own window and keeps presses on controls", async () => {
    const element = page();
    const shell = new FakeShell();
    const stop = startWindowDrags(document, shell.ipc("main"));

    const onBar = press();
    element("name").dispatchEvent(onBar);
    expect(onBar.defaultPrevented).toBe(true);
    element("bar").dispatchEvent(press({ detail: 2 }));
    const onButton = press();
    element("stop").dispatchEvent(onButton);
    expect(onButton.defaultPrevented).toBe(false);
    await settle();
    expect(shell.calls.map((call) => [call.label, call.cmd])).toEqual([
      ["main", SHELL_COMMANDS.startDragging],
      ["main", SHELL_COMMANDS.toggleMaximize],
    ]);

    // A press a component already took, and any press once stopped, moves nothing.
    element("bar").addEventListener("mousedown", (event) => event.preventDefault(), { once: true });
    element("bar").dispatchEvent(press());
    stop();
    element("bar").dispatchEvent(press());
    await settle();
    expect(shell.calls).toHaveLength(2);
  });

  it("lets a drag the shell cannot follow pass quietly", async () => {
    const element = page();
    const shell = new FakeShell();
    shell.fail(SHELL_COMMANDS.startDragging, "no mouse button is held on the window");
    const unhandled: unknown[] = [];
    const record = (reason: unknown) => unhandled.push(reason);
    process.on("unhandledRejection", record);
    const stop = startWindowDrags(document, shell.ipc("freeze"));
    element("bar").dispatchEvent(press());
    await settle();
    await settle();
    process.off("unhandledRejection", record);
    stop();
    expect(shell.callsOf(SHELL_COMMANDS.startDragging, "freeze")).toHaveLength(1);
    expect(unhandled).toEqual([]);
  });
});
