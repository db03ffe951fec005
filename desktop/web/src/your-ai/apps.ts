import type { YourAi } from "../platform/settings";

// The outside AI chat apps a lecture can be sent to, and how each one connects to the service's MCP server.

export type AppId = YourAi;
export type Connects = "paid" | "free" | "no";

export interface OutsideApp {
  id: AppId;
  name: string;
  connects: Connects;
  home: string;
  ask: (question: string) => string;
}

const withQuestion = (address: string) => (question: string) => `${address}?q=${encodeURIComponent(question)}`;

export const OUTSIDE_APPS: readonly OutsideApp[] = [
  { id: "chatgpt", name: "ChatGPT", connects: "paid", home: "https://chatgpt.com/", ask: withQuestion("https://chatgpt.com/") },
  { id: "claude", name: "Claude", connects: "free", home: "https://claude.ai/new", ask: withQuestion("https://claude.ai/new") },
  { id: "gemini", name: "Gemini", connects: "no", home: "https://gemini.google.com/app", ask: withQuestion("https://gemini.google.com/app") },
  { id: "grok", name: "Grok", connects: "paid", home: "https://grok.com/", ask: withQuestion("https://grok.com/") },
];

export const appById = (id: AppId): OutsideApp => OUTSIDE_APPS.find((app) => app.id === id)!;

export const isAppId = (value: unknown): value is AppId => OUTSIDE_APPS.some((app) => app.id === value);

// A display name maps to an app when, with white space runs made single and case ignored, it is the app's name.
export function appIdOfName(name: string): AppId | null {
  const wanted = name.trim().split(/\s+/).join(" ").toLowerCase();
  return OUTSIDE_APPS.find((app) => app.name.toLowerCase() === wanted)?.id ?? null;
}

export interface Connector {
  app: AppId;
  name: string;
  address: string;
  prefilled: boolean;
  paid: boolean;
  personal: boolean;
}

// Where each app adds a custom connector; Claude's page takes the name and the address filled in.
export function connectors(mcpUrl: string): Connector[] {
  const filled = [
    ["modal", "add-custom-connector"],
    ["connectorName", "Tarvik"],
    ["connectorUrl", mcpUrl],
    ["mcpName", "Tarvik"],
    ["mcpServerUrl", mcpUrl],
  ]
    .map(([key, value]) => `${key}=${encodeURIComponent(value!)}`)
    .join("&");
  return [
    { app: "claude", name: "Claude", address: `https://claude.ai/customize/connectors?${filled}`, prefilled: true, paid: false, personal: false },
    { app: "chatgpt", name: "ChatGPT", address: "https://chatgpt.com/#settings/Connectors", prefilled: false, paid: true, personal: false },
    { app: "gemini", name: "Gemini", address: "https://gemini.google.com/apps", prefilled: false, paid: false, personal: true },
    { app: "grok", name: "Grok", address: "https://grok.com/connectors", prefilled: false, paid: true, personal: false },
  ];
}
