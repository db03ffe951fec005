// The program's updates as the main window shows them: the model the root starts once the student's state is
// known, the offer for the sidebar button, the notices over the app and the version row of the settings.
import { useEffect, useMemo } from "react";
import { useStore } from "zustand";
import type { UpdatesModel } from "./updates-model";
import { BrandMark } from "../shared/ui/brand";
import type { Phase } from "../auth/identity";
import type { Stage } from "../lecture/stage";

export interface UpdateOffer {
  // A version ready to install, or null.
  offered: string | null;
  installing: boolean;
  install(): void;
}

export interface Updates {
  // The update state is known: the window may show.
  known: boolean;
  offer: UpdateOffer;
  model: UpdatesModel;
}

// Starts the window's updates model once the student's state is known, and follows its offer.
export function useUpdates(model: UpdatesModel, stage: Stage, phase: Phase): Updates {
  const known = phase !== "loading";
  useEffect(() => {
    if (!known) return;
    void model.settle();
    // A lecture that runs or starts keeps every install away.
    const busy = () => stage.store.getState().live || stage.store.getState().starting;
    const onEnded = (callback: () => void) => stage.onEnded(() => callback());
    // Started once, when the student's state is first known.
    return model.watch(onEnded, busy);
  }, [model, stage, known]);
  useEffect(
    () =>
      stage.store.subscribe((state, before) => {
        if ((state.starting && !before.starting) || (state.live && !before.live)) model.lectureStarted();
      }),
    [model, stage],
  );
  const state = useStore(model.store);
  const offer = useMemo<UpdateOffer>(
    () => ({ offered: state.offered, installing: state.installing, install: () => model.update() }),
    [model, state.offered, state.installing],
  );
  return { known: state.updated !== undefined, offer, model };
}

// The home screen's sidebar button while an update is offered.
export function UpdateButton({ offer }: { offer: UpdateOffer }) {
  if (!offer.offered) return null;
  return (
    <button
      type="button"
      onClick={offer.install}
      disabled={offer.installing}
      aria-label={offer.installing ? "Restarting to update Tarvik" : "Restart to update Tarvik"}
      className="flex w-full items-center justify-center gap-2 rounded-xl bg-sky-600 px-3 py-2 text-sm font-medium text-white shadow-sm transition-colors hover:bg-sky-700 disabled:bg-sky-600/70"
    >
      {offer.installing ? "Updating…" : "Update now"}
    </button>
  );
}

const NOTICE = "pointer-events-auto flex items-center gap-3 rounded-2xl border border-stone-200 bg-white/95 py-2.5 pr-4 pl-3 text-sm font-medium text-stone-800 shadow-lg backdrop-blur";

// The notices over the app: while an update installs, and once after the program came back updated.
export function UpdateNotice({ updates }: { updates: Updates }) {
  const { updating, updated } = useStore(updates.model.store);
  if (updating === null && !updated) return null;
  return (
    <div className="pointer-events-none fixed inset-x-0 bottom-5 z-40 flex justify-center">
      {updating !== null ? (
        <div role="status" aria-busy="true" className={`${NOTICE} relative overflow-hidden`}>
          <BrandMark size={26} />
          <span>Updating to {updating}…</span>
          <span
            aria-hidden="true"
            data-testid="update-seen"
            onAnimationEnd={() => updates.model.seen()}
            className="tv-update-seen absolute inset-x-0 bottom-0 h-0.5 origin-left bg-sky-500"
          />
        </div>
      ) : (
        <button
          type="button"
          aria-label={`Updated to ${updated}. Dismiss`}
          onClick={() => updates.model.dismiss()}
          onAnimationEnd={() => updates.model.dismiss()}
          className={`${NOTICE} tv-update-done hover:bg-stone-50`}
        >
          <BrandMark size={26} />
          <span>Updated to {updated}</span>
        </button>
      )}
    </div>
  );
}

// The settings' version row: the running version, an offer, or a check the student asks for.
export function VersionRow({ model, live }: { model: UpdatesModel; live: boolean }) {
  const { looking, offered, version, latest, updating } = useStore(model.store);
  let status: string;
  if (looking) status = "Looking…";
  else if (offered !== null) status = `${offered} is ready${live ? " · After class" : ""}`;
  else if (version !== null) status = latest ? `${version} · Up to date` : version;
  else status = "Development build";
  const button = "h-9 rounded-lg border border-stone-300 bg-white px-3 text-sm font-medium text-stone-800 hover:bg-stone-50 disabled:text-stone-400";
  return (
    <div className="flex flex-wrap items-center justify-end gap-3">
      <span className="text-sm text-stone-600" aria-live="polite">
        {status}
      </span>
      {offered !== null
        ? !live && (
            <button type="button" className={button} aria-busy={updating !== null} onClick={() => model.update()}>
              Update
            </button>
          )
        : (
            <button type="button" className={button} disabled={looking || version === null} onClick={() => void model.lookNow()}>
              Look for a newer version
            </button>
          )}
    </div>
  );
}
