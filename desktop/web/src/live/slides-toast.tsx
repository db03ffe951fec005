import { useEffect, useRef } from "react";
import type { SlidesToast } from "../slides/lecture-slides";

// Keys that never dismiss the toast: moving focus to it, or holding a modifier.
const TOAST_KEEP_KEYS = new Set(["Tab", "Shift", "Control", "Alt", "Meta", "CapsLock", "Fn", "OS"]);

// A slides change told over the transcript, with its undo or retry; any other tap or key dismisses it.
export function Toast({ toast, onAct, onDismiss }: { toast: SlidesToast; onAct(act: "undo" | "retry"): void; onDismiss(): void }) {
  const box = useRef<HTMLDivElement | null>(null);
  useEffect(() => {
    const outside = (event: Event) => {
      if (event instanceof KeyboardEvent && TOAST_KEEP_KEYS.has(event.key)) return;
      if (box.current && event.target instanceof Node && box.current.contains(event.target)) return;
      onDismiss();
    };
    window.addEventListener("pointerdown", outside, true);
    window.addEventListener("keydown", outside, true);
    return () => {
      window.removeEventListener("pointerdown", outside, true);
      window.removeEventListener("keydown", outside, true);
    };
  }, [onDismiss]);
  return (
    <div ref={box} role="status" className="sticky top-0 z-10 flex items-center gap-3 self-center rounded-full bg-stone-900 py-1.5 pr-1.5 pl-4 text-sm text-white shadow-lg">
      <span>{toast.text}</span>
      {toast.button && (
        <button
          type="button"
          aria-label={toast.button.label}
          onClick={() => onAct(toast.button!.act)}
          className="rounded-full bg-white/15 px-3 py-1 text-xs font-semibold hover:bg-white/25"
        >
          {toast.button.text}
        </button>
      )}
    </div>
  );
}
