import { isPlainObject, normaliseKeys, type LectureKeys } from "./chords";
import type { Unsubscribe, WindowEvents } from "./events";
import { logFailure } from "./page-log";

export const SETTINGS_KEY = "tv.device-settings";
export const SETTINGS_CHANGED = "settings://changed";

export type YourAi = "chatgpt" | "claude" | "gemini" | "grok";

export interface DeviceSettings {
  microphone: string | null;
  notchTime: boolean;
  notchTranscript: boolean;
  onName: "notch" | "freeze";
  usageStats: boolean;
  liveChatShare: { side: number | null; mini: number | null };
  island: "notch" | "pill" | null;
  islandAt: number | null;
  islandDown: number | null;
  keys: LectureKeys;
  yourAi: YourAi | null;
  tarvikAi: boolean;
}

export type SettingsPatch = { [K in keyof DeviceSettings]?: DeviceSettings[K] | undefined };

export function defaultSettings(): DeviceSettings {
  return normaliseSettings({});
}

const bool = (value: unknown, fallback: boolean) => (typeof value === "boolean" ? value : fallback);
const oneOf = <T extends string>(value: unknown, allowed: readonly T[]): T | null =>
  allowed.includes(value as T) ? (value as T) : null;
const unitOrNull = (value: unknown) =>
  typeof value === "number" && Number.isFinite(value) && value >= 0 && value <= 1 ? value : null;
const shareOrNull = (value: unknown) =>
  typeof value === "number" && Number.isFinite(value) && value > 0 && value <= 1 ? value : null;

// Field by field: a field that fails its test takes its default; unknown fields are dropped.
export function normaliseSettings(value: unknown): DeviceSettings {
  const record = isPlainObject(value) ? value : {};
  const share = isPlainObject(record.liveChatShare) ? record.liveChatShare : {};
  return {
    microphone: typeof record.microphone === "string" && record.microphone !== "" ? record.microphone : null,
    notchTime: bool(record.notchTime, true),
    notchTranscript: bool(record.notchTranscript, true),
    onName: oneOf(record.onName, ["notch", "freeze"] as const) ?? "notch",
    usageStats: bool(record.usageStats, true),
    liveChatShare: { side: shareOrNull(share.side), mini: shareOrNull(share.mini) },
    island: oneOf(record.island, ["notch", "pill"] as const),
    islandAt: unitOrNull(record.islandAt),
    islandDown: unitOrNull(record.islandDown),
    keys: normaliseKeys(record.keys),
    yourAi: oneOf(record.yourAi, ["chatgpt", "claude", "gemini", "grok"] as const),
    tarvikAi: bool(record.tarvikAi, false),
  };
}

// Stored text that is missing or not JSON reads as the defaults.
export function parseStoredSettings(text: string | null): DeviceSettings {
  if (text === null) return defaultSettings();
  try {
    return normaliseSettings(JSON.parse(text));
  } catch {
    return defaultSettings();
  }
}

export function applyPatch(settings: DeviceSettings, patch: SettingsPatch): DeviceSettings {
  const merged: Record<string, unknown> = { ...settings };
  for (const [field, value] of Object.entries(patch)) {
    if (value !== undefined) merged[field] = value;
  }
  return normaliseSettings(merged);
}

export interface SettingsStorage {
  get(key: string): Promise<string | null>;
  set(key: string, value: string): Promise<void>;
}

// The change announcement carries, beside the record, which window wrote and which fields its patch named.
// Listeners normalise the payload, so these extra keys never reach a screen or the stored record.
interface ChangeNote {
  writer: string;
  fields: string[];
}
const NOTE_KEY = "_write";

const sameValue = (a: unknown, b: unknown) => JSON.stringify(a) === JSON.stringify(b);

// The device settings of one window. Writes of this window run one after another. Windows write the store
// without a lock, so a window that read before another's write landed can store a record that lacks that change.
// Each window therefore remembers the values it wrote; when another window announces a record that changed one
// of them without naming it in its patch, the value was overwritten from a stale read and is written again.
export class DeviceSettingsStore {
  private queue: Promise<unknown> = Promise.resolve();
  private readonly written = new Map<string, unknown>();

  constructor(
    private readonly storage: SettingsStorage,
    private readonly events: WindowEvents,
    private readonly writerId: string,
  ) {
    events.listen(SETTINGS_CHANGED, (payload) => this.repairAfter(payload));
  }

  async read(): Promise<DeviceSettings> {
    try {
      return parseStoredSettings(await this.storage.get(SETTINGS_KEY));
    } catch {
      return defaultSettings();
    }
  }

  write(patch: SettingsPatch): Promise<DeviceSettings> {
    const fields = Object.keys(patch).filter((field) => patch[field as keyof DeviceSettings] !== undefined);
    for (const field of fields) this.written.set(field, patch[field as keyof DeviceSettings]);
    return this.enqueue(patch, fields);
  }

  onChanged(callback: (settings: DeviceSettings) => void): Unsubscribe {
    return this.events.listen(SETTINGS_CHANGED, (payload) => callback(normaliseSettings(payload)));
  }

  private enqueue(patch: SettingsPatch, fields: string[]): Promise<DeviceSettings> {
    const run = () => this.store(patch, fields);
    const result = this.queue.then(run, run);
    // The queue only orders the writes; each caller hears of its own write's failure.
    this.queue = result.catch(() => undefined);
    return result;
  }

  private async store(patch: SettingsPatch, fields: string[]): Promise<DeviceSettings> {
    const current = parseStoredSettings(await this.storage.get(SETTINGS_KEY));
    const next = applyPatch(current, patch);
    await this.storage.set(SETTINGS_KEY, JSON.stringify(next));
    const note: ChangeNote = { writer: this.writerId, fields };
    this.events.emit(SETTINGS_CHANGED, { ...next, [NOTE_KEY]: note }).catch(logFailure("tell the other windows of the changed settings"));
    return next;
  }

  private repairAfter(payload: unknown) {
    if (!isPlainObject(payload) || !isPlainObject(payload[NOTE_KEY])) return;
    const note = payload[NOTE_KEY] as Partial<ChangeNote>;
    if (note.writer === this.writerId || !Array.isArray(note.fields)) return;
    const announced = normaliseSettings(payload) as unknown as Record<string, unknown>;
    const lost: Record<string, unknown> = {};
    for (const [field, value] of this.written) {
      // A field another window set on purpose is theirs now.
      if (note.fields.includes(field)) this.written.delete(field);
      else if (!sameValue(announced[field], normaliseSettings({ [field]: value })[field as keyof DeviceSettings]))
        lost[field] = value;
    }
    if (Object.keys(lost).length > 0) void this.enqueue(lost as SettingsPatch, Object.keys(lost)).catch(logFailure("write back settings another window overwrote"));
  }
}
