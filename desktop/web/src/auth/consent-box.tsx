import { useId } from "react";
import type { LegalLinks } from "../shared/logic/navigation";

// The agreement box of the sign-in and terms screens.
export function ConsentBox({ checked, onChange, legal, wanted }: { checked: boolean; onChange(on: boolean): void; legal: LegalLinks; wanted?: boolean }) {
  const id = useId();
  const link = (url: string, text: string) => (
    <button type="button" className="font-medium text-sky-700 underline underline-offset-2 hover:text-sky-900" onClick={() => legal.open(url)}>
      {text}
    </button>
  );
  return (
    <div className={`rounded-xl border px-3.5 py-3 ${wanted && !checked ? "border-amber-400 bg-amber-50" : "border-stone-200 bg-white/70"}`}>
      <div className="flex items-start gap-3">
        <input
          id={id}
          type="checkbox"
          checked={checked}
          onChange={(event) => onChange(event.target.checked)}
          className="mt-0.5 size-4.5 shrink-0 accent-sky-600"
        />
        <p className="text-sm leading-snug text-stone-700">
          <label htmlFor={id}>I’m 13 or older and agree to the</label> {link(legal.terms, "Terms")} and {link(legal.privacy, "Privacy Policy")}.
        </p>
      </div>
      <p className="mt-1.5 pl-7.5 text-xs text-stone-500">Under 18? A parent or guardian must agree too.</p>
    </div>
  );
}
