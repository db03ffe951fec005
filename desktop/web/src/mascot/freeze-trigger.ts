import type { StoreApi } from "zustand/vanilla";
import { cardView, stamp } from "../lecture/card-view";
import { isThinking, keyOf, sameKey, type CardKey } from "../lecture/cards";
import type { LectureState } from "../lecture/lecture-model";
import type { CardMessage } from "../lecture/messages";
import type { FreezeView, Platform } from "../platform/bridge";
import type { Unsubscribe } from "../platform/events";
import type { DeviceSettings } from "../platform/settings";
import { logFailure } from "../platform/page-log";

// What the freeze overlay shows of a name card.
export function freezeView(card: CardMessage, lecture: Pick<LectureState, "transcript" | "cardAnswer">): FreezeView {
  const view = cardView(card, lecture);
  const thinking = isThinking(card);
  return {
    name: card.name?.trim() || "You",
    asked: card.context.trim(),
    stamp: stamp(card.at_ms),
    answer: view.line,
    key: view.lit,
    label: view.box,
    steps: view.steps,
    points: view.points.map((point) => ({ text: point.text, key: point.key })),
    preview: false,
    ...(thinking ? { thinking: true, ...(view.heard ? { heard: view.heard } : {}) } : {}),
  };
}

// Hands name cards to the full-screen freeze overlay when the student chose it for their name.
export class FreezeTrigger {
  private onName: DeviceSettings["onName"] = "notch";
  private overlay: CardMessage | null = null;
  private putAway: CardKey | null = null;
  // Cards the overlay could not show go back to the panel.
  private refusedKey: CardKey | null = null;
  private readonly refusedListeners = new Set<() => void>();
  private readonly stops: Unsubscribe[] = [];

  constructor(
    private readonly platform: Pick<Platform, "freeze" | "settings">,
    private readonly lecture: StoreApi<LectureState>,
  ) {
    this.readSettings();
    this.stops.push(
      platform.settings.onChanged((settings) => (this.onName = settings.onName)),
      platform.freeze.onAsked(() => this.overlay && this.send("update")),
      platform.freeze.onPutAway(() => {
        this.putAway = this.overlay ? keyOf(this.overlay) : this.putAway;
        this.overlay = null;
      }),
      lecture.subscribe((state, previous) => this.changed(state, previous)),
    );
  }

  readSettings() {
    this.platform.settings.read().then(
      (settings) => (this.onName = settings.onName),
      () => undefined,
    );
  }

  takes = (card: CardMessage) =>
    card.trigger === "name" && this.onName === "freeze" && !sameKey(card, this.putAway) && !sameKey(card, this.refusedKey);

  onRefused(callback: () => void): Unsubscribe {
    this.refusedListeners.add(callback);
    return () => void this.refusedListeners.delete(callback);
  }

  dispose() {
    for (const stop of this.stops.splice(0)) stop();
  }

  private changed(state: LectureState, previous: LectureState) {
    if (state.status === "ended") this.putAway = null;
    const card = state.card;
    if (card !== previous.card && card && this.takes(card)) {
      const same = sameKey(this.overlay, card);
      this.overlay = card;
      this.send(same ? "update" : "show");
    } else if (this.overlay && (!sameKey(card, this.overlay) || state.status === "ended")) {
      this.overlay = null;
      this.platform.freeze.hide().catch(logFailure("hide the freeze overlay"));
    } else if (this.overlay && state.transcript !== previous.transcript) {
      const before = freezeView(this.overlay, previous).heard;
      if (freezeView(this.overlay, state).heard !== before) this.send("update");
    }
  }

  private send(how: "show" | "update") {
    const card = this.overlay;
    if (!card) return;
    const view = freezeView(card, this.lecture.getState());
    if (how === "update") {
      void this.platform.freeze.update(view);
      return;
    }
    this.platform.freeze.show(view).catch(() => {
      if (this.overlay !== card) return;
      this.overlay = null;
      this.refusedKey = keyOf(card);
      for (const listener of [...this.refusedListeners]) listener();
    });
  }
}
