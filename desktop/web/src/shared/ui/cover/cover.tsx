import type { ReactNode } from "react";
import { BrandMark } from "../brand";
import { WindowControls } from "../window-controls";

// A full-window screen outside the app (sign-in, terms): a strip to drag the window by (the window has no title
// bar of its own here), the mark (or the screen's own figure), then one centred column.
export function Cover({ label, mark = <BrandMark size={40} />, children }: { label: string; mark?: ReactNode; children: ReactNode }) {
  return (
    <div className="flex h-full flex-col bg-gradient-to-b from-sky-50 to-stone-50">
      <div data-tv-drag-region className="flex h-9 shrink-0 items-center justify-end px-2.5 text-stone-700">
        <WindowControls />
      </div>
      <main aria-label={label} className="flex min-h-0 flex-1 flex-col items-center overflow-y-auto px-6">
        <div className="flex w-full max-w-sm flex-1 flex-col justify-center gap-6 pb-12 pt-3">
          {mark}
          {children}
        </div>
      </main>
    </div>
  );
}
