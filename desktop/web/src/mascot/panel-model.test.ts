import { beforeEach, describe, expect, it } from "vitest";
import { fakeCapture } from "../lecture/fake-capture";
import { LectureModel } from "../lecture/lecture-model";
import { ManualClock } from "../shared/logic/manual-clock";
import type { Platform } from "../platform/bridge";
import { FreezeTrigger } from "./freeze-trigger";
import { moodOf, type MoodInputs } from "../shared/ui/mascot/mood";
import { PanelModel } from "./panel-model";

// The bridge's mascot member: events the test fires, calls it logs, answers it holds until released.
function fakeMascot() {
  const listeners = new Map<string, Set<(payload?: unknown) => void>>();
  const calls: unknown[][] = [];
  const held: (() => void)[] = [];
  let holding = false;
  const on = (event: string) => (callback: (payload?: unknown) => void) => {
    if (!listeners.has(event)) listeners.set(event, new Set());
    listeners.get(event)!.add(callback);
    return () => void listeners.get(event)!.delete(callback);
  };
  const call = (name: string) => (...args: unknown[]) => {
    calls.push([name, ...args]);
    if (!holding) return Promise.resolve(null);
    return new Promise((resolve) => held.push(() => resolve(null)));
  };
  const mascot = {
    onPlacement: on("placement"),
    onLeave: on("leave"),
    onHover: on("hover"),
    onTuck: on("tuck"),
    onOutside: on("outside"),
    placed: () => Promise.resolve(null),
    openPanel: call("open"),
    closePanel: call("close"),
    fitPanel: call("fit"),
  } as unknown as Platform["mascot"];
  return {
    mascot,
    calls,
    fire: (event: string, payload?: unknown) => listeners.get(event)?.forEach((callback) => callback(payload)),
    hold: () => (holding = true),
    releaseAll: async () => {
      holding = false;
      while (held.length > 0) {
        held.shift()!();
        await flushPromises();
      }
    },
  };
}

const flushPromises = async () => {
  for (let i = 0; i < 5; i++) await Promise.resolve();
};
const placement = { anchor: "top", look: "pill", notch: { width: 0, height: 30 }, pill: null };
const card = (at_ms: number, extra: Record<string, unknown> = {}) => ({
  type: "card",
  trigger: "question",
  at_ms,
  concept: "bases",
  context: "What is a basis?",
  fragments: [],
  answer: "An independent spanning set",
  ...extra,
});

let clock: ManualClock;
let feed: ReturnType<typeof fakeCapture>;
let lecture: LectureModel;
let native: ReturnType<typeof fakeMascot>;
let panel: PanelModel;
const opened = () => panel.state.open;

async function setUp(greet = false) {
  clock = new ManualClock(1_000_000);
  feed = fakeCapture();
  lecture = new LectureModel(feed.capture, clock);
  native = fakeMascot();
  panel = new PanelModel(native.mascot, clock, lecture.store, {
    greet,
    away: lecture,
    pointer: (on) => lecture.pointerOnCard(on),
  });
  feed.state({ status: "starting" });
  feed.state({ status: "recording" });
  native.fire("placement", placement);
  await flushPromises();
}

describe("hover intent", () => {
  beforeEach(() => setUp());

  it("opens after 140 ms of hover and closes 260 ms after the pointer leaves a panel the student opened", async () => {
    native.fire("hover", true);
    clock.advance(100);
    native.fire("hover", false);
    clock.advance(1000);
    expect(opened()).toBe(false);

    native.fire("hover", true);
    clock.advance(140);
    expect(panel.state).toMatchObject({ open: true, byCard: false });
    await flushPromises();
    expect(panel.state.shown).toBe(true);
    native.fire("hover", false);
    clock.advance(259);
    expect(opened()).toBe(true);
    clock.advance(1);
    expect(panel.state).toMatchObject({ open: false, leaving: true });
    clock.advance(180);
    await flushPromises();
    expect(panel.state).toMatchObject({ leaving: false, shown: false });
    expect(native.calls.map((c) => c[0])).toEqual(["open", "close"]);
  });

  it("keeps a panel the lecture opened when the pointer leaves", () => {
    feed.message(card(1000));
    expect(panel.state).toMatchObject({ open: true, byCard: true });
    native.fire("hover", true);
    native.fire("hover", false);
    clock.advance(1000);
    expect(opened()).toBe(true);
  });

  it("does not open under a pointer that just dragged the pill until it has left once", () => {
    native.fire("hover", true);
    panel.pressed();
    panel.letGo(true);
    native.fire("hover", true);
    clock.advance(1000);
    expect(opened()).toBe(false);
    native.fire("hover", false);
    native.fire("hover", true);
    clock.advance(140);
    expect(opened()).toBe(true);
  });
});

describe("the lecture opens and folds the panel", () => {
  beforeEach(() => setUp());

  it("folds when the student dismisses the card", () => {
    feed.message(card(1000));
    lecture.dismissCard();
    expect(panel.state).toMatchObject({ open: false, leaving: true });
  });

  it("stays open with byCard false when the card goes while the pointer is over the panel", () => {
    feed.message(card(1000, { trigger: "name", name: "Ada", lookup: "thinking", answer: undefined }));
    expect(panel.state).toMatchObject({ open: true, byCard: true });
    native.fire("hover", true);
    clock.advance(30_000);
    expect(lecture.store.getState().card).toBeNull();
    expect(panel.state).toMatchObject({ open: true, byCard: false });
  });

  it("keeps the card when a tuck comes while the stop question shows, and dismisses it otherwise", () => {
    feed.message(card(1000));
    panel.askStop();
    expect(panel.state.stopAsked).toBe(true);
    native.fire("tuck");
    expect(panel.state.open).toBe(false);
    expect(lecture.store.getState().card?.at_ms).toBe(1000);
    feed.message(card(2000));
    native.fire("tuck");
    expect(lecture.store.getState().card).toBeNull();
    expect(feed.sent).toContainEqual(["cardDismissed", 2000, "question"]);
  });

  it("drops the panel's content at once when the lecture ends, without a close call", async () => {
    feed.message(card(1000));
    await flushPromises();
    expect(panel.state.shown).toBe(true);
    feed.message({ type: "ended", reason: "stopped" });
    expect(panel.state).toMatchObject({ open: false, leaving: false, shown: false, present: true });
    await flushPromises();
    expect(native.calls.filter((c) => c[0] === "close")).toEqual([]);
  });
});

describe("settle", () => {
  beforeEach(() => setUp());

  it("makes one native call at a time and ends on the latest wanted size", async () => {
    native.hold();
    panel.toggle();
    panel.resize();
    expect(native.calls).toEqual([["open", false]]);
    panel.fit(120);
    await native.releaseAll();
    expect(native.calls).toEqual([
      ["open", false],
      ["fit", 120, false],
      ["open", true],
      ["fit", 120, true],
    ]);
    expect(panel.state).toMatchObject({ shown: true, big: true });
  });

  it("counts a call's outcome for nothing after a reset", async () => {
    native.hold();
    panel.toggle();
    native.fire("leave");
    await native.releaseAll();
    expect(panel.state).toMatchObject({ present: false, open: false, shown: false });
  });
});

describe("greeting", () => {
  it("opens the panel when the island shows during a lecture and lets it go after 2.8 s with nothing to show", async () => {
    await setUp(true);
    expect(panel.state).toMatchObject({ open: true, byCard: true });
    clock.advance(2799);
    expect(opened()).toBe(true);
    clock.advance(1);
    expect(opened()).toBe(false);
    // Only once per lecture.
    native.fire("placement", placement);
    expect(opened()).toBe(false);
  });
});

describe("freeze trigger", () => {
  it("shows a name card in the overlay, not the panel; a put-away card stays away, the next one shows", async () => {
    await setUp();
    const freezeCalls: [string, unknown][] = [];
    let putAway = () => undefined as void;
    const platform = {
      settings: { read: async () => ({ onName: "freeze" }), onChanged: () => () => undefined },
      freeze: {
        show: async (view: unknown) => void freezeCalls.push(["show", view]),
        update: async (view: unknown) => void freezeCalls.push(["update", view]),
        hide: async () => void freezeCalls.push(["hide", null]),
        onAsked: () => () => undefined,
        onPutAway: (callback: () => void) => ((putAway = callback), () => undefined),
      },
    } as unknown as Pick<Platform, "freeze" | "settings">;
    const trigger = new FreezeTrigger(platform, lecture.store);
    await flushPromises();
    panel.dispose();
    panel = new PanelModel(native.mascot, clock, lecture.store, { elsewhere: trigger.takes });

    feed.message(card(1000, { trigger: "name", name: " Ada ", context: "Ada, what is a basis?" }));
    expect(freezeCalls).toEqual([["show", expect.objectContaining({ name: "Ada", asked: "Ada, what is a basis?", stamp: "00:01" })]]);
    expect(opened()).toBe(false);

    putAway();
    feed.message(card(1000, { trigger: "name", name: "Ada", answer: "Revised" }));
    expect(freezeCalls).toHaveLength(1);
    feed.message(card(5000, { trigger: "name", name: "Ada" }));
    expect(freezeCalls.at(-1)?.[0]).toBe("show");
  });

  it("sends a name card back to the panel when the overlay cannot show", async () => {
    await setUp();
    const platform = {
      settings: { read: async () => ({ onName: "freeze" }), onChanged: () => () => undefined },
      freeze: { show: () => Promise.reject(new Error("no overlay")), update: async () => undefined, hide: async () => undefined, onAsked: () => () => undefined, onPutAway: () => () => undefined },
    } as unknown as Pick<Platform, "freeze" | "settings">;
    const trigger = new FreezeTrigger(platform, lecture.store);
    await flushPromises();
    panel.dispose();
    panel = new PanelModel(native.mascot, clock, lecture.store, { elsewhere: trigger.takes });
    trigger.onRefused(() => panel.reveal());
    feed.message(card(1000, { trigger: "name", name: "Ada" }));
    expect(opened()).toBe(false);
    await flushPromises();
    expect(panel.state).toMatchObject({ open: true, byCard: true });
    expect(trigger.takes(lecture.store.getState().card!)).toBe(false);
  });
});

describe("mood", () => {
  const base: MoodInputs = { status: "recording", degraded: false, busy: false, alertAt: null, markedAt: null, lastActivity: 0, now: 10_000 };
  it.each([
    ["recording", {}, "listening"],
    ["degraded with a fresh card", { degraded: true, alertAt: 9000 }, "offline"],
    ["a mark within 900 ms beats both", { degraded: true, alertAt: 9000, markedAt: 9200 }, "marked"],
    ["a mark 900 ms old", { markedAt: 9100 }, "listening"],
    ["a card alert 2.5 s old", { alertAt: 7500 }, "alert"],
    ["busy", { busy: true }, "thinking"],
    ["stopping", { status: "stopping" }, "thinking"],
    ["idle and recently active", { status: "idle", lastActivity: 0, now: 45_000 }, "awake"],
    ["idle for more than 45 s", { status: "idle", lastActivity: 0, now: 45_001 }, "asleep"],
  ] as const)("%s: %s", (_, inputs, mood) => {
    expect(moodOf({ ...base, ...inputs })).toBe(mood);
  });
});
