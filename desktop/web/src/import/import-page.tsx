import { useEffect, useEffectEvent, useMemo, useState } from "react";
import { useStore } from "zustand";
import type { ApiClient } from "@tarvik/api/client";
import type { Platform } from "../platform/bridge";
import { primaryButton, quietButton, secondaryButton } from "../shared/ui/controls";
import { Icon } from "../shared/ui/icon";
import { Spinner } from "../shared/ui/spinner";
import { BrowserSteps, CourseList, ImportProblem, OnlyReadsNote, SystemSubtitle } from "./course-parts";
import { ImportModel } from "./import-model";
import { allAdded, classCount, importView, systemName } from "./import-texts";

const dangerButton = primaryButton.replace("bg-stone-900", "bg-red-600").replace("hover:bg-stone-700", "hover:bg-red-700");

export interface ImportPageProps {
  api: ApiClient;
  platform: Platform;
  onBack(): void;
  // After classes came in: the home model reloads its class list.
  onImported(): void;
}

// The course-system import page reached from "Add a class"; it takes the tarvik://canvas/done and
// tarvik://canvas/skip links itself while it is on screen.
export function ImportPage({ api, platform, onBack, onImported }: ImportPageProps) {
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
  const primary =
    found && !allAdded(lms) ? (
      <button type="button" className={primaryButton} aria-busy={state.phase !== "found"} disabled={state.phase === "found" && state.picked.length === 0} onClick={() => void model.importPicked()}>
        {state.phase !== "found" && <Spinner />}
        Add these
      </button>
    ) : !found && state.phase !== "waiting" ? (
      <button type="button" className={primaryButton} aria-busy={state.phase === "opening"} onClick={() => void model.connect()}>
        {state.phase === "opening" && <Spinner />}
        Connect
      </button>
    ) : null;
  return (
    <section aria-label="Bring your classes" className="flex flex-col gap-6">
      <button type="button" onClick={onBack} className="-ml-1 flex items-center gap-1 self-start rounded-lg py-1 pr-2 text-sm font-medium text-stone-500 hover:text-stone-900">
        <Icon name="chevron.left" size={16} />
        Add a class
      </button>
      <h1 className="text-3xl font-semibold tracking-tight text-stone-900 sm:text-4xl">{found ? `Found ${classCount(lms?.courses.length ?? 0)}.` : "Bring your classes."}</h1>
      <SystemSubtitle lms={lms?.lms ?? null} ending={found ? "." : ", in one click."} />
      {found ? <CourseList model={model} /> : state.phase === "waiting" ? <BrowserSteps model={model} /> : <OnlyReadsNote />}
      {(state.problem || lms?.paired || primary) && (
        <footer className="sticky bottom-0 flex flex-wrap items-center gap-3 rounded-2xl border border-stone-200 bg-white/95 px-4 py-3 shadow-sm backdrop-blur">
          {/* Leaving the course system stands apart from bringing classes in, at the other end of the bar. */}
          {lms?.paired &&
            (asking ? (
              <span className="flex flex-wrap items-center gap-2">
                <span className="text-sm text-stone-600">Disconnect {systemName(lms.lms)}?</span>
                <button type="button" className={secondaryButton} onClick={() => setAsking(false)}>
                  Cancel
                </button>
                <button
                  type="button"
                  className={dangerButton}
                  onClick={() => {
                    setAsking(false);
                    void model.disconnect();
                  }}
                >
                  Disconnect
                </button>
              </span>
            ) : (
              <button type="button" className={quietButton} onClick={() => setAsking(true)}>
                Disconnect
              </button>
            ))}
          <div className="min-w-0 flex-1 basis-48">
            <ImportProblem model={model} />
          </div>
          {!asking && primary}
        </footer>
      )}
    </section>
  );
}
