import { createStore, type StoreApi } from "zustand/vanilla";
import type { Clock } from "../shared/logic/clock";
import type { FreezeView as FreezePayload, Platform } from "../platform/bridge";
import type { Unsubscribe } from "../platform/events";
import { logFailure } from "../platform/page-log";

export interface FreezePoint {
  text: string;
  lit: string | null;
}

export interface FreezeView {
  name: string;
  asked: string;
  stamp: string;
  answer: string;
  lit: string | null;
  label: "Know this" | "Steps" | "Why";
  steps: boolean;
  points: FreezePoint[];
  preview: boolean;
  thinking: boolean;
  heard: string | null;
}

export interface FreezeState {
  view: FreezeView | null;
  phase: "in" | "out";
}

// The out animation lasts 0.36 s; if its end is never reported (a hidden window, a dropped event), the overlay
// is put away this long after the melt began all the same.
export const MELT_FALLBACK_MS = 800;

const text = (value: unknown) => (typeof value === "string" ? value : "");
const textOrNull = (value: unknown) => (typeof value === "string" && value !== "" ? value : null);

// The page copies exactly these fields of a view; the sender's `key` becomes `lit`.
export function readFreezeView(payload: FreezePayload): FreezeView {
  const label = payload.label === "Steps" || payload.label === "Why" ? payload.label : "Know this";
  const points = Array.isArray(payload.points) ? payload.points : [];
  const thinking = payload.thinking === true;
  return {
    name: text(payload.name) || "You",
    asked: text(payload.asked),
    stamp: text(payload.stamp),
    answer: text(payload.answer),
    lit: textOrNull(payload.key),
    label,
    steps: payload.steps === true,
    points: points
      .filter((point): point is Record<string, unknown> => typeof point === "object" && point !== null)
      .map((point) => ({ text: text(point.text), lit: textOrNull(point.key) })),
    preview: payload.preview === true,
    thinking,
    heard: thinking ? textOrNull(payload.heard) : null,
  };
}

// The freeze overlay's view and phase: in while it shows, out while it melts, then put away exactly once.
export class FreezeModel {
  readonly store: StoreApi<FreezeState> = createStore<FreezeState>()(() => ({ view: null, phase: "in" }));
  // Each melt may be put away once; a new view starts a new one.
  private melting: { putAway: boolean; fallback: () => void } | null = null;

  constructor(
    private readonly platform: Pick<Platform, "freeze" | "mainWindow">,
    private readonly clock: Clock,
  ) {}

  listen(): Unsubscribe {
    const stopView = this.platform.freeze.onView((payload) => {
      this.endMelt();
      this.store.setState({ view: readFreezeView(payload), phase: "in" });
    });
    const stopUpdate = this.platform.freeze.onUpdate((payload) => {
      if (this.store.getState().phase !== "out") this.store.setState({ view: readFreezeView(payload) });
    });
    return () => {
      stopView();
      stopUpdate();
      this.endMelt();
    };
  }

  melt() {
    if (this.store.getState().phase === "out") return;
    this.store.setState({ phase: "out" });
    this.melting = { putAway: false, fallback: this.clock.schedule(MELT_FALLBACK_MS, () => this.melted()) };
  }

  openApp() {
    this.platform.mainWindow.show().catch(logFailure("show the main window"));
    this.melt();
  }

  // The end of the out animation.
  melted() {
    const melting = this.melting;
    if (this.store.getState().phase !== "out" || !melting || melting.putAway) return;
    melting.putAway = true;
    melting.fallback();
    this.platform.freeze.putAway().catch(logFailure("put the freeze overlay away"));
  }

  private endMelt() {
    this.melting?.fallback();
    this.melting = null;
  }
}
