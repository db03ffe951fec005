import { useEffect, useState } from "react";
import { useStore } from "zustand";
import type { ConnectedApp } from "@tarvik/api/records";
import type { Clock } from "../shared/logic/clock";
import { AppMark } from "../your-ai/app-mark";
import { connectors, type Connector } from "../your-ai/apps";
import { Icon } from "../shared/ui/icon";
import { appRows, connectedFact } from "./app-rows";
import { smallButton } from "../shared/ui/controls";
import { smallDangerButton } from "../shared/ui/setting-controls";
import type { ConnectedAppsModel } from "./connected-apps-model";

// "AI apps": the outside AI apps connected to the account, and how to connect more.

export function AiAppsTab({ model, clock }: { model: ConnectedAppsModel; clock: Clock }) {
  const state = useStore(model.store);
  const list = connectors(model.serverUrl);
  const { rows, others } = appRows(state, list, clock.now());
  // Opening the tab loads the list; leaving it settles the copied mark.
  useEffect(() => {
    void model.load();
    return () => model.settle();
  }, [model]);
  const settle = () => model.settle();
  return (
    <div className="flex flex-col gap-5" onPointerDownCapture={settle} onKeyDownCapture={settle}>
      <header className="flex items-center gap-4 rounded-2xl bg-gradient-to-br from-sky-50 to-violet-50 px-5 py-4">
        <span aria-hidden className="flex -space-x-2">
          {list.map((connector) => (
            <span key={connector.app} className="rounded-[10px] ring-2 ring-white">
              <AppMark app={connector.app} size={36} className="rounded-[10px]" />
            </span>
          ))}
        </span>
        <h3 className="text-xl font-semibold tracking-tight text-stone-900">Tarvik in your AI.</h3>
      </header>
      <ul className="flex flex-col rounded-2xl border border-stone-200 bg-white px-4">
        {rows.map((row) => (
          <AppLine
            key={row.connector.app}
            tile={<AppMark app={row.connector.app} size={36} className="rounded-xl" />}
            name={row.connector.name}
            fact={row.fact}
            connected={row.connected !== null}
            copied={state.copied === row.connector.app}
            action={row.connected ? <RemoveButton model={model} app={row.connected} /> : <AddButton model={model} connector={row.connector} />}
          />
        ))}
        {others.map((app) => (
          <AppLine
            key={app.client_id}
            tile={<AppMark app={null} size={36} className="rounded-xl" />}
            name={app.name}
            fact={connectedFact(app, clock.now())}
            connected
            copied={false}
            action={<RemoveButton model={model} app={app} />}
          />
        ))}
        <li className="flex items-center gap-3 py-3">
          <span className="grid size-9 shrink-0 place-items-center rounded-xl bg-stone-100 text-stone-500">
            <Icon name="globe" size={18} />
          </span>
          <span className="flex min-w-0 flex-1 flex-col">
            <span className="text-[15px] font-medium text-stone-900">Any other AI</span>
            <span className="truncate font-mono text-xs text-stone-500">{model.serverUrl.replace(/^https:\/\//, "")}</span>
          </span>
          <button type="button" className={smallButton} onClick={() => void model.copy()}>
            <Icon name={state.copied === "address" ? "checkmark" : "doc.on.doc"} size={14} />
            {state.copied === "address" ? "Copied" : "Copy"}
          </button>
        </li>
      </ul>
      {state.message ? (
        <p role="alert" className="text-sm text-red-700">
          {state.message}
        </p>
      ) : (
        state.status === "unavailable" && <p className="text-sm text-stone-500">Unavailable offline.</p>
      )}
    </div>
  );
}

function AppLine({ tile, name, fact, connected, copied, action }: { tile: React.ReactNode; name: string; fact: string; connected: boolean; copied: boolean; action: React.ReactNode }) {
  return (
    <li className="flex items-center gap-3 border-b border-stone-100 py-3">
      {tile}
      <span className="flex min-w-0 flex-1 flex-col">
        <span className="text-[15px] font-medium text-stone-900">{name}</span>
        <span className={`flex items-center gap-1 text-sm ${connected || copied ? "text-emerald-700" : "text-stone-500"}`}>
          {(connected || copied) && <Icon name="checkmark" size={12} strokeWidth={2.4} />}
          {copied ? "Address copied" : fact}
        </span>
      </span>
      {action}
    </li>
  );
}

function AddButton({ model, connector }: { model: ConnectedAppsModel; connector: Connector }) {
  return (
    <button type="button" aria-label={`Add to ${connector.name}`} className={smallButton} onClick={() => void model.add(connector.app, connector.address)}>
      <Icon name="plus" size={12} strokeWidth={2.2} />
      Add
    </button>
  );
}

function RemoveButton({ model, app }: { model: ConnectedAppsModel; app: ConnectedApp }) {
  const [asking, setAsking] = useState(false);
  if (!asking) {
    return (
      <button type="button" className={smallButton} onClick={() => setAsking(true)}>
        Remove
      </button>
    );
  }
  return (
    <span className="flex items-center gap-1.5">
      <button type="button" className={smallButton} onClick={() => setAsking(false)}>
        Cancel
      </button>
      <button type="button" className={smallDangerButton} onClick={() => void model.remove(app.client_id)}>
        Remove
      </button>
    </span>
  );
}
