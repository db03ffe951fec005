import { useEffect, useState } from "react";
import { useStore } from "zustand";
import type { Clock } from "../shared/logic/clock";
import { smallButton, smallPrimaryButton } from "../shared/ui/controls";
import { smallDangerButton } from "../shared/ui/setting-controls";
import { Spinner } from "../shared/ui/spinner";
import { BrowserSteps, CourseList, ImportProblem, OnlyReadsNote } from "./course-parts";
import type { ImportModel } from "./import-model";
import { allAdded, classCount, courseCount, importView, syncText, systemMarks, systemName } from "./import-texts";
import { SystemMark } from "./marks";

// The school's course system in the settings dialog.
export function SchoolRows({ model, clock }: { model: ImportModel; clock: Clock }) {
  const state = useStore(model.store);
  const [picking, setPicking] = useState(false);
  const [asking, setAsking] = useState(false);
  const lms = state.lms;
  const name = systemName(lms?.lms ?? null);
  const found = importView(state.phase) === "found";
  const paired = lms?.paired === true;

  // Reaching the end of an import closes the picking and reads the list again.
  const [seenPhase, setSeenPhase] = useState(state.phase);
  if (seenPhase !== state.phase) {
    setSeenPhase(state.phase);
    if (state.phase === "done") setPicking(false);
  }
  useEffect(() => {
    if (state.phase === "done") void model.refresh();
  }, [state.phase, model]);

  const host = lms?.origin ? new URL(lms.origin).host : null;
  const count = lms?.courses.length ?? 0;
  const disconnect = asking ? (
    <span className="flex items-center gap-1.5">
      <button type="button" className={smallButton} onClick={() => setAsking(false)}>
        Cancel
      </button>
      <button
        type="button"
        className={smallDangerButton}
        onClick={() => {
          setAsking(false);
          setPicking(false);
          void model.disconnect();
        }}
      >
        Disconnect
      </button>
    </span>
  ) : (
    <button type="button" className={smallButton} onClick={() => setAsking(true)}>
      Disconnect
    </button>
  );

  return (
    <div className="flex flex-col gap-5">
      <div className="flex flex-wrap items-center gap-x-4 gap-y-3 rounded-2xl border border-stone-200 bg-white px-4 py-3.5">
        <span className="flex shrink-0 items-center gap-1">
          {systemMarks(lms?.lms ?? null).map((mark) => (
            <SystemMark key={mark} mark={mark} size={28} />
          ))}
        </span>
        <span className="flex min-w-0 flex-1 flex-col">
          <span className="truncate text-[15px] font-medium text-stone-900">{found && host ? `${name} · ${host}` : name}</span>
          <span className="text-sm text-stone-500">
            {found ? (lms?.last_sync_at ? `${syncText(lms.last_sync_at, clock.now())} · ${courseCount(count)}` : courseCount(count)) : "Bring your classes in"}
          </span>
        </span>
        <span className="flex flex-wrap items-center gap-1.5">
          {found ? (
            <>
              <button type="button" className={smallButton} aria-busy={state.updating} onClick={() => void model.update()}>
                {state.updating && <Spinner size={14} />}
                Update
              </button>
              <button type="button" className={smallButton} onClick={() => setPicking(true)}>
                Pick classes
              </button>
              {disconnect}
            </>
          ) : (
            <>
              {state.phase !== "waiting" && (
                <button type="button" className={smallButton} aria-busy={state.phase === "opening"} onClick={() => void model.connect()}>
                  {state.phase === "opening" && <Spinner size={14} />}
                  Connect
                </button>
              )}
              {paired && disconnect}
            </>
          )}
        </span>
      </div>
      {picking && found && (
        <section aria-label={`Found ${classCount(count)} in ${name}`} className="flex flex-col gap-3 rounded-2xl border border-stone-200 bg-stone-50 p-4">
          <div className="flex flex-wrap items-center justify-between gap-2">
            <h3 className="text-[15px] font-semibold text-stone-900">
              Found {classCount(count)} in {name}
            </h3>
            <span className="flex items-center gap-1.5">
              {!allAdded(lms) && (
                <button
                  type="button"
                  className={smallPrimaryButton}
                  aria-busy={state.phase !== "found"}
                  disabled={state.phase === "found" && state.picked.length === 0}
                  onClick={() => void model.importPicked()}
                >
                  {state.phase !== "found" && <Spinner size={14} />}
                  Add these
                </button>
              )}
              <button type="button" className={smallButton} onClick={() => setPicking(false)}>
                Done
              </button>
            </span>
          </div>
          <ImportProblem model={model} />
          <CourseList model={model} />
        </section>
      )}
      {state.phase === "waiting" && <BrowserSteps model={model} />}
      {!picking && <ImportProblem model={model} />}
      <OnlyReadsNote />
    </div>
  );
}
