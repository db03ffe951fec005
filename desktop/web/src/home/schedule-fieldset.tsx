import { useId } from "react";
import { WEEK_DAYS } from "@tarvik/api/records";
import { Icon } from "../shared/ui/icon";
import { scheduleError, type ScheduleDraft, type WeekDay } from "./schedule";

const DAY_LETTERS: Record<WeekDay, [string, string]> = {
  mon: ["M", "Monday"],
  tue: ["T", "Tuesday"],
  wed: ["W", "Wednesday"],
  thu: ["T", "Thursday"],
  fri: ["F", "Friday"],
  sat: ["S", "Saturday"],
  sun: ["S", "Sunday"],
};

const field =
  "h-10 rounded-lg border border-stone-300 bg-white px-2.5 text-[15px] text-stone-900 focus:border-sky-600 focus:ring-2 focus:ring-sky-600/20 focus:outline-none";

// When a class meets: the days, the times once a day is on, and the semester dates folded away.
// `titled` false keeps the legend for screen readers only, where a label beside the fieldset already says it.
export function ScheduleFieldset({ draft, onChange, optional, titled = true }: { draft: ScheduleDraft; onChange(patch: Partial<ScheduleDraft>): void; optional?: boolean; titled?: boolean }) {
  const id = useId();
  const error = scheduleError(draft);
  const toggle = (day: WeekDay) => onChange({ days: draft.days.includes(day) ? draft.days.filter((d) => d !== day) : [...draft.days, day] });
  return (
    <fieldset className="flex flex-col gap-3">
      <legend className={titled ? "mb-2 flex w-full items-baseline justify-between text-sm font-medium text-stone-700" : "sr-only"}>
        When it meets
        {optional && <span className="text-xs font-normal text-stone-500">Optional</span>}
      </legend>
      <div role="group" aria-label="Days it meets" className="flex gap-1.5">
        {WEEK_DAYS.map((day) => (
          <button
            key={day}
            type="button"
            aria-pressed={draft.days.includes(day)}
            aria-label={DAY_LETTERS[day][1]}
            onClick={() => toggle(day)}
            className="size-9 rounded-full border border-stone-300 bg-white text-sm font-semibold text-stone-600 transition-colors hover:border-stone-400 aria-pressed:border-sky-600 aria-pressed:bg-sky-600 aria-pressed:text-white"
          >
            {DAY_LETTERS[day][0]}
          </button>
        ))}
      </div>
      {draft.days.length > 0 && (
        <>
          <div className="flex items-end gap-2">
            <label className="flex flex-col gap-1 text-xs font-medium text-stone-500">
              Starts
              <input type="time" className={field} value={draft.start} onChange={(event) => onChange({ start: event.target.value })} />
            </label>
            <span className="pb-2.5 text-stone-400">–</span>
            <label className="flex flex-col gap-1 text-xs font-medium text-stone-500">
              Ends
              <input type="time" className={field} value={draft.end} onChange={(event) => onChange({ end: event.target.value })} />
            </label>
          </div>
          {error && (
            <p role="alert" className="text-sm text-red-700">
              {error}
            </p>
          )}
          <details open={Boolean(draft.semesterStart || draft.semesterEnd) || undefined} className="group">
            <summary className="flex cursor-pointer list-none items-center gap-1 text-sm font-medium text-stone-600 hover:text-stone-900">
              <Icon name="chevron.right" className="transition-transform group-open:rotate-90" />
              Semester dates
            </summary>
            <div className="mt-2 flex flex-wrap items-end gap-2">
              <label htmlFor={`${id}-first`} className="flex flex-col gap-1 text-xs font-medium text-stone-500">
                First day of the semester
                <input id={`${id}-first`} type="date" className={field} value={draft.semesterStart} onChange={(event) => onChange({ semesterStart: event.target.value })} />
              </label>
              <span className="pb-2.5 text-stone-400">–</span>
              <label htmlFor={`${id}-last`} className="flex flex-col gap-1 text-xs font-medium text-stone-500">
                Last day of the semester
                <input id={`${id}-last`} type="date" className={field} value={draft.semesterEnd} onChange={(event) => onChange({ semesterEnd: event.target.value })} />
              </label>
            </div>
          </details>
        </>
      )}
    </fieldset>
  );
}
