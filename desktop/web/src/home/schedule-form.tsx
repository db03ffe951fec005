import type { FormEvent } from "react";
import { smallButton, smallPrimaryButton } from "../shared/ui/controls";
import type { HomeModel, ScheduleEdit } from "./home-model";
import { scheduleError } from "./schedule";
import { ScheduleFieldset } from "./schedule-fieldset";

// The schedule of one class as a form of its own: inline on the home and class pages, or inside the dialog.
export function ScheduleForm({ model, edit, titled = true }: { model: HomeModel; edit: ScheduleEdit; titled?: boolean }) {
  const submit = (event: FormEvent) => {
    event.preventDefault();
    void model.saveSchedule();
  };
  return (
    <form onSubmit={submit} className="flex flex-col gap-4 rounded-2xl border border-stone-200 bg-white p-5" aria-label="When it meets">
      <ScheduleFieldset draft={edit.draft} titled={titled} onChange={(patch) => model.changeSchedule(patch)} />
      <div className="flex items-center gap-2">
        <button type="submit" className={smallPrimaryButton} disabled={edit.saving || scheduleError(edit.draft) !== null}>
          {edit.saving ? "Saving…" : "Save"}
        </button>
        <button type="button" className={smallButton} disabled={edit.saving} onClick={() => model.cancelSchedule()}>
          Cancel
        </button>
        {edit.status && (
          <p role="alert" className="text-sm text-red-700">
            {edit.status}
          </p>
        )}
      </div>
    </form>
  );
}
