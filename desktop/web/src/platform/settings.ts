import { z } from "zod";
import { chordSchema, DEFAULT_KEYS, separateKeys, type LectureKeys } from "./chords";
import type { Unsubscribe, WindowEvents } from "./events";
import { logFailure, reportRejection, type SchemaIssue } from "./page-log";

export const SETTINGS_KEY = "tv.device-settings";
export const SETTINGS_CHANGED = "settings://changed";

export type YourAi = "chatgpt" | "claude" | "gemini" | "grok";

// How the island shows: fixed at the top centre, or a pill the student drags.
export type IslandLook = "notch" | "pill";

export interface DeviceSettings {
  microphone: string | null;
  notchTime: boolean;
  notchTranscript: boolean;
  onName: "notch" | "freeze";
  usageStats: boolean;
  liveChatShare: { side: number | null; mini: number | null };
  island: IslandLook | null;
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

const share = z.number().gt(0).max(1).nullable().default(null);
const unit = z.number().min(0).max(1).nullable().default(null);

// Every key has its default, so a key left out reads as it; unknown keys are dropped.
export const deviceSettingsSchema = z.object({
  // An empty name is how "no choice" was once stored.
  microphone: z
    .string()
    .nullable()
    .default(null)
    .transform((name) => name || null),
  notchTime: z.boolean().default(true),
  notchTranscript: z.boolean().default(true),
  onName: z.enum(["notch", "freeze"]).default("notch"),
  usageStats: z.boolean().default(true),
  liveChatShare: z.object({ side: share, mini: share }).prefault({}),
  island: z.enum(["notch", "pill"]).nullable().default(null),
  islandAt: unit,
  islandDown: unit,
  keys: z
    .object({ assist: chordSchema.default(DEFAULT_KEYS.assist), tuck: chordSchema.default(DEFAULT_KEYS.tuck) })
    .prefault({})
    .transform(separateKeys),
  yourAi: z.enum(["chatgpt", "claude", "gemini", "grok"]).nullable().default(null),
  tarvikAi: z.boolean().default(false),
});

// Key by key: a value that fails its schema is taken out, so that key alone reads as its default, and the
// record's issues are reported once under `kind`.
export function normaliseSettings(value: unknown, kind = "device settings"): DeviceSettings {
  let record: unknown = value;
  const issues: SchemaIssue[] = [];
  // Each round takes out one level of failures; the record is two levels deep.
  for (let round = 0; round < 3; round++) {
    const read = deviceSettingsSchema.safeParse(record);
    if (read.success) {
      if (issues.length > 0) reportRejection(kind, issues);
      return read.data;
    }
    issues.push(...read.error.issues);
    record = withoutFailures(record, read.error.issues);
  }
  reportRejection(kind, issues);
  return deviceSettingsSchema.parse({});
}

// A copy of the record without the values at the issues' paths; a record that is no object becomes empty.
function withoutFailures(record: unknown, failures: readonly SchemaIssue[]): Record<string, unknown> {
  if (failures.some((issue) => issue.path.length === 0)) return {};
  const copy = structuredClone(record) as Record<PropertyKey, unknown>;
  for (const { path } of failures) {
    let parent = copy;
    for (const key of path.slice(0, -1)) parent = parent[key] as Record<PropertyKey, unknown>;
    delete parent[path[path.length - 1]!];
  }
  return copy;
}

// Stored text that is missing reads as the defaults, as does text that is not JSON (which is reported).
export function parseStoredSettings(text: string | null): DeviceSettings {
  if (text === null) return defaultSettings();
  let stored: unknown;
  try {
    stored = JSON.parse(text);
  } catch {
    reportRejection(STORED, [{ path: [], code: "not_json" }]);
    return defaultSettings();
  }
  return normaliseSettings(stored, STORED);
}
const STORED = "stored device settings";
const ANNOUNCED = "announced device settings";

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
const NOTE_KEY = "_write";
const changeNoteSchema = z.object({ [NOTE_KEY]: z.object({ writer: z.string(), fields: z.array(z.string()) }) });
type ChangeNote = z.infer<typeof changeNoteSchema>[typeof NOTE_KEY];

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
    return this.events.listen(SETTINGS_CHANGED, (payload) => callback(normaliseSettings(payload, ANNOUNCED)));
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
    const read = changeNoteSchema.safeParse(payload);
    if (!read.success) {
      reportRejection("settings change note", read.error.issues);
      return;
    }
    const note = read.data[NOTE_KEY];
    if (note.writer === this.writerId) return;
    const announced = normaliseSettings(payload, ANNOUNCED) as unknown as Record<string, unknown>;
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
