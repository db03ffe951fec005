import { ApiError } from "@tarvik/api/errors";
import type { Clock } from "../shared/logic/clock";
import type { UsageEvent } from "../platform/bridge";
import { Meter } from "./meter";
import { reportProblem } from "../platform/page-log";

// The main window's usage log: events queued with the student's consent and posted to the service in batches.

export const QUEUE_MAX = 500;
export const BATCH_MAX = 100;
// Losing focus sends only once the oldest event has waited this long.
export const LEFT_SEND_AGE_MS = 600_000;
// Answers that say the batch itself is bad: it is dropped rather than kept for another try.
const BAD_REQUEST = new Set([400, 404, 413]);

export interface ScreenPlace {
  screen: string;
  tab: string | null;
  layout: string | null;
}

const FOREGROUND_MIN_MS = 1000;
const FOREGROUND_MAX_MS = 14_400_000;
const SCREEN_LIMITS = { minMs: 1000, idleMs: 300_000, maxMs: 14_400_000 };
const LIVE_LIMITS = { minMs: 1000, idleMs: null, maxMs: 14_400_000 };

export type SendReason = "added" | "left" | "hidden" | "asked" | "ended";

interface Queued {
  event: UsageEvent;
  queuedAt: number;
}

export type UsagePost = (events: UsageEvent[]) => Promise<unknown>;

export class UsageLog {
  private queue: Queued[] = [];
  private consent: boolean | null = null;
  private sending: Promise<void> | null = null;
  // Raised by forget and consent off: a send in flight then counts for nothing.
  private epoch = 0;
  private lastSendFailed = false;
  private post: UsagePost | null = null;
  private screen = "home";
  private place: ScreenPlace | null = null;
  private presence = { visible: true, focused: true };
  private foreground: { since: number; ms: number } | null = null;
  private readonly screenMeter = new Meter<ScreenPlace>((place) => (place.screen === "live" ? LIVE_LIMITS : SCREEN_LIMITS));

  constructor(private readonly clock: Clock) {}

  // Where the posts go; events wait in the queue until it is known.
  postWith(post: UsagePost) {
    this.post = post;
  }

  // The screen taps come from.
  from(screen: string) {
    this.screen = screen;
  }

  get size() {
    return this.queue.length;
  }

  // The place the window shows (null: none yet); it counts only while the window is seen.
  show(place: ScreenPlace | null) {
    this.place = place;
    this.stepScreen();
  }

  setPresence(presence: { visible: boolean; focused: boolean }) {
    this.presence = presence;
    this.stepScreen();
  }

  private stepScreen() {
    const place = this.place;
    const counted = this.consent === true && place && this.presence.visible && (this.presence.focused || place.screen === "live") ? place : null;
    const now = this.clock.now();
    const restarted = this.screenMeter.restartsIdle(counted, now);
    const span = this.screenMeter.step(counted, now);
    if (span && this.foreground) this.foreground.ms += span.ms;
    if (span?.worth) this.add({ event: "screen_time", ...span.place, ms: span.ms, at: new Date(span.since).toISOString() });
    // A foreground period runs from the first counted place until nothing counts or the place idled out.
    if (this.foreground && (counted === null || restarted)) {
      const { since, ms } = this.foreground;
      this.foreground = null;
      if (ms >= FOREGROUND_MIN_MS) this.add({ event: "app_foreground", ms: Math.min(ms, FOREGROUND_MAX_MS), at: new Date(since).toISOString() });
    }
    if (!this.foreground && counted !== null) this.foreground = { since: now, ms: 0 };
  }

  share(consent: boolean) {
    if (consent === this.consent) return;
    const known = this.consent !== null;
    this.consent = consent;
    if (!consent) {
      this.screenMeter.reset();
      this.foreground = null;
      this.forget();
    }
    else if (known) this.add({ event: "setting_changed", setting: "usage_stats", value: "on", at: this.isoNow() });
  }

  tap(action: string) {
    this.add({ event: "ui_action", action, from: this.screen, at: this.isoNow() });
  }

  changed(setting: string, value: string) {
    this.add({ event: "setting_changed", setting, value, at: this.isoNow() });
  }

  lectureUnavailable(reason: string, status: number | null) {
    this.add({ event: "lecture_unavailable", reason, status, at: this.isoNow() });
  }

  add(event: UsageEvent) {
    if (this.consent !== true) return;
    this.queue.push({ event, queuedAt: this.clock.now() });
    this.trim();
    void this.send("added");
  }

  forget() {
    this.queue = [];
    this.epoch++;
  }

  flush() {
    this.stepScreen();
    return this.send("asked");
  }

  lectureEnded() {
    return this.send("ended");
  }

  private due(reason: SendReason): boolean {
    const oldest = this.queue[0];
    if (!oldest) return false;
    if (reason === "added") return !this.lastSendFailed && this.queue.length >= BATCH_MAX;
    if (reason === "left") return this.clock.now() - oldest.queuedAt >= LEFT_SEND_AGE_MS;
    return true;
  }

  // One send at a time: a check during a send waits for it and then checks again.
  async send(reason: SendReason): Promise<void> {
    while (this.sending) await this.sending;
    const post = this.post;
    if (!post || !this.due(reason)) return;
    const epoch = this.epoch;
    const batch = this.queue.splice(0, BATCH_MAX);
    this.sending = post(batch.map((item) => item.event))
      .then(
        () => {
          if (epoch === this.epoch) this.lastSendFailed = false;
        },
        (error: unknown) => {
          if (epoch !== this.epoch) return;
          if (error instanceof ApiError && BAD_REQUEST.has(error.status)) {
            reportProblem(`usage: the service refused a batch of ${batch.length} events (${error.message}); it is dropped`);
            return;
          }
          this.lastSendFailed = true;
          const now = this.clock.now();
          this.queue.unshift(...batch.map((item) => ({ event: item.event, queuedAt: now })));
          this.trim();
        },
      )
      .finally(() => (this.sending = null));
    await this.sending;
  }

  // The oldest events drop first.
  private trim() {
    if (this.queue.length > QUEUE_MAX) this.queue.splice(0, this.queue.length - QUEUE_MAX);
  }

  private isoNow() {
    return new Date(this.clock.now()).toISOString();
  }
}
