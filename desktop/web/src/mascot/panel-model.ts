import { createStore, type StoreApi } from "zustand/vanilla";
import type { Clock } from "../shared/logic/clock";
import { isPending, sameKey } from "../lecture/cards";
import { hudLive, type LectureState } from "../lecture/lecture-model";
import type { CardMessage } from "../lecture/messages";
import type { Platform } from "../platform/bridge";
import type { Unsubscribe } from "../platform/events";
import { logFailure } from "../platform/page-log";
import { readPlacement } from "./island-records";

export interface Placement {
  anchor: "notch" | "top";
  look: "notch" | "pill";
  notch: { width: number; height: number };
  pill?: { x: number; y: number } | null;
}

export interface PanelState {
  present: boolean;
  hovered: boolean;
  open: boolean;
  leaving: boolean;
  shown: boolean;
  byCard: boolean;
  big: boolean;
  wide: boolean;
  stopAsked: boolean;
  placement: Placement | null;
}

export type PanelSize = "closed" | "small" | "big" | "wide";

export const PANEL_TIMING = {
  close_ms: 180,
  hoverOpen_ms: 140,
  hoverClose_ms: 260,
  greeting_ms: 2800,
} as const;

const initialPanel = (): PanelState => ({
  present: false,
  hovered: false,
  open: false,
  leaving: false,
  shown: false,
  byCard: false,
  big: false,
  wide: false,
  stopAsked: false,
  placement: null,
});

// Linux has no notch: until the native side says otherwise the island is a pill hanging from the top.
export const DEFAULT_PLACEMENT: Placement = { anchor: "top", look: "pill", notch: { width: 0, height: 30 } };

const sizeArgument = (size: PanelSize) => (size === "wide" ? "wide" : size === "big");

// Whether the lecture gives the panel something to show.
const hasContent = (state: LectureState, elsewhere: (card: CardMessage) => boolean) =>
  (state.card !== null && !elsewhere(state.card)) || state.assist !== "idle" || state.tool !== null || state.classOver !== null;

export type ArrivalKind = "new" | "came" | "again";
export function arrivalKind(card: CardMessage, previous: CardMessage | null): ArrivalKind {
  if (!previous || !sameKey(previous, card)) return "new";
  return isPending(previous) && !isPending(card) ? "came" : "again";
}

export interface PanelOptions {
  elsewhere?: (card: CardMessage) => boolean;
  greet?: boolean;
  away?: { dismissCard(): void; dismissTool(): void };
  pointer?: (on: boolean) => void;
}

type Mascot = Platform["mascot"];
type PressState = "no" | "pressed" | "until-left";

// When the mascot's panel opens, how big it is and when it closes. One native open or close call at a time; a
// reset while a call runs makes its outcome count for nothing.
export class PanelModel {
  readonly store: StoreApi<PanelState> = createStore<PanelState>()(initialPanel);
  private applied: PanelSize = "closed";
  private wantBig = false;
  private body: number | null = null;
  private inFlight = false;
  private epoch = 0;
  private closeTimer: (() => void) | null = null;
  private hoverTimer: (() => void) | null = null;
  private press: PressState = "no";
  private greetTimer: (() => void) | null = null;
  private greeted = false;
  private readonly tucked = new Set<() => void>();
  private readonly foldedOutside = new Set<() => void>();
  private readonly stops: Unsubscribe[] = [];
  private readonly elsewhere: (card: CardMessage) => boolean;

  constructor(
    private readonly mascot: Mascot,
    private readonly clock: Clock,
    private readonly lecture: StoreApi<LectureState>,
    private readonly options: PanelOptions = {},
  ) {
    this.elsewhere = options.elsewhere ?? (() => false);
    this.stops.push(
      mascot.onPlacement((payload) => this.placed(payload)),
      mascot.onLeave(() => this.left()),
      mascot.onHover((flag) => this.hover(flag)),
      mascot.onTuck(() => void this.tuck()),
      mascot.onOutside(() => this.outside()),
      lecture.subscribe((state, previous) => this.lectureChanged(state, previous)),
    );
    mascot.placed().then(
      (payload) => {
        const placement = readPlacement(payload);
        if (placement && !this.state.placement) this.set({ placement, present: true });
      },
      () => undefined,
    );
  }

  get state() {
    return this.store.getState();
  }
  private set(patch: Partial<PanelState>) {
    this.store.setState(patch);
  }

  wantedSize(): PanelSize {
    const { open, leaving } = this.state;
    if (!open && !leaving) return "closed";
    const lecture = this.lecture.getState();
    if (lecture.hudExpanded && hudLive(lecture)) return "wide";
    return this.wantBig ? "big" : "small";
  }

  dispose() {
    for (const stop of this.stops.splice(0)) stop();
    this.closeTimer?.();
    this.hoverTimer?.();
    this.greetTimer?.();
  }

  // ---- native events

  private placed(payload: unknown) {
    const placement = readPlacement(payload);
    if (!placement) return;
    this.set({ placement, present: true });
    if (this.options.greet) this.greetingCheck();
  }

  private left() {
    this.hoverTimer?.();
    this.endGreeting();
    this.reset();
    this.options.pointer?.(false);
    this.set({ present: false, hovered: false });
  }

  private hover(flag: boolean) {
    this.set({ hovered: flag });
    this.hoverIntent(flag);
    this.options.pointer?.(flag);
  }

  private outside() {
    if (!this.state.open) return;
    this.fold();
    for (const listener of [...this.foldedOutside]) listener();
  }

  // ---- hover intent

  private hoverIntent(hovered: boolean) {
    this.hoverTimer?.();
    this.hoverTimer = null;
    if (this.press === "pressed" || (this.press === "until-left" && hovered)) return;
    this.press = "no";
    const { open, byCard } = this.state;
    if (hovered && !open) this.hoverTimer = this.clock.schedule(PANEL_TIMING.hoverOpen_ms, () => this.open(false));
    else if (!hovered && open && !byCard)
      this.hoverTimer = this.clock.schedule(PANEL_TIMING.hoverClose_ms, () => !this.state.byCard && this.close());
  }

  pressed() {
    this.hoverTimer?.();
    this.hoverTimer = null;
    this.press = "pressed";
  }

  letGo(moved: boolean) {
    this.press = moved && this.state.hovered ? "until-left" : "no";
  }

  // ---- open and close

  private open(byCard: boolean) {
    this.closeTimer?.();
    this.closeTimer = null;
    const { open, byCard: wasByCard } = this.state;
    this.set({ open: true, leaving: false, byCard: byCard || (open && wasByCard) });
    this.settle();
  }

  private close() {
    if (!this.state.open) return;
    this.wantBig = false;
    this.set({ open: false, leaving: true, byCard: false, stopAsked: false });
    this.closeTimer = this.clock.schedule(PANEL_TIMING.close_ms, () => {
      this.closeTimer = null;
      this.set({ leaving: false });
      this.settle();
    });
  }

  private cardGone() {
    if (this.state.hovered) this.set({ byCard: false });
    else this.close();
  }

  private fold() {
    this.hoverTimer?.();
    this.hoverTimer = null;
    this.stopGreeting();
    this.close();
  }

  private reset() {
    this.epoch++;
    this.applied = "closed";
    this.body = null;
    this.wantBig = false;
    this.closeTimer?.();
    this.closeTimer = null;
    const { placement, present, hovered } = this.state;
    this.store.setState({ ...initialPanel(), placement, present, hovered }, true);
  }

  // Opens the panel for a card that the lecture wants seen (also one that another surface could not show).
  reveal() {
    this.stopGreeting();
    this.open(true);
  }

  // ---- settle: the native panel follows the wanted size

  private settle() {
    if (this.inFlight) return;
    const wanted = this.wantedSize();
    if (wanted === this.applied) {
      this.set({ shown: wanted !== "closed", big: wanted === "big", wide: wanted === "wide" });
      return;
    }
    const { big, wide } = this.state;
    if ((big && wanted !== "big") || (wide && wanted !== "wide")) this.set({ big: big && wanted === "big", wide: wide && wanted === "wide" });
    this.inFlight = true;
    const epoch = this.epoch;
    const call = wanted === "closed" ? this.mascot.closePanel() : this.mascot.openPanel(sizeArgument(wanted));
    call.then(
      () => {
        this.inFlight = false;
        if (epoch === this.epoch) {
          this.applied = wanted;
          if (wanted === "closed") this.body = null;
          else if (this.body !== null) this.mascot.fitPanel(this.body, sizeArgument(wanted)).catch(logFailure("fit the mascot's panel"));
        }
        this.settle();
      },
      () => {
        this.inFlight = false;
        if (epoch === this.epoch) this.reset();
        else this.settle();
      },
    );
  }

  fit(body: number) {
    if (body === this.body) return;
    this.body = body;
    if (this.applied === "closed" || this.inFlight) return;
    this.mascot.fitPanel(body, sizeArgument(this.applied)).catch(logFailure("fit the mascot's panel"));
  }

  // ---- the student's actions

  toggle() {
    this.stopGreeting();
    if (this.state.open) this.close();
    else this.open(false);
  }

  resize() {
    this.wantBig = !this.wantBig;
    this.settle();
  }

  askStop() {
    if (!this.state.open || this.lecture.getState().status !== "recording") return;
    this.stopGreeting();
    this.set({ stopAsked: true });
  }

  keepRecording() {
    this.set({ stopAsked: false });
  }

  moved(pill: { x: number; y: number }) {
    const placement = this.state.placement;
    if (placement) this.set({ placement: { ...placement, pill } });
  }

  tuck(): boolean {
    if (!this.state.open) return false;
    const asking = this.state.stopAsked;
    this.fold();
    if (!asking && this.options.away) {
      const lecture = this.lecture.getState();
      if (lecture.card || (lecture.assist !== "idle" && lecture.assist !== "asking")) this.options.away.dismissCard();
      if (lecture.tool && lecture.tool.status !== "asking") this.options.away.dismissTool();
    }
    for (const listener of [...this.tucked]) listener();
    return true;
  }

  onTucked(callback: () => void): Unsubscribe {
    this.tucked.add(callback);
    return () => void this.tucked.delete(callback);
  }

  onFoldedOutside(callback: () => void): Unsubscribe {
    this.foldedOutside.add(callback);
    return () => void this.foldedOutside.delete(callback);
  }

  // ---- greeting

  private greetingCheck() {
    const status = this.lecture.getState().status;
    if (this.greeted || (status !== "starting" && status !== "recording")) return;
    this.greeted = true;
    this.open(true);
    this.greetTimer = this.clock.schedule(PANEL_TIMING.greeting_ms, () => {
      this.greetTimer = null;
      if (!hasContent(this.lecture.getState(), this.elsewhere)) this.cardGone();
    });
  }

  private stopGreeting() {
    this.greetTimer?.();
    this.greetTimer = null;
  }

  private endGreeting() {
    this.stopGreeting();
    this.greeted = false;
  }

  // ---- the lecture

  private lectureChanged(state: LectureState, previous: LectureState) {
    const kind = state.card && state.card !== previous.card && !this.elsewhere(state.card) ? arrivalKind(state.card, previous.card) : null;
    const asking = state.assist === "asking" && previous.assist !== "asking";
    const toolChanged = state.tool !== null && state.tool.status !== previous.tool?.status;
    const notice = state.classOver !== null && previous.classOver === null;
    if (kind === "new" || kind === "came" || asking || toolChanged || notice) {
      this.stopGreeting();
      if (kind === "new" || toolChanged) this.wantBig = false;
      this.open(true);
    } else if (hasContent(previous, this.elsewhere) && !hasContent(state, this.elsewhere)) {
      const dismissed = previous.card !== null && state.card === null && state.dismissed.length > previous.dismissed.length;
      if (dismissed) {
        if (this.state.open) {
          this.wantBig = false;
          this.fold();
        }
      } else if (this.state.byCard) {
        this.wantBig = false;
        this.cardGone();
      }
    }
    const wideBefore = previous.hudExpanded && hudLive(previous);
    if (wideBefore !== (state.hudExpanded && hudLive(state))) this.settle();
    if (state.status !== "recording" && this.state.stopAsked) this.set({ stopAsked: false });
    if (state.status === "ended" && previous.status !== "ended") {
      this.endGreeting();
      this.reset();
    }
  }
}
