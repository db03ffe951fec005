import type { Clock } from "./clock";

// A clock that moves only when a test advances it; due actions run in time order.
export class ManualClock implements Clock {
  private time = 0;
  private timers: { at: number; order: number; action: () => void }[] = [];
  private order = 0;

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
}
