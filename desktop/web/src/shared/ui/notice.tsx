import type { ReactNode } from "react";
import { Icon } from "./icon";
import type { IconName } from "./icon-shapes";
import { smallButton } from "./controls";

// A short message in the page: a title, an optional line, and an optional "Try again".
export function Notice({ icon, title, line, onRetry, tone = "plain" }: { icon?: IconName; title: string; line?: string; onRetry?: () => void; tone?: "plain" | "warn" }) {
  return (
    <div
      role={tone === "warn" ? "alert" : "status"}
      className={`flex items-center gap-3 rounded-2xl border px-4 py-3 ${tone === "warn" ? "border-amber-200 bg-amber-50 text-amber-950" : "border-stone-200 bg-white text-stone-800"}`}
    >
      {icon && <Icon name={icon} size={20} className={tone === "warn" ? "shrink-0 text-amber-600" : "shrink-0 text-stone-400"} />}
      <div className="min-w-0 flex-1">
        <p className="font-medium">{title}</p>
        {line && <p className="text-sm opacity-75">{line}</p>}
      </div>
      {onRetry && (
        <button type="button" className={smallButton} onClick={onRetry}>
          Try again
        </button>
      )}
    </div>
  );
}

export function Card({ children, className = "", label }: { children: ReactNode; className?: string; label?: string }) {
  return (
    <section aria-label={label} className={`rounded-2xl border border-stone-200 bg-white p-5 shadow-[0_1px_2px_rgba(28,25,23,0.04)] ${className}`}>
      {children}
    </section>
  );
}

// The whole page's message when there is nothing else to show.
export function EmptyState({ icon, title, line, onRetry }: { icon: IconName; title: string; line?: string; onRetry?: () => void }) {
  return (
    <div role={onRetry ? "alert" : "status"} className="tv-enter grid min-h-[60vh] place-items-center">
      <div className="flex max-w-sm flex-col items-center gap-3 text-center">
        <span className="grid size-14 place-items-center rounded-2xl bg-white text-stone-500 shadow-sm ring-1 ring-stone-200">
          <Icon name={icon} size={26} />
        </span>
        <p className="text-lg font-semibold text-stone-900">{title}</p>
        {line && <p className="-mt-2 text-stone-500">{line}</p>}
        {onRetry && (
          <button type="button" className={`${smallButton} mt-1`} onClick={onRetry}>
            Try again
          </button>
        )}
      </div>
    </div>
  );
}
