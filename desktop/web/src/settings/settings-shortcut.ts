import { useEffect, useRef } from "react";
import type { Os } from "../platform/chords";

// The shortcut that opens the settings from anywhere in the app.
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
