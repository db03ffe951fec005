import { useEffect, useLayoutEffect, useRef, useState } from "react";
import { everyInterval, type Clock } from "../shared/logic/clock";
import { Reveal, REVEAL_FRAME_MS } from "./reveal";

// The part of a streaming text to show now; a text that was whole when first shown shows whole at once. One
// frame loop runs while anything is left to show, reading the newest text each frame, so fast deltas never
// hold it back.
export function useReveal(text: string, streaming: boolean, clock: Clock): { shown: string; fadeFrom: number | null } {
  const [reveal] = useState(() => {
    const made = new Reveal();
    if (!streaming) made.shown = text.length;
    return made;
  });
  const latest = useRef({ text, streaming });
  useLayoutEffect(() => {
    latest.current = { text, streaming };
  });
  const [shown, setShown] = useState(reveal.shown);
  const pending = streaming || shown < text.length;

  useEffect(() => {
    if (!pending) return;
    let last = clock.now();
    return everyInterval(clock, REVEAL_FRAME_MS, () => {
      const now = clock.now();
      const { text: newest, streaming: still } = latest.current;
      setShown(reveal.step(newest, Math.max(REVEAL_FRAME_MS, now - last), still));
      last = now;
    });
  }, [pending, clock, reveal]);
  const fading = pending || reveal.fadeFrom < shown;
  return { shown: text.slice(0, shown), fadeFrom: fading ? reveal.fadeFrom : null };
}
