import { useId, type FormEvent } from "react";
import { useStore } from "zustand";
import type { Clock } from "../shared/logic/clock";
import { Icon } from "../shared/ui/icon";
import { primaryButton, secondaryButton, smallButton, textField } from "../shared/ui/controls";
import { greeting } from "./greeting";
import type { HomeModel } from "./home-model";
import { scheduleError } from "./schedule";
import { ScheduleFieldset } from "./schedule-fieldset";

export const CLASS_NAME_MAX = 80;

interface AddClassViewProps {
  model: HomeModel;
  name: string | null;
  clock: Clock;
  onImport(): void;
}

export function AddClassView({ model, name, clock, onImport }: AddClassViewProps) {
  const state = useStore(model.store);
  const nameId = useId();
  const hintId = useId();
  const first = state.classes.length === 0;
  const submit = (event: FormEvent) => {
    event.preventDefault();
    void model.saveClass();
  };
  const blocked = state.draft.name.trim() === "" || scheduleError(state.draft.schedule) !== null || state.saving;
  return (
    <div className="mx-auto flex max-w-xl flex-col gap-7">
      <header className="tv-enter">
        <h1 className="text-3xl font-semibold tracking-tight text-stone-900">{first ? greeting(new Date(clock.now()).getHours(), name) : "Add a class"}</h1>
        <p className="mt-1.5 text-stone-600">{first ? "Add the class you are about to sit in. It takes ten seconds." : "Its name, and when it meets."}</p>
      </header>
      <section aria-labelledby={`${nameId}-import`} className="tv-enter flex flex-col gap-2">
        <h2 id={`${nameId}-import`} className="text-xs font-semibold tracking-wide text-stone-500 uppercase">
          From Canvas or Blackboard
        </h2>
        <div className="flex items-center gap-3 rounded-2xl border border-stone-200 bg-white px-4 py-3">
          <span className="grid size-9 place-items-center rounded-xl bg-sky-50 text-sky-700">
            <Icon name="graduationcap" size={20} />
          </span>
          <div className="min-w-0 flex-1">
            <p className="font-medium text-stone-900">Import from Canvas or Blackboard</p>
            <p className="text-sm text-stone-500">Your courses, in one click.</p>
          </div>
          <button type="button" className={smallButton} onClick={onImport}>
            Import
          </button>
        </div>
      </section>
      <form onSubmit={submit} className="tv-enter flex flex-col gap-6 rounded-2xl border border-stone-200 bg-white p-6" noValidate>
        <div className="flex flex-col gap-1.5">
          <label htmlFor={nameId} className="text-sm font-medium text-stone-700">
            Class
          </label>
          <input
            id={nameId}
            className={textField}
            placeholder="For example, Linear Algebra"
            required
            maxLength={CLASS_NAME_MAX}
            aria-describedby={hintId}
            value={state.draft.name}
            onChange={(event) => model.editDraft({ name: event.target.value })}
          />
          <p id={hintId} className="text-xs text-stone-500">
            Required · up to 80 characters
          </p>
        </div>
        <ScheduleFieldset draft={state.draft.schedule} optional onChange={(patch) => model.editDraft({ schedule: patch })} />
        <div className="flex flex-wrap items-center gap-2">
          <button type="submit" className={primaryButton} disabled={blocked}>
            {state.saving ? "Adding…" : "Add class"}
          </button>
          {!first && (
            <button type="button" className={secondaryButton} disabled={state.saving} onClick={() => model.cancelAdding()}>
              Cancel
            </button>
          )}
          {state.addStatus && (
            <p role="alert" className="text-sm text-red-700">
              {state.addStatus}
            </p>
          )}
        </div>
      </form>
    </div>
  );
}
