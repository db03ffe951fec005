import { useEffect, useRef } from "react";
import type { Clock } from "../shared/logic/clock";
import type { Platform } from "../platform/bridge";
import type { Os } from "../platform/chords";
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

export interface KeyLike {
  key: string;
  metaKey: boolean;
  ctrlKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
  repeat: boolean;
}

// "," with Command on macOS or Control elsewhere, nothing else held, not a repeat.
export function isSettingsShortcut(event: KeyLike, os: Os): boolean {
  if (event.key !== "," || event.repeat || event.altKey || event.shiftKey) return false;
  return os === "macos" ? event.metaKey && !event.ctrlKey : event.ctrlKey && !event.metaKey;
}

export const SETTINGS_SHORTCUT_TEXT: Record<Os, string> = { macos: "⌘,", windows: "Ctrl+,", linux: "Ctrl+," };

export function useSettingsShortcut(os: Os, active: boolean, open: () => void) {
  const opener = useRef(open);
  useEffect(() => {
    opener.current = open;
  });
  useEffect(() => {
    if (!active) return;
    const pressed = (event: KeyboardEvent) => {
      if (!isSettingsShortcut(event, os)) return;
      event.preventDefault();
      // A modal dialog swallows it; a popover (a dialog inside a popper) is not modal.
      const dialogs = document.querySelectorAll('[role="dialog"], [role="alertdialog"]');
      if ([...dialogs].some((dialog) => !dialog.closest("[data-radix-popper-content-wrapper]"))) return;
      opener.current();
    };
    window.addEventListener("keydown", pressed);
    return () => window.removeEventListener("keydown", pressed);
  }, [os, active]);
}
