// Measures how long something stays in one place: a span ends when the place changes or, where an idle limit is
// set, that long after the last sign of use.

export interface MeterLimits {
  minMs: number;
  idleMs: number | null;
  maxMs: number;
}

export interface Span<P> {
  place: P;
  since: number;
  ms: number;
  // Long enough to report.
  worth: boolean;
}

const samePlace = (a: unknown, b: unknown) => JSON.stringify(a) === JSON.stringify(b);

export class Meter<P> {
  private current: { place: P; since: number; seen: number } | null = null;

  constructor(private readonly limitsOf: (place: P) => MeterLimits) {}

  // Whether a step to `place` at `now` would start the same place afresh because its span idled out.
  restartsIdle(place: P | null, now: number): boolean {
    const current = this.current;
    if (!current || place === null || !samePlace(current.place, place)) return false;
    const { idleMs } = this.limitsOf(current.place);
    return idleMs !== null && now - current.seen > idleMs;
  }

  // Moves to `place` (null: nowhere) at `now`; returns the span that ended, if one did.
  step(place: P | null, now: number): Span<P> | null {
    const current = this.current;
    if (current && place !== null && samePlace(current.place, place)) {
      const { idleMs } = this.limitsOf(current.place);
      if (idleMs === null || now - current.seen <= idleMs) {
        current.seen = now;
        return null;
      }
    }
    this.current = place === null ? null : { place, since: now, seen: now };
    if (!current) return null;
    const { minMs, idleMs, maxMs } = this.limitsOf(current.place);
    const end = idleMs === null ? now : Math.min(now, current.seen + idleMs);
    const ms = Math.min(maxMs, Math.max(0, end - current.since));
    return { place: current.place, since: current.since, ms, worth: ms >= minMs };
  }

  reset() {
    this.current = null;
  }
}
