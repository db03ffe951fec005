import type { ReactNode } from "react";

// What a screen that is still being built shows in its place.
export function Placeholder({ title, children }: { title: string; children?: ReactNode }) {
  return (
    <section aria-label={title} className="flex h-full flex-col items-center justify-center gap-3 p-10 text-center">
      <h1 className="text-2xl font-semibold text-stone-900">{title}</h1>
      <p className="max-w-sm text-stone-500">This screen is coming in a later version of Tarvik.</p>
      {children}
    </section>
  );
}

export function PlaceholderButton({ onClick, children }: { onClick(): void; children: ReactNode }) {
  return (
    <button type="button" onClick={onClick} className="rounded-full bg-stone-900 px-4 py-2 text-sm font-medium text-white hover:bg-stone-700">
      {children}
    </button>
  );
}
