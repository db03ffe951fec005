import { useEffect, useState } from "react";
import { realClock, type Clock } from "../logic/clock";
import { useReducedMotion } from "./reduced-motion";

export const CLOSING_DELAY_MS = 180;

export interface Closing<T> {
  // Still in the page: open, or closing while its exit plays.
  rendered: boolean;
  closing: boolean;
  // The value last shown while open, kept while the element closes.
  value: T;
}

// Keeps an element that was asked to close in the page for `delay_ms`, marked as closing. With reduced motion or
// a delay of 0 it goes at once.
export function useClosingDelay<T>(
  open: boolean,
  value: T,
  { delay_ms = CLOSING_DELAY_MS, clock = realClock }: { delay_ms?: number; clock?: Clock } = {},
): Closing<T> {
  const reducedMotion = useReducedMotion();
  const instant = reducedMotion || delay_ms <= 0;
  const [present, setPresent] = useState(open);
  const [shown, setShown] = useState(value);
  // Adjusted while rendering so the element never drops out for a frame between "open" and "closing".
  if (open && !present) setPresent(true);
  if (open && !Object.is(shown, value)) setShown(value);
  if (!open && present && instant) setPresent(false);

  useEffect(() => {
    if (open || !present || instant) return;
    return clock.schedule(delay_ms, () => setPresent(false));
  }, [open, present, instant, delay_ms, clock]);

  const rendered = open || (present && !instant);
  return { rendered, closing: rendered && !open, value: open ? value : shown };
}
