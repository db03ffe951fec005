import type { ReactNode } from "react";
import { BrandMark } from "./brand";

// A full-window screen outside the app (sign-in, terms): the mark, then one centred column.
export function Cover({ label, children }: { label: string; children: ReactNode }) {
  return (
    <main aria-label={label} className="flex h-full flex-col items-center overflow-y-auto bg-gradient-to-b from-sky-50 to-stone-50 px-6">
      <div className="flex w-full max-w-sm flex-1 flex-col justify-center gap-6 py-12">
        <BrandMark size={40} />
        {children}
      </div>
    </main>
  );
}
