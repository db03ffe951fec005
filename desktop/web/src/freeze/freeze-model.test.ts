import { describe, expect, it } from "vitest";
import { ManualClock } from "../shared/logic/manual-clock";
import type { FreezeView, Platform } from "../platform/bridge";
import { growFerns, mulberry32, nameSize } from "./ferns";
import { FreezeModel, MELT_FALLBACK_MS } from "./freeze-model";

function freezeBridge() {
  let view: ((view: FreezeView) => void) | null = null;
  let update: ((view: FreezeView) => void) | null = null;
  const calls: string[] = [];
  const platform = {
    freeze: {
      onView: (callback: (view: FreezeView) => void) => ((view = callback), () => (view = null)),
      onUpdate: (callback: (view: FreezeView) => void) => ((update = callback), () => (update = null)),
      putAway: async () => void calls.push("putAway"),
    },
    mainWindow: { show: async () => void calls.push("show") },
  } as unknown as Pick<Platform, "freeze" | "mainWindow">;
  return { platform, calls, view: (v: FreezeView) => view?.(v), update: (v: FreezeView) => update?.(v) };
}

describe("freeze model", () => {
  it("melts once however often it is asked, and puts away once at the end of the melt", () => {
    const clock = new ManualClock();
    const bridge = freezeBridge();
    const model = new FreezeModel(bridge.platform, clock);
    model.listen();
    bridge.view({ name: "Ada", key: "basis", points: [{ text: "p", key: "k" }], extra: 1 });
    expect(model.store.getState().view).toMatchObject({ name: "Ada", lit: "basis", points: [{ text: "p", lit: "k" }] });
    model.melt();
    model.melt();
    bridge.update({ name: "Someone else" });
    expect(model.store.getState()).toMatchObject({ phase: "out", view: { name: "Ada" } });
    model.melted();
    model.melted();
    clock.advance(MELT_FALLBACK_MS);
    expect(bridge.calls).toEqual(["putAway"]);
  });

  it("puts the overlay away even when the end of the melt is never reported", () => {
    const clock = new ManualClock();
    const bridge = freezeBridge();
    const model = new FreezeModel(bridge.platform, clock);
    model.listen();
    bridge.view({ name: "Ada" });
    model.openApp();
    expect(bridge.calls).toEqual(["show"]);
    clock.advance(MELT_FALLBACK_MS - 1);
    expect(bridge.calls).toEqual(["show"]);
    clock.advance(1);
    expect(bridge.calls).toEqual(["show", "putAway"]);
  });

  it("comes back in for a new view while melting, and melts again for it", () => {
    const clock = new ManualClock();
    const bridge = freezeBridge();
    const model = new FreezeModel(bridge.platform, clock);
    model.listen();
    bridge.view({ name: "Ada" });
    model.melt();
    bridge.view({ name: "Grace" });
    expect(model.store.getState()).toMatchObject({ phase: "in", view: { name: "Grace" } });
    clock.advance(MELT_FALLBACK_MS);
    expect(bridge.calls).toEqual([]);
    model.melt();
    model.melted();
    expect(bridge.calls).toEqual(["putAway"]);
  });
});

describe("freeze drawing", () => {
  it("sizes a 20-character name at about 7 % of the width and caps a short one at 150 px", () => {
    expect(nameSize("Maximiliana Ottoline", 1000)).toBeCloseTo(72.5);
    expect(nameSize("Ada", 1000)).toBe(150);
  });

  it("grows the same ferns for the same size, and ferns on every edge", () => {
    expect(growFerns(800, 600)).toEqual(growFerns(800, 600));
    expect(growFerns(800, 600)).not.toEqual(growFerns(801, 600));
    const { trunks } = growFerns(320, 160);
    // 20 + 1 trunks on the long edges, 10 + 1 on the short ones.
    expect(trunks.match(/M/g)).toHaveLength(2 * 21 + 2 * 11);
    const random = mulberry32(11);
    const first = [random(), random()];
    expect(first.every((value) => value >= 0 && value < 1)).toBe(true);
    expect(mulberry32(11)()).toBe(first[0]);
  });
});
