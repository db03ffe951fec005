import { useId, type ReactNode } from "react";
import { Icon } from "./icon";

// The building blocks of the settings tabs: lines, switches, blocks and choice tiles.

export function SettingLine({ label, note, control, htmlFor }: { label: string; note?: ReactNode; control: ReactNode; htmlFor?: string }) {
  return (
    // A control too wide to sit beside its label (a narrow window, a big zoom) goes under it.
    <div className="flex flex-wrap items-center justify-between gap-x-4 gap-y-2 border-b border-stone-100 py-3.5 last:border-b-0">
      <div className="flex min-w-0 flex-col gap-0.5">
        {htmlFor ? (
          <label htmlFor={htmlFor} className="text-[15px] font-medium text-stone-900">
            {label}
          </label>
        ) : (
          <span className="text-[15px] font-medium text-stone-900">{label}</span>
        )}
        {note && <span className="text-sm text-stone-500">{note}</span>}
      </div>
      <div className="ml-auto max-w-full shrink-0">{control}</div>
    </div>
  );
}

export function Switch({ id, checked, onChange, disabled, label }: { id?: string; checked: boolean; onChange(on: boolean): void; disabled?: boolean; label?: string }) {
  return (
    <button
      id={id}
      type="button"
      role="switch"
      aria-checked={checked}
      aria-label={label}
      disabled={disabled}
      onClick={() => onChange(!checked)}
      className="relative inline-flex h-6 w-10 shrink-0 items-center rounded-full bg-stone-300 transition-colors focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-sky-600 disabled:opacity-50 aria-checked:bg-sky-600"
    >
      <span className={`inline-block size-5 rounded-full bg-white shadow transition-transform ${checked ? "translate-x-[18px]" : "translate-x-0.5"}`} />
    </button>
  );
}

export function SwitchLine({ label, note, checked, onChange, disabled }: { label: string; note?: string; checked: boolean; onChange(on: boolean): void; disabled?: boolean }) {
  const id = useId();
  return <SettingLine label={label} note={note} htmlFor={id} control={<Switch id={id} checked={checked} onChange={onChange} disabled={disabled} />} />;
}

export function Block({ title, children, aside }: { title: string; children: ReactNode; aside?: ReactNode }) {
  const id = useId();
  return (
    <section aria-labelledby={id} className="flex flex-col gap-2.5">
      <div className="flex items-center justify-between gap-3">
        <h3 id={id} className="text-xs font-semibold tracking-wide text-stone-500 uppercase">
          {title}
        </h3>
        {aside}
      </div>
      {children}
    </section>
  );
}

export function Card({ children }: { children: ReactNode }) {
  return <div className="rounded-2xl border border-stone-200 bg-white px-4">{children}</div>;
}

export interface Tile<T extends string> {
  value: T;
  label: string;
  fact?: string;
  icon?: Parameters<typeof Icon>[0]["name"];
}

// A radio group of tiles: arrow keys move and choose (the browser's own radio behaviour).
export function TileChoice<T extends string>({
  label,
  tiles,
  value,
  onChange,
  disabled,
}: {
  label: string;
  tiles: Tile<T>[];
  value: T;
  onChange(value: T): void;
  disabled?: boolean;
}) {
  const name = useId();
  // Only the chosen tile takes Tab (arrows move between tiles), as the browser does for radio buttons. The
  // dialog's focus trap reads every radio button with tab index 0 as a Tab stop and would hold focus on this one.
  const tabbable = tiles.some((tile) => tile.value === value) ? value : tiles[0]?.value;
  return (
    <div role="radiogroup" aria-label={label} className="grid grid-cols-[repeat(auto-fit,minmax(7.5rem,1fr))] gap-2">
      {tiles.map((tile) => (
        <label
          key={tile.value}
          className={`flex cursor-pointer flex-col items-start gap-1.5 rounded-xl border px-3.5 py-3 transition-colors has-[:focus-visible]:outline-2 has-[:focus-visible]:outline-sky-600 has-[:disabled]:cursor-default has-[:disabled]:opacity-60 ${
            value === tile.value ? "border-sky-500 bg-sky-50 ring-1 ring-sky-500" : "border-stone-200 bg-white hover:border-stone-300"
          }`}
        >
          <input type="radio" name={name} value={tile.value} checked={value === tile.value} tabIndex={tile.value === tabbable ? 0 : -1} disabled={disabled} onChange={() => onChange(tile.value)} className="sr-only" />
          {tile.icon && <Icon name={tile.icon} size={22} className={value === tile.value ? "text-sky-700" : "text-stone-500"} />}
          <span className="text-[15px] font-medium text-stone-900">{tile.label}</span>
          {tile.fact && <span className="text-xs text-stone-500">{tile.fact}</span>}
        </label>
      ))}
    </div>
  );
}

export function StatusLine({ text }: { text: string | null }) {
  return text ? (
    <p role="alert" className="text-sm text-red-700">
      {text}
    </p>
  ) : null;
}

// The first step towards something that cannot be undone: red, but not yet the filled button that does it.
export const smallDangerOutlineButton =
  "inline-flex h-9 items-center justify-center gap-1.5 rounded-lg border border-red-200 bg-white px-3 text-sm font-medium text-red-700 transition-colors hover:bg-red-50 focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-red-600 disabled:text-red-300";
export const smallDangerButton =
  "inline-flex h-9 items-center justify-center gap-1.5 rounded-lg bg-red-600 px-3 text-sm font-medium text-white transition-colors hover:bg-red-700 focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-red-600 disabled:bg-red-300";
