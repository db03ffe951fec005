import { useEffect, useRef } from "react";
import type { Clock } from "../shared/logic/clock";
import type { Platform } from "../platform/bridge";
import { logFailure } from "../platform/page-log";

// The window starts hidden; it is shown once the page knows what to draw, and at the latest after this long.
export const SHOW_WINDOW_LATEST_MS = 1500;

export function useShowWindowOnce(platform: Platform, clock: Clock, known: boolean) {
  const shown = useRef(false);
  const show = useRef(() => {
    if (shown.current) return;
    shown.current = true;
    platform.mainWindow.show().catch(logFailure("show the main window"));
  });
  useEffect(() => clock.schedule(SHOW_WINDOW_LATEST_MS, show.current), [clock]);
  useEffect(() => {
    if (known) show.current();
  }, [known]);
}

// The window's frame bleeds to its edges outside the app and during a lecture. Turning it on goes at once,
// turning it off waits until the stage transition has finished.
export function useFullBleed(platform: Platform, bleed: boolean, settled: boolean) {
  const sent = useRef<boolean | null>(null);
  useEffect(() => {
    if (sent.current === bleed || (!bleed && !settled)) return;
    sent.current = bleed;
    platform.mainWindow.fullBleed(bleed).catch(logFailure("change the main window's edges"));
  }, [platform, bleed, settled]);
}
