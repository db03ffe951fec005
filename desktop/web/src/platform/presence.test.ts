import { describe, expect, it } from "vitest";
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
