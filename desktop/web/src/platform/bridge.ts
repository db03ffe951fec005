import { realClock, type Clock } from "../shared/logic/clock";
import { displayChord, DEFAULT_KEYS, type LectureKeys, type Os } from "./chords";
import { WindowEvents, type Unsubscribe } from "./events";
import { nativeIpc, SHELL_COMMANDS, type ShellIpc } from "./ipc";
import { isWebLink } from "./links";
import { trackPresence, type Presence } from "./presence";
import { DeviceSettingsStore, type DeviceSettings, type SettingsPatch } from "./settings";
import { noUpdates, type UpdateSource } from "./update-source";
import { windowWithoutSignIn, type SignInClient } from "./sign-in";
import { readCaptureState, type CaptureState } from "./capture-state";
import { shownBrowserName } from "./browser-words";
import { logFailure } from "./page-log";

// Records whose fields other parts of the UI own are passed through as given.
export type Microphone = "built-in" | "default" | { deviceId: string };
export interface CaptureOptions {
  venue: "room" | "video-call";
  microphone: Microphone;
  sessionUrl: string;
  sessionToken: string;
  lectureId: string;
  sessionId: string;
  keys?: LectureKeys | null;
}
export type Anchor = "notch" | "top";
export type PanelSize = boolean | "wide";
export type FreezeView = Record<string, unknown>;
export type UsageEvent = Record<string, unknown> & { event: string };

export interface Platform {
  os: Os;
  capture: {
    start(options: CaptureOptions): Promise<unknown>;
    stop(): Promise<unknown>;
    requestMicrophone(): Promise<unknown>;
    requestSystemAudio(): Promise<unknown>;
    microphones(): Promise<unknown[]>;
    onState(callback: (state: CaptureState) => void): Unsubscribe;
    onSessionMessage(callback: (payload: unknown) => void): Unsubscribe;
    onRejected(callback: (payload: unknown) => void): Unsubscribe;
    cardFeedback(atMs: number, useful: boolean): Promise<unknown>;
    cardDismissed(atMs: number, trigger: "name" | "question" | "assist"): Promise<unknown>;
    pinProfessor(segmentId: string): Promise<unknown>;
    catchUp(windowMin: number): Promise<unknown>;
    suggest(): Promise<unknown>;
    keepGoing(): Promise<unknown>;
    setMode(mode: "lecture" | "discussion"): Promise<unknown>;
    assist(): Promise<unknown>;
    onAssist(callback: () => void): Unsubscribe;
    assistShortcut: string;
    setKeys(keys: LectureKeys): Promise<unknown>;
    tryKeys(chord: string): Promise<unknown>;
  };
  mascot: {
    show(anchor: Anchor, spot?: unknown): Promise<unknown>;
    hide(): Promise<unknown>;
    openPanel(big?: PanelSize): Promise<unknown>;
    fitPanel(body: number, big?: PanelSize): Promise<unknown>;
    closePanel(): Promise<unknown>;
    onPlacement(callback: (placement: unknown) => void): Unsubscribe;
    placed(): Promise<unknown>;
    onLeave(callback: () => void): Unsubscribe;
    onHover(callback: (hovered: boolean) => void): Unsubscribe;
    slide(dx: number, dy: number): Promise<unknown>;
    slideEnd(): Promise<unknown>;
    onTuck(callback: () => void): Unsubscribe;
    onOutside(callback: () => void): Unsubscribe;
  };
  mainWindow: {
    show(): Promise<unknown>;
    hide(): Promise<unknown>;
    flyToNotch(): Promise<unknown>;
    fullBleed(on: boolean): Promise<unknown>;
    layout(layout: "full" | "side" | "mini"): Promise<unknown>;
    // The title-bar double click's toggle, and whether the window is maximized now.
    toggleMaximize(): Promise<unknown>;
    isMaximized(): Promise<boolean>;
    onPresence(callback: (presence: Presence) => void): Unsubscribe;
  };
  deepLinks: { onOpen(callback: (url: string) => void): Unsubscribe };
  links: { open(url: string): Promise<void> };
  // The name of the student's default browser; null when there is none or it cannot be read.
  browser: { name(): Promise<string | null> };
  clipboard: { writeText(text: string): Promise<void> };
  secureStore: {
    get(key: string): Promise<string | null>;
    set(key: string, value: string): Promise<void>;
    delete(key: string): Promise<void>;
  };
  settings: {
    read(): Promise<DeviceSettings>;
    write(patch: SettingsPatch): Promise<DeviceSettings>;
    onChanged(callback: (settings: DeviceSettings) => void): Unsubscribe;
  };
  loginItem: { enabled(): Promise<boolean>; setEnabled(on: boolean): Promise<unknown> };
  // Quits the program; during a lecture the program asks the student first.
  app: { quit(): Promise<unknown> };
  freeze: {
    show(view: FreezeView): Promise<unknown>;
    update(view: FreezeView): Promise<void>;
    hide(): Promise<unknown>;
    putAway(): Promise<unknown>;
    onUpdate(callback: (view: FreezeView) => void): Unsubscribe;
    onAsked(callback: () => void): Unsubscribe;
    onPutAway(callback: () => void): Unsubscribe;
    onView(callback: (view: FreezeView) => void): Unsubscribe;
  };
  usage: { relay(event: UsageEvent): Promise<void>; onRelayed(callback: (event: UsageEvent) => void): Unsubscribe };
  auth: SignInClient;
  updates: UpdateSource;
}

export type PlatformCore = Omit<Platform, "auth" | "updates">;

export interface PlatformInputs {
  ipc?: ShellIpc;
  userAgent?: string;
  authFactory?: (core: PlatformCore) => SignInClient;
  updatesFactory?: (core: PlatformCore) => UpdateSource;
  clock?: Clock;
  host?: Window;
}

// The freeze page's first view, injected by the native side when it creates the window.
declare global {
  interface Window {
    __TV_FREEZE__?: FreezeView | null;
  }
}

// "windows" when the user agent names Windows, "linux" when it names Linux or X11 (as WebKitGTK's and chromium's
// do here), else "macos".
export function osOfUserAgent(userAgent: string): Os {
  if (userAgent.includes("Windows")) return "windows";
  if (/\b(Linux|X11)\b/.test(userAgent) && !userAgent.includes("Android")) return "linux";
  return "macos";
}

export function buildPlatform(inputs: PlatformInputs = {}): Platform {
  const ipc = inputs.ipc ?? nativeIpc();
  const host = inputs.host ?? (typeof window === "undefined" ? undefined : window);
  const clock = inputs.clock ?? realClock;
  const userAgent = inputs.userAgent ?? (typeof navigator === "undefined" ? "" : navigator.userAgent);
  const os = osOfUserAgent(userAgent);
  const events = new WindowEvents(ipc);
  const invoke = (cmd: string, args?: Record<string, unknown>) => ipc.invoke(cmd, args);
  const on = (event: string, callback: (payload: unknown) => void) => events.listen(event, callback);
  const signal = (event: string, callback: () => void) => events.listen(event, () => callback());
  const emitQuietly = (event: string, payload: unknown) => events.emit(event, payload).catch(logFailure(`send ${event}`));

  const secureStore: Platform["secureStore"] = {
    get: async (key) => {
      const value = await invoke("secure_get", { key });
      return typeof value === "string" ? value : null;
    },
    set: async (key, value) => void (await invoke("secure_set", { key, value })),
    delete: async (key) => void (await invoke("secure_delete", { key })),
  };
  const writerId = `${ipc.label}:${Math.random().toString(36).slice(2)}`;
  const settings = new DeviceSettingsStore(secureStore, events, writerId);

  const core: PlatformCore = {
    os,
    capture: {
      start: (options) => invoke("capture_start", { options }),
      stop: () => invoke("capture_stop"),
      requestMicrophone: () => invoke("request_microphone"),
      requestSystemAudio: () => invoke("request_system_audio"),
      microphones: () => invoke("microphones").then((list) => (Array.isArray(list) ? list : []), () => []),
      onState: (callback) => {
        // A page that loads while a lecture runs (after its web process was lost, say) hears of it from the capture
        // state the native side holds, unless a report arrived first.
        let heard = false;
        return events.listen(
          "capture://state",
          (payload) => {
            heard = true;
            const state = readCaptureState(payload);
            if (state) callback(state);
          },
          () =>
            void invoke("capture_state").then(
              (answer) => {
                const state = heard ? null : readCaptureState(answer);
                if (state) callback(state);
              },
              // The next report brings the state; until then the page shows what it had.
              () => undefined,
            ),
        );
      },
      onSessionMessage: (callback) => on("session://message", callback),
      onRejected: (callback) => on("session://rejected", callback),
      cardFeedback: (atMs, useful) => invoke("card_feedback", { atMs, useful }),
      cardDismissed: (atMs, trigger) => invoke("card_dismissed", { atMs, trigger }),
      pinProfessor: (segmentId) => invoke("pin_professor", { segmentId }),
      catchUp: (windowMin) => invoke("catch_up", { windowMin }),
      suggest: () => invoke("suggest"),
      keepGoing: () => invoke("keep_going"),
      setMode: (mode) => invoke("set_mode", { mode }),
      assist: () => invoke("assist"),
      onAssist: (callback) => signal("assist://asked", callback),
      assistShortcut: displayChord(DEFAULT_KEYS.assist, os),
      setKeys: (keys) => invoke("keys_set", { keys }),
      tryKeys: (chord) => invoke("keys_try", { chord }),
    },
    mascot: {
      show: (anchor, spot) => invoke("mascot_show", { anchor, spot: spot ?? null }),
      hide: () => invoke("mascot_hide"),
      openPanel: (big = false) => invoke("panel_open", { big }),
      fitPanel: (body, big = false) => invoke("panel_fit", { body, big }),
      closePanel: () => invoke("panel_close"),
      onPlacement: (callback) => on("mascot://placement", callback),
      placed: () => invoke("mascot_placement"),
      onLeave: (callback) => signal("mascot://leave", callback),
      onHover: (callback) => on("mascot://hover", (flag) => callback(flag === true)),
      slide: (dx, dy) => invoke("mascot_slide", { dx, dy }),
      slideEnd: () => invoke("mascot_slide_end"),
      onTuck: (callback) => signal("mascot://tuck", callback),
      onOutside: (callback) => signal("mascot://outside", callback),
    },
    mainWindow: {
      show: () => invoke("main_show"),
      hide: () => invoke("main_hide"),
      flyToNotch: () => invoke("main_fly_to_notch"),
      fullBleed: (on) => invoke("main_full_bleed", { on }),
      layout: (layout) => invoke("main_layout", { layout }),
      toggleMaximize: () => invoke(SHELL_COMMANDS.toggleMaximize),
      isMaximized: () => invoke(SHELL_COMMANDS.isMaximized).then((answer) => answer === true),
      onPresence: (callback) => {
        if (!host) return () => undefined;
        const isShown = () => invoke(SHELL_COMMANDS.isVisible).then((answer) => answer !== false);
        return trackPresence({ isShown, clock, win: host, doc: host.document }, callback);
      },
    },
    deepLinks: { onOpen: (callback) => on("link://opened", (url) => callback(String(url))) },
    links: {
      open: async (url) => {
        if (!isWebLink(url)) throw new Error("not a web link");
        await invoke(SHELL_COMMANDS.openUrl, { url });
      },
    },
    browser: {
      name: () =>
        invoke("browser_name").then(shownBrowserName, (failure: unknown) => {
          logFailure("name the default browser")(failure);
          return null;
        }),
    },
    clipboard: {
      writeText: async (text) => {
        const clipboard = host?.navigator?.clipboard;
        if (!clipboard) throw new Error("no clipboard");
        await clipboard.writeText(text);
      },
    },
    secureStore,
    settings: {
      read: () => settings.read(),
      write: (patch) => settings.write(patch),
      onChanged: (callback) => settings.onChanged(callback),
    },
    app: { quit: () => invoke("app_quit") },
    loginItem: {
      enabled: () => invoke("login_item_get").then((on) => on === true, () => false),
      setEnabled: (on) => invoke("login_item_set", { on }),
    },
    freeze: {
      show: (view) => invoke("freeze_show", { view }),
      update: (view) => emitQuietly("freeze://update", view),
      hide: () => invoke("freeze_hide"),
      putAway: async () => {
        await emitQuietly("freeze://put-away", null);
        return invoke("freeze_hide");
      },
      onUpdate: (callback) =>
        events.listen("freeze://update", (view) => callback(view as FreezeView), () => void emitQuietly("freeze://asked", null)),
      onAsked: (callback) => signal("freeze://asked", callback),
      onPutAway: (callback) => signal("freeze://put-away", callback),
      onView: (callback) => {
        let wanted = true;
        const injected = host?.__TV_FREEZE__;
        if (injected) queueMicrotask(() => wanted && callback(injected));
        const stop = on("freeze://view", (view) => callback(view as FreezeView));
        return () => {
          wanted = false;
          stop();
        };
      },
    },
    usage: {
      relay: (event) => emitQuietly("usage://relayed", event),
      onRelayed: (callback) => on("usage://relayed", (event) => callback(event as UsageEvent)),
    },
  };
  return {
    ...core,
    auth: inputs.authFactory?.(core) ?? windowWithoutSignIn(),
    updates: inputs.updatesFactory?.(core) ?? noUpdates(),
  };
}

// Whether the main window should make an automatic test recording, and for how long.
export async function smokeRecordSeconds(ipc: ShellIpc = nativeIpc()): Promise<number | null> {
  try {
    const seconds = await ipc.invoke("smoke_record_seconds");
    return typeof seconds === "number" ? seconds : null;
  } catch {
    return null;
  }
}
