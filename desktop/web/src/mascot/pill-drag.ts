import { readRest, readSlidPoint } from "./island-records";

// Dragging the pill: a press becomes a slide once the pointer moved more than 3 px; every later move reports the
// total offset from the press point. Offsets are coalesced: the newest one waits for the next animation frame and
// for the previous `mascot_slide` to finish, and only it is sent.

export const SLIDE_THRESHOLD_PX = 3;

export interface SlideTarget {
  slide(dx: number, dy: number): Promise<unknown>;
  slideEnd(): Promise<unknown>;
}

export interface PillDragHooks {
  // The next animation frame; returns its cancel.
  frame(callback: () => void): () => void;
  // A slide moved the pill here (the native side's answer).
  moved(pill: { x: number; y: number }): void;
  // The slide ended with the island's resting place, as fractions of the screen.
  ended(rest: { at: number; down: number } | null): void;
}

export class PillDrag {
  private start: { x: number; y: number } | null = null;
  private sliding = false;
  private pending: { dx: number; dy: number } | null = null;
  private frameWait: (() => void) | null = null;
  private inFlight: Promise<void> | null = null;
  private ending = false;
  // Set when a slide ended; the click that follows it must not toggle the panel.
  private slidJustNow = false;
  // Whether each of the last two clicks ended a slide.
  private lastClicks: [boolean, boolean] = [false, false];

  constructor(
    private readonly target: SlideTarget,
    private readonly hooks: PillDragHooks,
  ) {}

  get active() {
    return this.start !== null;
  }
  get isSliding() {
    return this.sliding;
  }

  down(x: number, y: number) {
    this.start = { x, y };
    this.sliding = false;
    this.slidJustNow = false;
  }

  move(x: number, y: number) {
    if (!this.start) return;
    const dx = x - this.start.x;
    const dy = y - this.start.y;
    if (!this.sliding && Math.hypot(dx, dy) <= SLIDE_THRESHOLD_PX) return;
    this.sliding = true;
    this.pending = { dx, dy };
    this.frameWait ??= this.hooks.frame(() => {
      this.frameWait = null;
      this.pump();
    });
  }

  // Button up, cancel, lost capture, or a move without the primary button. True when a slide ended.
  up(): boolean {
    if (!this.start) return false;
    const slid = this.sliding;
    this.start = null;
    this.sliding = false;
    if (!slid) return false;
    this.slidJustNow = true;
    this.frameWait?.();
    this.frameWait = null;
    this.ending = true;
    void this.finish();
    return true;
  }

  // A click on the island: true when it ended a slide, so it must not toggle the panel.
  click(): boolean {
    const slid = this.slidJustNow;
    this.slidJustNow = false;
    this.lastClicks = [this.lastClicks[1], slid];
    return slid;
  }

  // A double click counts only when neither of its clicks ended a slide.
  doubleClickCounts(): boolean {
    return !this.lastClicks.some(Boolean);
  }

  private pump() {
    if (this.inFlight || !this.pending) return;
    const { dx, dy } = this.pending;
    this.pending = null;
    this.inFlight = this.target.slide(dx, dy).then(
      (answer) => {
        const pill = readSlidPoint(answer);
        if (pill) this.hooks.moved(pill);
      },
      () => undefined,
    );
    void this.inFlight.then(() => {
      this.inFlight = null;
      if (this.pending && !this.ending) {
        this.frameWait ??= this.hooks.frame(() => {
          this.frameWait = null;
          this.pump();
        });
      }
    });
  }

  private async finish() {
    while (this.inFlight) await this.inFlight;
    if (this.pending) {
      this.pump();
      while (this.inFlight) await this.inFlight;
    }
    this.ending = false;
    const rest = await this.target.slideEnd().then(
      (answer) => readRest(answer),
      () => null,
    );
    this.hooks.ended(rest);
  }
}
