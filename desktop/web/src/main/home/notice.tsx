import type { ReactNode } from "react";
import { Icon } from "../../ui/icon";
import type { IconName } from "../../ui/icon-shapes";
import { smallButton } from "../controls";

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
