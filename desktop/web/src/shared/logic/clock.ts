// Every UI timer goes through a clock so tests can drive time.
export interface Clock {
  now(): number;
  schedule(delay_ms: number, action: () => void): () => void;
}

export const realClock: Clock = {
  now: () => Date.now(),
  schedule(delay_ms, action) {
    const timer = setTimeout(action, delay_ms);
    return () => clearTimeout(timer);
  },
};

// Runs `tick` every `every_ms` on the clock, the first time `every_ms` from now. Returns the stop.
export function everyInterval(clock: Clock, every_ms: number, tick: () => void): () => void {
  let cancel = () => undefined as void;
  const run = () => {
    cancel = clock.schedule(every_ms, run);
    tick();
  };
  cancel = clock.schedule(every_ms, run);
  return () => cancel();
}
