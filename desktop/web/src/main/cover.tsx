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

export const primaryButton =
  "inline-flex h-11 items-center justify-center gap-2 rounded-xl bg-stone-900 px-5 text-[15px] font-medium text-white transition-colors hover:bg-stone-700 focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-sky-600 disabled:cursor-not-allowed disabled:bg-stone-300 disabled:text-stone-500";
export const secondaryButton =
  "inline-flex h-11 items-center justify-center gap-2 rounded-xl border border-stone-300 bg-white px-5 text-[15px] font-medium text-stone-800 transition-colors hover:bg-stone-100 focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-sky-600 disabled:cursor-not-allowed disabled:text-stone-400";
export const linkButton =
  "rounded text-sm font-medium text-sky-700 underline-offset-2 hover:underline focus-visible:outline-2 focus-visible:outline-sky-600 disabled:text-stone-400 disabled:no-underline";
export const textField =
  "h-11 w-full rounded-xl border border-stone-300 bg-white px-3.5 text-[15px] text-stone-900 placeholder:text-stone-400 focus:border-sky-600 focus:ring-2 focus:ring-sky-600/20 focus:outline-none aria-[invalid=true]:border-red-500";
