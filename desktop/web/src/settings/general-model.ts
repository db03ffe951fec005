import { createStore, type StoreApi } from "zustand/vanilla";
import type { FreezeView, Platform } from "../platform/bridge";
import type { LectureKeys } from "../platform/chords";
import { defaultSettings, type DeviceSettings, type IslandLook, type SettingsPatch } from "../platform/settings";
import { KeyRecorder } from "./key-recorder";
import { logFailure } from "../platform/page-log";

// This computer's settings in the settings dialog: the device settings, the login item and the microphones.
// Changes show at once and fall back to the old values when their write fails.

export interface MicrophoneInfo {
  name: string;
  builtIn: boolean;
  isDefault: boolean;
}

type Mirrored = Pick<
  DeviceSettings,
  "microphone" | "notchTime" | "notchTranscript" | "onName" | "usageStats" | "island" | "islandAt" | "islandDown" | "keys"
>;

export interface GeneralState extends Mirrored {
  loaded: boolean;
  microphones: MicrophoneInfo[];
  openAtLogin: boolean;
}


export type GeneralPlatform = Pick<Platform, "os" | "settings" | "loginItem" | "capture" | "freeze">;

const mirrored = (settings: DeviceSettings): Mirrored => ({
  microphone: settings.microphone,
  notchTime: settings.notchTime,
  notchTranscript: settings.notchTranscript,
  onName: settings.onName,
  usageStats: settings.usageStats,
  island: settings.island,
  islandAt: settings.islandAt,
  islandDown: settings.islandDown,
  keys: settings.keys,
});

function microphoneList(answer: unknown[]): MicrophoneInfo[] {
  return answer.flatMap((entry) => {
    const record = entry as Partial<MicrophoneInfo> | null;
    if (typeof record?.name !== "string") return [];
    return [{ name: record.name, builtIn: record.builtIn === true, isDefault: record.isDefault === true }];
  });
}

export const lookInForce = (island: DeviceSettings["island"], os: Platform["os"]): IslandLook =>
  island ?? (os === "macos" ? "notch" : "pill");

export interface MicrophoneOption {
  value: string;
  label: string;
  fact: string | null;
}

export const AUTOMATIC_MICROPHONE = "auto";

// What "Automatic" records with: the computer's own microphone, else the system's default one (as the capture
// chooses), named when it is plugged in.
function automaticFact(microphones: readonly MicrophoneInfo[]): string {
  const used = microphones.find((microphone) => microphone.builtIn) ?? microphones.find((microphone) => microphone.isDefault);
  return used ? `Uses ${used.name}` : "The computer’s own microphone";
}

// "Automatic" first, then each listed name once, then the chosen microphone when it is not plugged in.
export function microphoneOptions(microphones: readonly MicrophoneInfo[], chosen: string | null): MicrophoneOption[] {
  const options: MicrophoneOption[] = [{ value: AUTOMATIC_MICROPHONE, label: "Automatic", fact: automaticFact(microphones) }];
  const names = new Set<string>();
  for (const { name } of microphones) {
    if (names.has(name)) continue;
    names.add(name);
    options.push({ value: name, label: name, fact: null });
  }
  if (chosen !== null && !names.has(chosen)) options.push({ value: chosen, label: chosen, fact: "Not connected" });
  return options;
}

// The freeze overlay as it shows when the student's name is called, with sample content.
export function freezePreviewView(name: string): FreezeView {
  return {
    name,
    asked: `${name}, is this set a subspace?`,
    stamp: "31:12",
    answer: "No, it doesn’t contain the zero vector.",
    key: "zero vector",
    label: "Why",
    steps: false,
    points: [
      { text: "A subspace must contain 0", lit: "0" },
      { text: "and stay closed under adding and scaling", lit: "adding and scaling" },
    ],
    preview: true,
  };
}

export class GeneralModel {
  readonly store: StoreApi<GeneralState> = createStore<GeneralState>(() => ({
    ...mirrored(defaultSettings()),
    loaded: false,
    microphones: [],
    openAtLogin: false,
  }));
  readonly keys: KeyRecorder;

  constructor(
    private readonly platform: GeneralPlatform,
    // Told of each change the student makes after the first load (the usage log).
    private readonly onChange: (setting: string, value: unknown) => void = () => undefined,
  ) {
    this.keys = new KeyRecorder({
      os: platform.os,
      keys: () => this.store.getState().keys,
      tryKeys: (chord) => platform.capture.tryKeys(chord),
      setKeys: (keys) => platform.capture.setKeys(keys),
      writeKeys: (keys) => platform.settings.write({ keys }),
      kept: (keys: LectureKeys) => {
        const before = this.store.getState().keys;
        this.store.setState({ keys });
        if (keys.assist !== before.assist) this.onChange("assistKey", keys.assist);
        if (keys.tuck !== before.tuck) this.onChange("tuckKey", keys.tuck);
      },
    });
    // Another window's change shows here too.
    platform.settings.onChanged((settings) => {
      if (this.store.getState().loaded) this.store.setState(mirrored(settings));
    });
  }

  async load() {
    const [settings, openAtLogin] = await Promise.all([
      this.platform.settings.read(),
      this.platform.loginItem.enabled().catch(() => false),
      this.lookForMicrophones(),
    ]);
    this.store.setState({ ...mirrored(settings), openAtLogin, loaded: true });
  }

  async lookForMicrophones() {
    const answer = await this.platform.capture.microphones().catch(() => []);
    this.store.setState({ microphones: microphoneList(answer) });
  }

  chooseMicrophone = (value: string) => this.writeSetting({ microphone: value === AUTOMATIC_MICROPHONE ? null : value });
  showNotchTime = (on: boolean) => this.writeSetting({ notchTime: on });
  showNotchTranscript = (on: boolean) => this.writeSetting({ notchTranscript: on });
  chooseOnName = (view: DeviceSettings["onName"]) => this.writeSetting({ onName: view });
  shareUsage = (on: boolean) => this.writeSetting({ usageStats: on });

  chooseIsland(look: IslandLook) {
    if (lookInForce(this.store.getState().island, this.platform.os) === look) return Promise.resolve();
    return this.writeSetting({ island: look });
  }

  openAtLogin(on: boolean) {
    return this.optimistic({ openAtLogin: on }, () => this.platform.loginItem.setEnabled(on));
  }

  previewFreeze(name: string) {
    this.platform.freeze.show(freezePreviewView(name)).catch(logFailure("show the freeze preview"));
  }

  private writeSetting(patch: SettingsPatch & Partial<Mirrored>) {
    return this.optimistic(patch as Partial<GeneralState>, () => this.platform.settings.write(patch));
  }

  private async optimistic(patch: Partial<GeneralState>, write: () => Promise<unknown>) {
    const state = this.store.getState();
    const before = Object.fromEntries(Object.keys(patch).map((field) => [field, state[field as keyof GeneralState]]));
    this.store.setState(patch);
    if (state.loaded) for (const [field, value] of Object.entries(patch)) this.onChange(field, value);
    try {
      await write();
    } catch {
      this.store.setState(before as Partial<GeneralState>);
    }
  }
}
