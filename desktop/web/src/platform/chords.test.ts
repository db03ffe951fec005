import { describe, expect, it } from "vitest";
import { osOfUserAgent } from "./bridge";
import { chordFromKeyPress, chordVerdict, displayChord, parseChord, type Os } from "./chords";
import { normaliseSettings } from "./settings";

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
    ["Mod+Shift+Space", "linux", "reserved", undefined],
    ["Mod+Space", "linux", "needs-two-modifiers", undefined],
    ["Ctrl+Alt+F2", "linux", "reserved", undefined],
    ["Alt+F4", "linux", "reserved", undefined],
    ["Alt+F9", "linux", "ok", undefined],
    ["Ctrl+Alt+KeyT", "linux", "reserved", undefined],
    ["Mod+Alt+Space", "linux", "ok", "Mod+Alt+KeyH"],
    ["Mod+Ctrl+KeyA", "linux", "ok", undefined],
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
    [{ assist: "Shift+Mod+KeyA", tuck: "Mod+Shift+KeyA" }, { assist: "Mod+Shift+KeyA", tuck: "Mod+Alt+KeyH" }],
    [{ assist: "Mod+Alt+KeyH" }, { assist: "Mod+Alt+Space", tuck: "Mod+Alt+KeyH" }],
    [{ assist: "Alt+Ctrl+KeyQ", tuck: 7 }, { assist: "Ctrl+Alt+KeyQ", tuck: "Mod+Alt+KeyH" }],
    [{ assist: "Mod+Alt+KeyH", tuck: "Mod+Alt+KeyH" }, { assist: "Mod+Alt+Space", tuck: "Mod+Alt+KeyH" }],
    [["Mod+KeyA"], { assist: "Mod+Alt+Space", tuck: "Mod+Alt+KeyH" }],
    [null, { assist: "Mod+Alt+Space", tuck: "Mod+Alt+KeyH" }],
  ])("normalises the keys %j", (stored, keys) => expect(normaliseSettings({ keys: stored }).keys).toEqual(keys));

  it.each<[string, Os, string]>([
    ["Mod+Shift+KeyH", "macos", "⌘⇧H"],
    ["Shift+Alt+Ctrl+Mod+Digit3", "macos", "⌘⌃⌥⇧3"],
    ["Mod+Shift+Space", "windows", "Ctrl+Shift+Space"],
    ["Alt+F5", "windows", "Alt+F5"],
    ["Hyper+KeyH", "macos", "Hyper+KeyH"],
    ["Mod+Alt+Space", "linux", "Super+Alt+Space"],
    ["Shift+Alt+Ctrl+Mod+Digit3", "linux", "Super+Ctrl+Alt+Shift+3"],
    ["Alt+F5", "linux", "Alt+F5"],
  ])("shows %s on %s as %s", (text, os, shown) => expect(displayChord(text, os)).toBe(shown));
});

describe("chord from a key press", () => {
  const press = { code: "KeyK", metaKey: true, ctrlKey: true, altKey: false, shiftKey: true };
  it("reads Command as Mod on macOS, Control as Mod on Windows and Super (meta) as Mod on Linux", () => {
    expect(chordFromKeyPress(press, "macos")).toEqual({ modifiers: ["Mod", "Ctrl", "Shift"], code: "KeyK" });
    expect(chordFromKeyPress(press, "windows")).toEqual({ modifiers: ["Mod", "Shift"], code: "KeyK" });
    expect(chordFromKeyPress(press, "linux")).toEqual({ modifiers: ["Mod", "Ctrl", "Shift"], code: "KeyK" });
  });
  it("gives no chord for a key that cannot be one", () => {
    expect(chordFromKeyPress({ ...press, code: "ShiftLeft" }, "macos")).toBeNull();
  });
});

describe("the system a page runs on", () => {
  it.each([
    ["Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/18.0 Safari/605.1.15", "linux"],
    ["Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/140.0 Safari/537.36", "linux"],
    ["Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36", "windows"],
    ["Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15", "macos"],
    ["Mozilla/5.0 (Linux; Android 14) AppleWebKit/537.36", "macos"],
  ])("%s is %s", (userAgent, os) => expect(osOfUserAgent(userAgent)).toBe(os));
});
