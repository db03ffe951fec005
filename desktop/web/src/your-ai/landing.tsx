import clsx from "clsx";
import { useStore } from "zustand";
import { button } from "../shared/ui/buttons";
import { Icon } from "../shared/ui/icon";
import { AppMark } from "./app-mark";
import { appById, OUTSIDE_APPS } from "./apps";
import type { YourAiModel } from "./your-ai-model";

interface LandingProps {
  model: YourAiModel;
  // "{title} · {minutes} min · {n} cards", as far as known.
  line: string;
  loaded: boolean;
  send(): void;
  copyTranscript(): void;
  useTarvik(): void;
}

// The Ask view when the student sends lectures to an outside AI app.
export function YourAiLanding({ model, line, loaded, send, copyTranscript, useTarvik }: LandingProps) {
  const state = useStore(model.store);
  const connected = model.connectedApp();
  const shown = model.shownApp();
  const named = connected ?? state.app;
  const note = model.statusNote();
  return (
    <div className="h-full overflow-y-auto">
      <div className="mx-auto flex min-h-full max-w-[560px] flex-col items-center justify-center gap-6 px-8 py-10 text-center">
        <div className="flex items-center gap-3" aria-hidden>
          <span className="grid size-14 place-items-center rounded-2xl bg-sky-600 shadow-sm">
            <svg viewBox="0 0 32 32" width="34" height="34">
              <circle cx="11.5" cy="14" r="2.4" fill="white" />
              <circle cx="20.5" cy="14" r="2.4" fill="white" />
              <path d="M11.5 20.5q4.5 3.2 9 0" stroke="white" strokeWidth="2" strokeLinecap="round" fill="none" />
            </svg>
          </span>
          <span className="flex gap-1 text-stone-300">
            <span className="size-1.5 rounded-full bg-current" />
            <span className="size-1.5 rounded-full bg-current" />
            <span className="size-1.5 rounded-full bg-current" />
          </span>
          <AppMark app={shown} size={56} className="rounded-2xl shadow-sm" />
        </div>
        <div className="flex flex-col gap-2">
          <p className="text-sm text-stone-500">{line}</p>
          <h2 className="text-[26px] font-semibold tracking-tight text-stone-900">Send this lecture to {named ? appById(named).name : "your AI"}</h2>
        </div>
        {connected === null && (
          <fieldset className="flex flex-col items-center gap-2">
            <legend className="mb-2 text-xs font-semibold tracking-wide text-stone-500 uppercase">Send to</legend>
            <div className="flex flex-wrap justify-center gap-2">
              {OUTSIDE_APPS.map((app) => (
                <button
                  key={app.id}
                  type="button"
                  aria-pressed={app.id === shown}
                  onClick={() => model.pick(app.id)}
                  className={clsx(
                    "flex items-center gap-2 rounded-full border px-3 py-1.5 text-sm font-medium transition",
                    app.id === shown ? "border-stone-900 bg-stone-900 text-white" : "border-stone-200 bg-white text-stone-700 hover:border-stone-300",
                  )}
                >
                  <AppMark app={app.id} size={18} />
                  {app.name}
                </button>
              ))}
            </div>
          </fieldset>
        )}
        <div className="flex flex-wrap justify-center gap-2">
          <button type="button" disabled={!loaded} className={button({ kind: "primary" })} onClick={send}>
            <Icon name="arrow.up.right" size={15} /> Send to {appById(shown).name}
          </button>
          <button type="button" disabled={!loaded} className={button()} onClick={copyTranscript}>
            <Icon name={state.transcript ? "checkmark" : "doc.on.doc"} size={15} />
            {state.transcript ? "Copied" : "Copy transcript"}
          </button>
        </div>
        <p role="status" className="min-h-5 text-sm font-medium text-emerald-700">
          {note}
        </p>
        {model.offersConnect() && (
          <button type="button" className="flex items-center gap-1.5 text-sm font-medium text-sky-700 hover:underline" onClick={() => model.connect()}>
            <Icon name="key" size={14} /> Connect so it reads every class
          </button>
        )}
        <p className="text-sm text-stone-500">
          Or{" "}
          <button type="button" className="font-medium text-sky-700 underline-offset-2 hover:underline" onClick={useTarvik}>
            use Tarvik AI instead
          </button>
        </p>
      </div>
    </div>
  );
}
