// Class names of the main window's buttons and fields, so every screen draws them alike.
export const primaryButton =
  "inline-flex h-11 items-center justify-center gap-2 rounded-xl bg-stone-900 px-5 text-[15px] font-medium text-white transition-colors hover:bg-stone-700 focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-sky-600 disabled:cursor-not-allowed disabled:bg-stone-300 disabled:text-stone-500";
export const secondaryButton =
  "inline-flex h-11 items-center justify-center gap-2 rounded-xl border border-stone-300 bg-white px-5 text-[15px] font-medium text-stone-800 transition-colors hover:bg-stone-100 focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-sky-600 disabled:cursor-not-allowed disabled:text-stone-400";
export const linkButton =
  "rounded text-sm font-medium text-sky-700 underline-offset-2 hover:underline focus-visible:outline-2 focus-visible:outline-sky-600 disabled:text-stone-400 disabled:no-underline";
export const textField =
  "h-11 w-full rounded-xl border border-stone-300 bg-white px-3.5 text-[15px] text-stone-900 placeholder:text-stone-400 focus:border-sky-600 focus:ring-2 focus:ring-sky-600/20 focus:outline-none aria-[invalid=true]:border-red-500";
export const smallButton =
  "inline-flex h-9 shrink-0 items-center whitespace-nowrap justify-center gap-1.5 rounded-lg border border-stone-300 bg-white px-3 text-sm font-medium text-stone-800 transition-colors hover:bg-stone-100 focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-sky-600 disabled:cursor-not-allowed disabled:text-stone-400";
export const smallPrimaryButton =
  "inline-flex h-9 items-center justify-center gap-1.5 rounded-lg bg-stone-900 px-3.5 text-sm font-medium text-white transition-colors hover:bg-stone-700 focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-sky-600 disabled:cursor-not-allowed disabled:bg-stone-300 disabled:text-stone-500";
export const quietButton =
  "inline-flex items-center gap-1.5 rounded-lg px-2 py-1 text-sm font-medium text-stone-600 transition-colors hover:bg-stone-200/60 hover:text-stone-900 focus-visible:outline-2 focus-visible:outline-sky-600 disabled:text-stone-400";
