import { createStore, type StoreApi } from "zustand/vanilla";
import type { ApiClient } from "@tarvik/api/client";
import type { Os } from "../platform/chords";
import type { Platform } from "../platform/bridge";
import { appById, appIdOfName, connectors, OUTSIDE_APPS, type AppId } from "./apps";
import { logFailure } from "../platform/page-log";

export interface YourAiState {
  app: AppId | null;
  connected: AppId[];
  tarvik: boolean;
  copied: AppId | null;
  connecting: AppId | null;
  transcript: boolean;
}

export interface BuiltRequest {
  connected: string;
  pasted: string;
}

export type Outcome = "asked" | "pasted" | "connecting" | null;

export interface YourAiDeps {
  api: Pick<ApiClient, "listConnectedApps">;
  platform: Pick<Platform, "settings" | "clipboard" | "links" | "os">;
  mcpUrl: string;
  // Usage reports: a setting that changed, and an action.
  changed?: (setting: string, value: string) => void;
  tap?: (action: string) => void;
}

export interface LectureFacts {
  className: string;
  date: string;
  lectureId: string;
  text: string;
}

export const LANDING_QUESTION = "Help me study this lecture.";

export function buildRequest(question: string, lecture: LectureFacts): BuiltRequest {
  const which = lecture.className.trim() === "" ? "my lecture" : `my ${lecture.className.trim()} lecture`;
  return {
    connected: `Use Tarvik to read ${which} from ${lecture.date} (lecture id ${lecture.lectureId}). ${question}`,
    pasted: `${question}\n\nMy lecture, recorded with Tarvik, is below.\n\n${lecture.text}`,
  };
}

const NO_FLAGS = { copied: null, connecting: null, transcript: false } as const;

// The student's outside AI app: which one, whether it is connected, and the flows that send a lecture to it.
export class YourAiModel {
  readonly store: StoreApi<YourAiState>;
  readonly os: Os;

  constructor(private readonly deps: YourAiDeps) {
    this.os = deps.platform.os;
    this.store = createStore<YourAiState>(() => ({ app: null, connected: [], tarvik: false, ...NO_FLAGS }));
  }

  get state(): YourAiState {
    return this.store.getState();
  }

  // The chosen app when it is connected, else the first connected one.
  connectedApp(): AppId | null {
    const { app, connected } = this.state;
    if (app !== null && connected.includes(app)) return app;
    return connected[0] ?? null;
  }

  shownApp(): AppId {
    return this.connectedApp() ?? this.state.app ?? "chatgpt";
  }

  offersConnect(): boolean {
    return this.connectedApp() === null && appById(this.shownApp()).connects !== "no";
  }

  async load() {
    const [settings, apps] = await Promise.allSettled([this.deps.platform.settings.read(), this.deps.api.listConnectedApps()]);
    if (settings.status === "fulfilled") this.store.setState({ app: settings.value.yourAi, tarvik: settings.value.tarvikAi });
    if (apps.status === "fulfilled") {
      const ids = apps.value.apps.map((app) => appIdOfName(app.name)).filter((id): id is AppId => id !== null);
      this.store.setState({ connected: OUTSIDE_APPS.map((app) => app.id).filter((id) => ids.includes(id)) });
    }
  }

  send(request: BuiltRequest): Outcome {
    this.remember(this.shownApp());
    return this.connectedApp() !== null ? this.open(request) : this.paste(request);
  }

  open(request: BuiltRequest): Outcome {
    const app = this.connectedApp();
    if (app === null) return null;
    this.store.setState({ ...NO_FLAGS });
    this.openLink(appById(app).ask(request.connected));
    this.deps.tap?.("your_ai_open");
    return "asked";
  }

  connect(): Outcome {
    if (!this.offersConnect()) return null;
    const app = this.shownApp();
    this.remember(app);
    this.copy(this.deps.mcpUrl, { ...NO_FLAGS, connecting: app }, { connecting: null });
    this.openLink(connectors(this.deps.mcpUrl).find((connector) => connector.app === app)!.address);
    this.deps.tap?.("your_ai_connect");
    return "connecting";
  }

  pick(app: AppId) {
    const changed = app !== this.state.app;
    this.store.setState({ ...NO_FLAGS, app });
    if (changed) this.writeApp(app);
  }

  copyTranscript(text: string) {
    this.copy(text, { ...NO_FLAGS, transcript: true }, { transcript: false });
    this.deps.tap?.("transcript_copy");
  }

  setTarvik(on: boolean) {
    this.store.setState({ tarvik: on });
    this.deps.platform.settings.write({ tarvikAi: on }).catch(logFailure("remember the Tarvik AI choice"));
    this.deps.changed?.("tarvik_ai", on ? "on" : "off");
  }

  settle() {
    const { copied, connecting, transcript } = this.state;
    if (copied !== null || connecting !== null || transcript) this.store.setState({ ...NO_FLAGS });
  }

  statusNote(): string | null {
    const { copied, connecting } = this.state;
    if (copied !== null) return `Lecture copied. Press ${this.os === "macos" ? "⌘V" : "Ctrl+V"} in ${appById(copied).name}.`;
    if (connecting === "claude") return "Finish in Claude, then come back.";
    if (connecting !== null) return `Address copied. Paste it in ${appById(connecting).name}.`;
    return null;
  }

  private paste(request: BuiltRequest): Outcome {
    const app = this.shownApp();
    this.copy(request.pasted, { ...NO_FLAGS, copied: app }, { copied: null });
    this.openLink(appById(app).home);
    this.deps.tap?.("your_ai_paste");
    return "pasted";
  }

  private remember(app: AppId) {
    if (this.state.app !== null) return;
    this.store.setState({ app });
    this.writeApp(app);
  }

  private writeApp(app: AppId) {
    this.deps.platform.settings.write({ yourAi: app }).catch(logFailure("remember the chosen AI app"));
    this.deps.changed?.("your_ai", app);
  }

  // Sets the flag at once; a failed copy takes it back so no note shows.
  private copy(text: string, flags: Partial<YourAiState>, undo: Partial<YourAiState>) {
    this.store.setState(flags);
    const set = this.state;
    this.deps.platform.clipboard.writeText(text).catch(() => {
      if (this.state === set) this.store.setState(undo);
    });
  }

  private openLink(address: string) {
    this.deps.platform.links.open(address).catch(logFailure("open a link"));
  }
}
