import { useStore } from "zustand";
import { primaryButton, secondaryButton } from "../shared/ui/controls";
import { CoverFrame, CoverTitle } from "../shared/ui/cover/cover-frame";
import { Spinner } from "../shared/ui/spinner";
import { BrowserSteps, CourseList, ImportProblem, OnlyReadsNote, SystemSubtitle } from "./course-parts";
import type { ImportModel } from "./import-model";
import { allAdded, classCount, importView } from "./import-texts";

// The course-system step of the first-run set-up.
export function ImportStep({ model, at, of, onSkip, onBack }: { model: ImportModel; at: number; of: number; onSkip(): void; onBack(): void }) {
  const state = useStore(model.store);
  const lms = state.lms?.lms ?? null;
  const count = state.lms?.courses.length ?? 0;
  const found = importView(state.phase) === "found";
  const back = (
    <button type="button" className="ml-auto rounded-lg px-3 py-2 text-sm font-medium text-stone-500 hover:text-stone-900" onClick={onBack}>
      Back
    </button>
  );
  return (
    <CoverFrame tone="sand" label={found ? `Found ${classCount(count)}` : "Bring your classes"} at={at} of={of} mascot="corner">
      {found ? (
        <>
          <CoverTitle lines={[`Found ${classCount(count)}.`]} />
          <SystemSubtitle lms={lms} ending="." />
          <CourseList model={model} />
          <ImportProblem model={model} />
          <div className="flex flex-wrap items-center gap-2">
            {allAdded(state.lms) ? (
              <button type="button" className={primaryButton} onClick={onSkip}>
                Continue
              </button>
            ) : (
              <>
                <button
                  type="button"
                  className={primaryButton}
                  aria-busy={state.phase !== "found"}
                  disabled={state.phase === "found" && state.picked.length === 0}
                  onClick={() => void model.importPicked()}
                >
                  {state.phase !== "found" && <Spinner />}
                  Add these
                </button>
                <button type="button" className={secondaryButton} onClick={onSkip}>
                  Skip
                </button>
              </>
            )}
            {back}
          </div>
        </>
      ) : (
        <>
          <CoverTitle lines={["Bring your", "classes."]} />
          <SystemSubtitle lms={lms} ending=", in one click." />
          {state.phase === "waiting" ? <BrowserSteps model={model} /> : <OnlyReadsNote />}
          <ImportProblem model={model} />
          <div className="flex flex-wrap items-center gap-2">
            {state.phase !== "waiting" && (
              <button type="button" className={primaryButton} aria-busy={state.phase === "opening"} onClick={() => void model.connect()}>
                {state.phase === "opening" && <Spinner />}
                Connect
              </button>
            )}
            <button type="button" className={secondaryButton} onClick={onSkip}>
              Skip
            </button>
            {back}
          </div>
        </>
      )}
    </CoverFrame>
  );
}
