import { DEFAULT_KEYS } from "../platform/chords";

// How a change in the general settings reads in the usage log: the setting's usage name and a value from the
// log's small vocabulary, never the value itself (a microphone's name, a key chord). Null: not reported here.
export function settingChange(field: string, value: unknown): { setting: string; value: string } | null {
  const onOff = (setting: string) => ({ setting, value: value ? "on" : "off" });
  switch (field) {
    case "microphone":
      return { setting: "microphone", value: value === null ? "automatic" : "chosen" };
    case "openAtLogin":
      return onOff("open_at_login");
    case "notchTime":
      return onOff("notch_time");
    case "notchTranscript":
      return onOff("notch_transcript");
    case "onName":
      return { setting: "on_name", value: String(value) };
    case "island":
      return value === null ? null : { setting: "island", value: String(value) };
    case "assistKey":
      return { setting: "assist_keys", value: value === DEFAULT_KEYS.assist ? "automatic" : "chosen" };
    case "tuckKey":
      return { setting: "tuck_keys", value: value === DEFAULT_KEYS.tuck ? "automatic" : "chosen" };
    default:
      // Consent reports its own change; the island's place is not a setting the student names.
      return null;
  }
}
