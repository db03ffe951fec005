import type { Clock } from "./clock";

// A clock that moves only when a test advances it; due actions run in time order, each at its own moment.
export class ManualClock implements Clock {
  private time: number;
  private timers: { at: number; order: number; action: () => void }[] = [];
  private order = 0;

  constructor(start_ms = 0) {
    this.time = start_ms;
  }

  now(): number {
    return this.time;
  }

  schedule(delay_ms: number, action: () => void): () => void {
    const timer = { at: this.time + Math.max(0, delay_ms), order: this.order++, action };
    this.timers.push(timer);
    return () => {
      this.timers = this.timers.filter((other) => other !== timer);
    };
  }

  advance(ms: number) {
    const end = this.time + ms;
    for (;;) {
      const due = this.timers.filter((timer) => timer.at <= end).sort((a, b) => a.at - b.at || a.order - b.order)[0];
      if (!due) break;
      this.timers = this.timers.filter((timer) => timer !== due);
      this.time = due.at;
      due.action();
    }
    this.time = end;
  }

  // Moves on to an absolute time.
  advanceTo(at_ms: number) {
    this.advance(Math.max(0, at_ms - this.time));
  }
}
