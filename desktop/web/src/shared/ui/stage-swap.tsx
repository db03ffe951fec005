import { createContext, useContext, useEffect, useLayoutEffect, useRef, useState, type ReactNode } from "react";
import { flushSync } from "react-dom";
import type { Clock } from "../logic/clock";
import { prefersReducedMotion } from "./reduced-motion";

// Longest the old stage stays while the new one gets ready.
export const STAGE_READY_LIMIT_MS = 1600;
// A pointer press this recent centres the transition on itself.
export const PRESS_RECENT_MS = 1500;

type Register = (ready: Promise<unknown>) => void;
const Readiness = createContext<Register>(() => undefined);

// A screen that needs a moment before it can be seen (its first load) registers that here; the stage swap waits.
export function useStageReadiness(): Register {
  return useContext(Readiness);
}

// Holds a stage swap until `load` (a screen's code, say) has settled.
export function ReadyWhen({ load }: { load: () => Promise<unknown> }) {
  const ready = useStageReadiness();
  useEffect(() => ready(load()), [ready, load]);
  return null;
}

interface StageSwapProps {
  stageKey: string;
  clock: Clock;
  // What a stage shows; the old stage keeps being drawn by it until the new one takes over.
  render(stageKey: string): ReactNode;
  // The swap to this stage has finished (its transition included).
  onSettled(stageKey: string): void;
}

// Swaps whole stages (sign-in, terms, set-up, app). The new stage is mounted out of sight first; it replaces the
// old one once it is ready, inside a view transition centred where the student last pressed.
export function StageSwap({ stageKey, clock, render, onSettled }: StageSwapProps) {
  const [shownKey, setShownKey] = useState(stageKey);
  const pending = useRef<Promise<unknown>[]>([]);
  const lastPress = useLastPress(clock);
  const finishing = useRef<Promise<unknown>>(Promise.resolve());

  useLayoutEffect(() => {
    pending.current = [];
  }, [stageKey]);

  useEffect(() => {
    let current = true;
    if (stageKey === shownKey) {
      void finishing.current.then(() => current && onSettled(stageKey));
      return () => {
        current = false;
      };
    }
    let cancelTimer = () => undefined as void;
    const limit = new Promise<void>((resolve) => (cancelTimer = clock.schedule(STAGE_READY_LIMIT_MS, resolve)));
    void Promise.race([Promise.allSettled(pending.current), limit]).then(() => {
      cancelTimer();
      if (!current) return;
      const swap = () => flushSync(() => setShownKey(stageKey));
      if (!canTransition()) {
        swap();
        return;
      }
      centreTransition(lastPress.current, clock.now());
      // A newer swap skips this one's transition, which rejects; the page has swapped either way.
      finishing.current = document.startViewTransition(swap).finished.catch(() => undefined);
    });
    return () => {
      current = false;
      cancelTimer();
    };
  }, [stageKey, shownKey, clock, onSettled, lastPress]);

  const register: Register = (ready) => void pending.current.push(ready);
  if (stageKey === shownKey) {
    return (
      <div key={`stage-${stageKey}`} className="contents">
        {render(stageKey)}
      </div>
    );
  }
  return (
    <>
      <div key={`stage-${shownKey}`} className="contents">
        {render(shownKey)}
      </div>
      <div key={`stage-${stageKey}`} className="hidden" inert>
        <Readiness.Provider value={register}>{render(stageKey)}</Readiness.Provider>
      </div>
    </>
  );
}

function canTransition(): boolean {
  return typeof document !== "undefined" && typeof document.startViewTransition === "function" && document.visibilityState === "visible" && !prefersReducedMotion();
}

interface Press {
  at_ms: number;
  x: number;
  y: number;
}

function useLastPress(clock: Clock) {
  const press = useRef<Press | null>(null);
  useEffect(() => {
    const seen = (event: PointerEvent) => (press.current = { at_ms: clock.now(), x: event.clientX, y: event.clientY });
    window.addEventListener("pointerdown", seen, { capture: true, passive: true });
    return () => window.removeEventListener("pointerdown", seen, { capture: true });
  }, [clock]);
  return press;
}

// The reveal grows from the last press when it was recent, else from the focused element, else the centre.
function centreTransition(press: Press | null, now_ms: number) {
  let x = window.innerWidth / 2;
  let y = window.innerHeight / 2;
  const focused = document.activeElement;
  if (press && now_ms - press.at_ms < PRESS_RECENT_MS) ({ x, y } = press);
  else if (focused && focused !== document.body) {
    const box = focused.getBoundingClientRect();
    x = box.left + box.width / 2;
    y = box.top + box.height / 2;
  }
  document.documentElement.style.setProperty("--tv-reveal-x", `${Math.round(x)}px`);
  document.documentElement.style.setProperty("--tv-reveal-y", `${Math.round(y)}px`);
}
