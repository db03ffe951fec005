import { describe, expect, it } from "vitest";
import { buildPlatform } from "./bridge";
import { FakeShell } from "./fake-shell";
import { trackPresence, type Presence } from "./presence";

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

function page() {
  const win = new EventTarget() as unknown as Window;
  const doc = Object.assign(new EventTarget(), { visibilityState: "visible", hasFocus: () => true }) as unknown as Document;
  let now = 0;
  const clock = { now: () => now, schedule: () => () => undefined };
  const answers: ((shown: boolean) => void)[] = [];
  const isShown = () => new Promise<boolean>((resolve) => answers.push(resolve));
  const reports: Presence[] = [];
  const stop = trackPresence({ isShown, clock, win, doc }, (presence) => reports.push(presence));
  return { win, doc, answers, reports, stop, setNow: (ms: number) => (now = ms) };
}

describe("presence", () => {
  it("takes only the newest answer to whether the window is shown", async () => {
    const { win, answers, reports } = page();
    win.dispatchEvent(new Event("blur"));
    answers[1]!(false);
    answers[0]!(true);
    await settle();
    expect(reports).toEqual([{ visible: false, focused: true }]);
  });

  it("reports activity at most once a second, and a hidden page at once", async () => {
    const { win, reports, setNow } = page();
    for (const [at, name] of [[0, "pointermove"], [400, "keydown"], [999, "wheel"], [1000, "pointerdown"]] as const) {
      setNow(at);
      win.dispatchEvent(new Event(name));
    }
    win.dispatchEvent(new Event("pagehide"));
    expect(reports).toEqual([
      { visible: true, focused: true },
      { visible: true, focused: true },
      { visible: false, focused: false },
    ]);
  });

  it("drops answers and events after it stopped", async () => {
    const { win, answers, reports, stop } = page();
    stop();
    answers[0]!(true);
    win.dispatchEvent(new Event("focus"));
    win.dispatchEvent(new Event("pointerdown"));
    await settle();
    expect(reports).toEqual([]);
    expect(answers).toHaveLength(1);
  });
});

describe("hover on Windows", () => {
  it("follows the pointer over the page's root, hears only changes and takes only a native false", async () => {
    const shell = new FakeShell();
    const root = new EventTarget() as unknown as HTMLElement;
    const host = { document: {} } as unknown as Window;
    const platform = buildPlatform({ ipc: shell.ipc("mascot"), userAgent: "Mozilla/5.0 (Windows NT 10.0)", host, rootElement: () => root });
    const hovers: boolean[] = [];
    platform.mascot.onHover((hovered) => hovers.push(hovered));
    await settle();
    for (const name of ["mouseenter", "mousemove", "mouseleave"]) root.dispatchEvent(new Event(name));
    shell.fire("mascot://hover", true);
    root.dispatchEvent(new Event("mousemove"));
    shell.fire("mascot://hover", false);
    shell.fire("mascot://hover", false);
    expect(hovers).toEqual([true, false, true, false]);
    expect(platform.capture.assistShortcut).toBe("Ctrl+Alt+Space");
  });
});
