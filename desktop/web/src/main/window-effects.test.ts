import { describe, expect, it } from "vitest";
import { isSettingsShortcut, type KeyLike } from "./window-effects";

const press = (parts: Partial<KeyLike>): KeyLike => ({ key: ",", metaKey: false, ctrlKey: false, altKey: false, shiftKey: false, repeat: false, ...parts });

describe("the settings shortcut", () => {
  it.each([
    ["Command+, on macOS", press({ metaKey: true }), "macos", true],
    ["Control+, on Windows", press({ ctrlKey: true }), "windows", true],
    ["Control+, on macOS", press({ ctrlKey: true }), "macos", false],
    ["Command+Shift+,", press({ metaKey: true, shiftKey: true }), "macos", false],
    ["a key repeat", press({ metaKey: true, repeat: true }), "macos", false],
    ["another key", press({ key: ".", metaKey: true }), "macos", false],
  ] as const)("%s", (_, event, os, taken) => expect(isSettingsShortcut(event, os)).toBe(taken));
});
