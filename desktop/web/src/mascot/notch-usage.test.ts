import { expect, it } from "vitest";
import { createStore } from "zustand/vanilla";
import { initialLectureState, type LectureState } from "../lecture/lecture-model";
import type { CardMessage } from "../lecture/messages";
import type { PanelState } from "./panel-model";
import type { UsageEvent } from "../platform/bridge";
import type { DeviceSettings } from "../platform/settings";
import { notchView, NotchUsageReporter } from "./notch-usage";

const closedPanel = { present: true, hovered: false, open: false, leaving: false, shown: false, byCard: false, big: false, wide: false, stopAsked: false, placement: null } satisfies PanelState;

function setup(usageStats: boolean) {
  let now = 1_700_000_000_000;
  const relayed: UsageEvent[] = [];
  const settings = { usageStats };
  const panel = createStore<PanelState>(() => closedPanel);
  const lecture = createStore<LectureState>(initialLectureState);
  const reporter = new NotchUsageReporter({
    usage: { relay: async (event) => void relayed.push(event), onRelayed: () => () => undefined },
    settings: { read: async () => settings as DeviceSettings },
    panel,
    lecture,
    clock: { now: () => now, schedule: () => () => undefined },
    onTuck: () => () => undefined,
    onOutside: () => () => undefined,
  });
  return { reporter, relayed, panel, settings, advance: (ms: number) => (now += ms) };
}
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

it("a panel open for 40 minutes reports one span of 30 minutes, by the app when a card opened it", async () => {
  const { relayed, panel, advance } = setup(true);
  await settle();
  panel.setState({ open: true, byCard: true });
  advance(40 * 60_000);
  panel.setState({ open: false });
  expect(relayed).toEqual([{ event: "notch_open", view: "buttons", by: "app", ms: 1_800_000, at: expect.any(String) }]);
});

it("without consent nothing is relayed, and consent given later does not count the minute before", async () => {
  const { reporter, relayed, panel, settings, advance } = setup(false);
  await settle();
  panel.setState({ open: true });
  reporter.tap("card_bigger");
  advance(60_000);
  settings.usageStats = true;
  panel.setState({ placement: { anchor: "top" } as unknown as PanelState["placement"] });
  await settle();
  expect(relayed).toEqual([]);
  advance(2000);
  panel.setState({ open: false });
  expect(relayed).toMatchObject([{ event: "notch_open", ms: 2000, by: "student" }]);
});

it.each([
  ["a card by its trigger", { card: { trigger: "question" } as CardMessage }, "question_card"],
  ["an assist waiting", { assist: "asking" }, "buttons"],
  ["an assist outcome", { assist: "nothing_heard" }, "note"],
  ["a catch-up ready", { tool: { tool: "catch_up", minutes: 5, status: "ready", markedAtMs: 0, now: null, lines: [] } }, "catch_up"],
  ["a suggestion with nothing heard", { tool: { tool: "suggest", status: "nothing_heard" } }, "note"],
  ["a class-over notice", { classOver: { stopsAt: 0 } }, "class_over"],
  ["nothing else", {}, "buttons"],
] as const)("the panel showing %s reads as %s", (_name, lecture, view) => {
  expect(notchView({ open: true, byCard: false, wide: false }, { ...initialLectureState(), ...(lecture as Partial<LectureState>) })).toBe(view);
});
