import { useEffect, useEffectEvent, useMemo, useState } from "react";
import { useStore } from "zustand";
import type { ImportScreenProps } from "../main/screens/import";
import { primaryButton, secondaryButton } from "../main/controls";
import { Icon } from "../ui/icon";
import { Spinner } from "../ui/spinner";
import { BrowserSteps, CourseList, ImportProblem, OnlyReadsNote, SystemSubtitle } from "./course-parts";
import { ImportModel } from "./import-model";
import { allAdded, classCount, importView } from "./import-texts";

// The import page reached from "Add a class".
export function ImportPage({ api, platform, onBack, onImported }: ImportScreenProps) {
  const model = useMemo(() => new ImportModel({ api, openLink: (url) => platform.links.open(url), deepLinks: platform.deepLinks }), [api, platform]);
  const skip = useEffectEvent(() => onBack());
  useEffect(() => {
    model.open(() => skip());
    return () => model.close();
  }, [model]);
  const state = useStore(model.store);
  const imported = useEffectEvent(() => onImported());
  useEffect(() => {
    if (state.phase === "done") imported();
  }, [state.phase]);
  const [asking, setAsking] = useState(false);
  const lms = state.lms;
  const found = importView(state.phase) === "found";
  return (
    <section aria-label="Bring your classes" className="flex h-full flex-col bg-stone-50">
      <div className="min-h-0 flex-1 overflow-y-auto">
        <div className="mx-auto flex w-full max-w-3xl flex-col gap-6 px-6 py-8 sm:px-10">
          <button type="button" onClick={onBack} className="flex items-center gap-1 self-start rounded-lg py-1 pr-2 text-sm font-medium text-stone-500 hover:text-stone-900">
            <Icon name="chevron.left" size={16} />
            Add a class
          </button>
          <h1 className="text-4xl font-semibold tracking-tight text-stone-900">{found ? `Found ${classCount(lms?.courses.length ?? 0)}.` : "Bring your classes."}</h1>
          <SystemSubtitle lms={lms?.lms ?? null} ending={found ? "." : ", in one click."} />
          {found ? <CourseList model={model} /> : state.phase === "waiting" ? <BrowserSteps model={model} /> : <OnlyReadsNote />}
        </div>
      </div>
      <footer className="flex shrink-0 flex-wrap items-center gap-3 border-t border-stone-200 bg-white px-6 py-3 sm:px-10">
        <div className="min-w-0 flex-1">
          <ImportProblem model={model} />
        </div>
        {lms?.paired &&
          (asking ? (
            <span className="flex items-center gap-2">
              <span className="text-sm text-stone-600">Disconnect {lms.lms === "blackboard" ? "Blackboard" : "Canvas"}?</span>
              <button type="button" className={secondaryButton} onClick={() => setAsking(false)}>
                Cancel
              </button>
              <button
                type="button"
                className={`${primaryButton} bg-red-600 hover:bg-red-700`}
                onClick={() => {
                  setAsking(false);
                  void model.disconnect();
                }}
              >
                Disconnect
              </button>
            </span>
          ) : (
            <button type="button" className={secondaryButton} onClick={() => setAsking(true)}>
              Disconnect
            </button>
          ))}
        {found && !allAdded(lms) && (
          <button type="button" className={primaryButton} aria-busy={state.phase !== "found"} disabled={state.phase === "found" && state.picked.length === 0} onClick={() => void model.importPicked()}>
            {state.phase !== "found" && <Spinner />}
            Add these
          </button>
        )}
        {!found && state.phase !== "waiting" && (
          <button type="button" className={primaryButton} aria-busy={state.phase === "opening"} onClick={() => void model.connect()}>
            {state.phase === "opening" && <Spinner />}
            Connect
          </button>
        )}
      </footer>
    </section>
  );
}
