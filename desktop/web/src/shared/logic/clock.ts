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
