import clsx from "clsx";
import type { SessionMode } from "../lecture/lecture-model";

const MODES = [
  { id: "lecture", label: "Lecture", fact: "answers when you’re called on" },
  { id: "discussion", label: "Discussion", fact: "also questions to the room" },
] as const;

// Lecture or discussion mode for this lecture.
export function ModeControl({ mode, onMode }: { mode: SessionMode; onMode(mode: SessionMode): void }) {
  return (
    <div role="group" aria-label="This lecture" className="flex rounded-full bg-stone-100 p-0.5 text-xs font-semibold">
      {MODES.map((entry) => (
        <button
          key={entry.id}
          type="button"
          aria-pressed={mode === entry.id}
          title={`${entry.label}: ${entry.fact}`}
          onClick={() => mode !== entry.id && onMode(entry.id)}
          className={clsx("rounded-full px-3 py-1", mode === entry.id ? "bg-white text-stone-900 shadow-xs" : "text-stone-600 hover:text-stone-900")}
        >
          {entry.label}
        </button>
      ))}
    </div>
  );
}
