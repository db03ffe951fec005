import { describe, expect, it } from "vitest";
import { chordFromKeyPress, chordVerdict, displayChord, normaliseKeys, parseChord, type Os } from "./chords";

describe("chord verdicts", () => {
  it.each<[string, Os, string, string | undefined]>([
    ["Alt+F4", "windows", "reserved", undefined],
    ["Mod+F4", "windows", "reserved", undefined],
    ["Alt+Space", "windows", "needs-two-modifiers", undefined],
    ["Alt+Space", "macos", "needs-two-modifiers", undefined],
    ["Shift+KeyA", "macos", "needs-modifier", undefined],
    ["Shift+F5", "macos", "needs-modifier", undefined],
    ["Mod+KeyA", "macos", "needs-two-modifiers", undefined],
    ["Mod+F5", "macos", "ok", undefined],
    ["Ctrl+Alt+KeyA", "windows", "unsupported-key", undefined],
    ["Ctrl+Alt+KeyA", "macos", "ok", undefined],
    ["Mod+Shift+Digit3", "macos", "reserved", undefined],
    ["Mod+Shift+Digit3", "windows", "ok", undefined],
    ["Mod+Shift+KeyZ", "windows", "reserved", undefined],
    ["Mod+Shift+KeyA", "macos", "same-as-other", "Shift+Mod+KeyA"],
    ["Mod+Shift+KeyA", "macos", "ok", "not a chord"],
    ["Mod+Shift+KeyA", "macos", "ok", "Mod+Shift+KeyB"],
  ])("%s on %s is %s", (text, os, verdict, other) => {
    expect(chordVerdict(parseChord(text)!, os, other)).toBe(verdict);
  });

  it("refuses a key code that cannot be a chord key", () => {
    expect(chordVerdict({ modifiers: ["Mod", "Shift"], code: "Enter" }, "macos")).toBe("unsupported-key");
  });
});

describe("chord texts", () => {
  it.each([
    ["Mod+Shift+Space", true],
    ["F12", true],
    ["Mod+Mod+KeyA", false],
    ["mod+KeyA", false],
    ["Mod+Keya", false],
    ["Mod+F13", false],
    ["Mod+Digit10", false],
    ["Mod++Space", false],
    ["Mod+Shift", false],
    ["", false],
  ])("%j parses: %s", (text, parses) => expect(parseChord(text) !== null).toBe(parses));

  it.each([
    [{ assist: "Shift+Mod+KeyA", tuck: "Mod+Shift+KeyA" }, { assist: "Mod+Shift+KeyA", tuck: "Mod+Shift+KeyH" }],
    [{ assist: "Mod+Shift+KeyH" }, { assist: "Mod+Shift+Space", tuck: "Mod+Shift+KeyH" }],
    [{ assist: "Alt+Ctrl+KeyQ", tuck: 7 }, { assist: "Ctrl+Alt+KeyQ", tuck: "Mod+Shift+KeyH" }],
    [{ assist: "Mod+Shift+KeyH", tuck: "Mod+Shift+KeyH" }, { assist: "Mod+Shift+Space", tuck: "Mod+Shift+KeyH" }],
    [["Mod+KeyA"], { assist: "Mod+Shift+Space", tuck: "Mod+Shift+KeyH" }],
    [null, { assist: "Mod+Shift+Space", tuck: "Mod+Shift+KeyH" }],
  ])("normalises the keys %j", (stored, keys) => expect(normaliseKeys(stored)).toEqual(keys));

  it.each<[string, Os, string]>([
    ["Mod+Shift+KeyH", "macos", "⌘⇧H"],
    ["Shift+Alt+Ctrl+Mod+Digit3", "macos", "⌘⌃⌥⇧3"],
    ["Mod+Shift+Space", "windows", "Ctrl+Shift+Space"],
    ["Alt+F5", "windows", "Alt+F5"],
    ["Hyper+KeyH", "macos", "Hyper+KeyH"],
  ])("shows %s on %s as %s", (text, os, shown) => expect(displayChord(text, os)).toBe(shown));
});

describe("chord from a key press", () => {
  const press = { code: "KeyK", metaKey: true, ctrlKey: true, altKey: false, shiftKey: true };
  it("reads Command as Mod on macOS and Control as Mod on Windows", () => {
    expect(chordFromKeyPress(press, "macos")).toEqual({ modifiers: ["Mod", "Ctrl", "Shift"], code: "KeyK" });
    expect(chordFromKeyPress(press, "windows")).toEqual({ modifiers: ["Mod", "Shift"], code: "KeyK" });
  });
  it("gives no chord for a key that cannot be one", () => {
    expect(chordFromKeyPress({ ...press, code: "ShiftLeft" }, "macos")).toBeNull();
  });
});
