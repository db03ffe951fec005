import type { ConnectedApp } from "@tarvik/api/records";
import { dayLabel } from "../shared/logic/time-texts";
import type { Connector } from "../your-ai/apps";
import type { ConnectedAppsState } from "./connected-apps-model";

// The AI apps tab's rows: the four known apps, connected or not, then any other connected app.

export interface AppRow {
  connector: Connector;
  connected: ConnectedApp | null;
  fact: string;
}

export function connectorFact(connector: Connector): string {
  if (connector.paid) return "Paid plans";
  if (connector.personal) return "Personal account";
  return connector.prefilled ? "One click" : "Paste the address";
}

const pad = (n: number) => String(n).padStart(2, "0");

export function connectedFact(app: ConnectedApp, now_ms: number): string {
  const at = new Date(app.granted_at);
  if (Number.isNaN(at.getTime())) return "Connected";
  const label = dayLabel(`${at.getFullYear()}-${pad(at.getMonth() + 1)}-${pad(at.getDate())}`, now_ms);
  return `Connected ${label === "Today" || label === "Yesterday" ? label.toLowerCase() : label}`;
}

export function appRows(state: ConnectedAppsState, connectors: readonly Connector[], now_ms: number): { rows: AppRow[]; others: ConnectedApp[] } {
  const apps = state.status === "ready" ? state.apps : [];
  const matched = new Set<ConnectedApp>();
  const rows = connectors.map((connector) => {
    const connected = apps.find((app) => app.name.trim().toLowerCase() === connector.name.toLowerCase()) ?? null;
    if (connected) matched.add(connected);
    return { connector, connected, fact: connected ? connectedFact(connected, now_ms) : connectorFact(connector) };
  });
  return { rows, others: apps.filter((app) => !matched.has(app)) };
}
