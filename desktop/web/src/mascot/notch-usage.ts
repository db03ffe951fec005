import type { StoreApi } from "zustand/vanilla";
import type { Clock } from "../shared/logic/clock";
import { hudLive, type LectureState } from "../lecture/lecture-model";
import type { PanelState } from "./panel-model";
import type { Platform, UsageEvent } from "../platform/bridge";
import type { Unsubscribe } from "../platform/events";
import { Meter } from "../usage/meter";
import { logFailure } from "../platform/page-log";

// The mascot window's usage: how long the notch panel stays open and what it shows, and the notch's taps, relayed
// to the main window's usage log (this window has no REST client).

export interface NotchPlace {
  view: string;
  by: "app" | "student";
}

const NOTCH_LIMITS = { minMs: 1000, idleMs: null, maxMs: 1_800_000 };
const CARD_VIEWS = { name: "name_card", question: "question_card", assist: "assist_card" } as const;

type PanelView = Pick<PanelState, "open" | "byCard" | "wide">;
type LectureView = Pick<LectureState, "status" | "mode" | "card" | "assist" | "tool" | "classOver">;

export function notchView(panel: PanelView, lecture: LectureView): string {
  if (panel.wide && hudLive(lecture as LectureState)) return "discussion";
  if (lecture.card) return CARD_VIEWS[lecture.card.trigger];
  if (lecture.assist === "asking") return "buttons";
  if (lecture.assist !== "idle") return "note";
  const tool = lecture.tool;
  if (tool) {
    if (tool.status === "asking") return "buttons";
    if (tool.status === "ready") return tool.tool === "catch_up" ? "catch_up" : "ask";
    return "note";
  }
  return lecture.classOver ? "class_over" : "buttons";
}

export interface NotchUsageInputs {
  usage: Platform["usage"];
  settings: Pick<Platform["settings"], "read">;
  panel: StoreApi<PanelState>;
  lecture: StoreApi<LectureState>;
  clock: Clock;
  onTuck(callback: () => void): Unsubscribe;
  onOutside(callback: () => void): Unsubscribe;
}

export class NotchUsageReporter {
  private consent = false;
  private readonly meter = new Meter<NotchPlace>(() => NOTCH_LIMITS);
  private readonly stops: Unsubscribe[];

  constructor(private readonly inputs: NotchUsageInputs) {
    this.readConsent();
    this.stops = [
      inputs.panel.subscribe((state, before) => {
        if (state.placement !== before.placement) this.readConsent();
        this.step();
      }),
      inputs.lecture.subscribe(() => this.step()),
      inputs.onTuck(() => this.tap("island_tuck")),
      inputs.onOutside(() => this.tap("island_outside")),
    ];
  }

  tap(action: string) {
    if (this.consent) this.relay({ event: "ui_action", action, from: "notch", at: this.isoAt(this.inputs.clock.now()) });
  }

  dispose() {
    for (const stop of this.stops.splice(0)) stop();
  }

  private readConsent() {
    void this.inputs.settings.read().then(
      (settings) => {
        this.consent = settings.usageStats;
        if (!this.consent) this.meter.reset();
        this.step();
      },
      () => undefined,
    );
  }

  private step() {
    const panel = this.inputs.panel.getState();
    const place = this.consent && panel.open ? { view: notchView(panel, this.inputs.lecture.getState()), by: panel.byCard ? ("app" as const) : ("student" as const) } : null;
    const span = this.meter.step(place, this.inputs.clock.now());
    if (span?.worth) this.relay({ event: "notch_open", ...span.place, ms: span.ms, at: this.isoAt(span.since) });
  }

  private relay(event: UsageEvent) {
    this.inputs.usage.relay(event).catch(logFailure("relay a usage event"));
  }

  private isoAt(ms: number) {
    return new Date(ms).toISOString();
  }
}
