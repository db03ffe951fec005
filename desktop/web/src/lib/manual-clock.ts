import type { Clock } from "./clock";

// A clock for tests: time stands still until `advance` moves it, running every action that falls due on the way
// in time order, each at its own moment.
export class ManualClock implements Clock {
  private time: number;
  private queue: { at: number; order: number; action: () => void }[] = [];
  private order = 0;

  constructor(start_ms = 0) {
    this.time = start_ms;
  }

  now = () => this.time;

  schedule = (delay_ms: number, action: () => void) => {
    const entry = { at: this.time + Math.max(0, delay_ms), order: this.order++, action };
    this.queue.push(entry);
    return () => {
      this.queue = this.queue.filter((queued) => queued !== entry);
    };
  };

  advance(ms: number) {
    const end = this.time + ms;
    for (;;) {
      const due = this.queue.filter((entry) => entry.at <= end).sort((a, b) => a.at - b.at || a.order - b.order)[0];
      if (!due) break;
      this.queue = this.queue.filter((entry) => entry !== due);
      this.time = due.at;
      due.action();
    }
    this.time = end;
  }

  // Moves to an absolute time.
  advanceTo(at_ms: number) {
    this.advance(Math.max(0, at_ms - this.time));
  }

  get pending() {
    return this.queue.length;
  }
}
