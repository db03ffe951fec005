import { useId } from "react";
import { useStore } from "zustand";
import { useBrowserName } from "../platform/browser-name";
import { reopenBrowserLabel } from "../platform/browser-words";
import { Icon } from "../shared/ui/icon";
import type { ImportModel } from "./import-model";
import { browserSteps, courseGroups, courseTile, ONLY_READS, systemName, type CourseSystem } from "./import-texts";
import { SystemMark } from "./marks";

// Pieces the three import presentations share: the subtitle, the browser steps, the course list and the note.

// "From Canvas, in one click." with the system's mark; an unknown system names both.
export function SystemSubtitle({ lms, ending }: { lms: CourseSystem; ending: string }) {
  return (
    <p className="flex flex-wrap items-center gap-x-1.5 gap-y-1 text-[17px] text-stone-600">
      From
      {lms === null ? (
        <>
          <SystemMark mark="canvas" /> Canvas or <SystemMark mark="blackboard" /> Blackboard
        </>
      ) : (
        <>
          <SystemMark mark={lms} /> {systemName(lms)}
        </>
      )}
      <span className="-ml-1.5">{ending}</span>
    </p>
  );
}

export function BrowserSteps({ model }: { model: ImportModel }) {
  const state = useStore(model.store);
  const id = useId();
  const browser = useBrowserName();
  return (
    <div className="flex flex-col gap-2">
      <h2 id={id} className="text-xs font-semibold tracking-wide text-stone-500 uppercase">
        In your browser
      </h2>
      <ol aria-labelledby={id} className="flex flex-col gap-2">
        {browserSteps(state).map((step, index) => (
          <li
            key={step.label}
            aria-current={step.state === "current" ? "step" : undefined}
            className={`flex items-center gap-3 rounded-xl border px-3.5 py-3 ${step.state === "current" ? "border-sky-300 bg-sky-50" : "border-stone-200 bg-white"}`}
          >
            <span
              className={`grid size-6 shrink-0 place-items-center rounded-full text-xs font-semibold ${
                step.state === "done" ? "bg-emerald-600 text-white" : step.state === "current" ? "bg-sky-600 text-white" : "bg-stone-200 text-stone-600"
              }`}
            >
              {step.state === "done" ? <Icon name="checkmark" size={14} strokeWidth={2.4} label="Done" /> : index + 1}
            </span>
            <span className={`flex-1 text-[15px] ${step.state === "next" ? "text-stone-500" : "font-medium text-stone-900"}`}>{step.label}</span>
            <span className="flex items-center gap-1">
              {step.marks.map((mark) => (
                <SystemMark key={mark} mark={mark} />
              ))}
            </span>
            {step.reopen && (
              <button type="button" onClick={() => void model.connect()} className="text-sm font-medium text-sky-700 hover:underline">
                {reopenBrowserLabel(browser)}
              </button>
            )}
          </li>
        ))}
      </ol>
    </div>
  );
}

export function CourseList({ model }: { model: ImportModel }) {
  const state = useStore(model.store);
  const lms = state.lms;
  if (!lms) return null;
  return (
    <div role="group" aria-label={`Courses found in ${systemName(lms.lms)}`} className="flex flex-col gap-4">
      {courseGroups(lms.courses).map((group) => (
        <section key={group.title} aria-label={group.title} className="flex flex-col gap-2">
          <h2 className={group.titleShown ? "text-xs font-semibold tracking-wide text-stone-500 uppercase" : "sr-only"}>{group.title}</h2>
          <ul className="grid gap-2 sm:grid-cols-2">
            {group.courses.map((course) => {
              const tile = courseTile(state, course);
              return (
                <li key={course.lms_id}>
                  <label
                    className={`flex h-full cursor-pointer items-start gap-3 rounded-xl border px-3.5 py-3 transition-colors ${
                      tile.state === "on"
                        ? "border-sky-500 bg-sky-50 ring-1 ring-sky-500"
                        : tile.state === "added"
                          ? "cursor-default border-stone-200 bg-stone-50"
                          : "border-stone-200 bg-white hover:border-stone-300"
                    }`}
                  >
                    <input
                      type="checkbox"
                      className="mt-0.5 size-4.5 shrink-0 accent-sky-600"
                      checked={tile.state !== "off"}
                      disabled={tile.state === "added" || state.phase !== "found"}
                      onChange={() => model.toggle(course.lms_id)}
                    />
                    <span className="flex min-w-0 flex-1 flex-col gap-0.5">
                      <span className={`text-[15px] font-medium ${tile.state === "added" ? "text-stone-500" : "text-stone-900"}`}>{course.suggested_name}</span>
                      {tile.facts.map((fact) => (
                        <span key={fact} className="text-sm text-stone-600">
                          {fact}
                        </span>
                      ))}
                      {tile.note && (
                        <span className={`mt-1 inline-flex items-center gap-1 text-xs font-medium ${tile.note === "Added" ? "text-emerald-700" : "text-sky-700"}`}>
                          {tile.note === "Added" && <Icon name="checkmark" size={12} strokeWidth={2.4} />}
                          {tile.note}
                        </span>
                      )}
                    </span>
                  </label>
                </li>
              );
            })}
          </ul>
        </section>
      ))}
    </div>
  );
}

export function OnlyReadsNote() {
  return (
    <p className="flex items-start gap-2 text-sm text-stone-500">
      <Icon name="lock.fill" size={14} className="mt-0.5 shrink-0" />
      <span>
        {ONLY_READS[0]}
        <br />
        {ONLY_READS[1]}
      </span>
    </p>
  );
}

export function ImportProblem({ model }: { model: ImportModel }) {
  const problem = useStore(model.store, (state) => state.problem);
  return problem ? (
    <p role="alert" className="text-sm text-red-700">
      {problem}
    </p>
  ) : null;
}
