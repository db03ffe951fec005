import { expect, it } from "vitest";
import { DEFAULT_KEYS } from "../platform/chords";
import { settingChange } from "./setting-changes";

it.each([
  ["microphone", null, { setting: "microphone", value: "automatic" }],
  ["microphone", "USB Mic", { setting: "microphone", value: "chosen" }],
  ["openAtLogin", true, { setting: "open_at_login", value: "on" }],
  ["notchTime", false, { setting: "notch_time", value: "off" }],
  ["notchTranscript", true, { setting: "notch_transcript", value: "on" }],
  ["onName", "freeze", { setting: "on_name", value: "freeze" }],
  ["island", "pill", { setting: "island", value: "pill" }],
  ["island", null, null],
  ["assistKey", DEFAULT_KEYS.assist, { setting: "assist_keys", value: "automatic" }],
  ["tuckKey", "Ctrl+Alt+KeyT", { setting: "tuck_keys", value: "chosen" }],
  ["usageStats", false, null],
  ["islandAt", 0.4, null],
])("%s = %o reads %o", (field, value, reported) => {
  expect(settingChange(field, value)).toEqual(reported);
});
