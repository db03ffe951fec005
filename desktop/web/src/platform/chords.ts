// Lecture-key chord texts: "Mod+Shift+Space" and the like. Used by the settings record and the key recorder.

import { z } from "zod";

export type Os = "macos" | "windows" | "linux";
export type Modifier = "Mod" | "Ctrl" | "Alt" | "Shift";
export const MODIFIER_ORDER: readonly Modifier[] = ["Mod", "Ctrl", "Alt", "Shift"];

export interface Chord {
  modifiers: Modifier[];
  code: string;
}

export interface LectureKeys {
  assist: string;
  tuck: string;
}

// Mod is Super on Linux, and GNOME takes Super+Shift+Space (the previous input source), so this build's defaults
// hold Super with Alt, which neither GNOME nor KDE Plasma binds with Space or H. The native side has the same pair.
export const DEFAULT_KEYS: Readonly<LectureKeys> = { assist: "Mod+Alt+Space", tuck: "Mod+Alt+KeyH" };

export function isKeyCode(code: string): boolean {
  return /^(Key[A-Z]|Digit[0-9]|Space|F([1-9]|1[0-2]))$/.test(code);
}

export function parseChord(text: string): Chord | null {
  const parts = text.split("+");
  const code = parts.pop() ?? "";
  if (!isKeyCode(code)) return null;
  const modifiers: Modifier[] = [];
  for (const part of parts) {
    if (!MODIFIER_ORDER.includes(part as Modifier) || modifiers.includes(part as Modifier)) return null;
    modifiers.push(part as Modifier);
  }
  return { modifiers, code };
}

export function chordText(chord: Chord): string {
  const ordered = MODIFIER_ORDER.filter((modifier) => chord.modifiers.includes(modifier));
  return [...ordered, chord.code].join("+");
}

export function canonicalChord(text: string): string | null {
  const chord = parseChord(text);
  return chord ? chordText(chord) : null;
}

// A chord that parses, as its canonical text.
export const chordSchema = z.string().transform((text, ctx) => {
  const chord = canonicalChord(text);
  if (chord === null) ctx.addIssue({ code: "custom", message: "not a chord" });
  return chord ?? z.NEVER;
});

// Equal chords are pulled apart by returning tuck to its default, or assist when tuck already is the default.
export function separateKeys(keys: LectureKeys): LectureKeys {
  if (keys.assist !== keys.tuck) return keys;
  return keys.tuck !== DEFAULT_KEYS.tuck ? { ...keys, tuck: DEFAULT_KEYS.tuck } : { ...keys, assist: DEFAULT_KEYS.assist };
}

export interface KeyPress {
  code: string;
  metaKey: boolean;
  ctrlKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
}

// The modifiers a key press holds. Mod is Command on macOS, Control on Windows and Super (the page's meta key)
// on Linux.
export function modifiersOfPress(press: KeyPress, os: Os): Modifier[] {
  const held = new Set<Modifier>();
  if (os === "windows") {
    if (press.ctrlKey) held.add("Mod");
  } else {
    if (press.metaKey) held.add("Mod");
    if (press.ctrlKey) held.add("Ctrl");
  }
  if (press.altKey) held.add("Alt");
  if (press.shiftKey) held.add("Shift");
  return MODIFIER_ORDER.filter((modifier) => held.has(modifier));
}

// The chord of a key press in the settings screen's recorder, or null when the physical key cannot be a chord key.
export function chordFromKeyPress(press: KeyPress, os: Os): Chord | null {
  if (!isKeyCode(press.code)) return null;
  return { modifiers: modifiersOfPress(press, os), code: press.code };
}

export type ChordVerdict =
  | "unsupported-key"
  | "needs-modifier"
  | "needs-two-modifiers"
  | "reserved"
  | "same-as-other"
  | "ok";

const RESERVED: Record<Os, ReadonlySet<string>> = {
  macos: new Set([
    "Mod+Space",
    "Ctrl+Space",
    "Mod+Ctrl+Space",
    "Mod+Alt+Space",
    "Mod+Shift+Digit3",
    "Mod+Shift+Digit4",
    "Mod+Shift+Digit5",
    "Mod+Shift+Digit6",
    "Mod+Ctrl+KeyQ",
    "Mod+Ctrl+KeyF",
    "Mod+Shift+KeyQ",
    "Mod+Alt+KeyD",
    "Mod+Alt+KeyH",
    "Mod+Alt+KeyM",
    "Mod+Shift+KeyZ",
  ]),
  windows: new Set(["Alt+Space", "Mod+Space", "Mod+Shift+KeyZ", "Alt+F4", "Mod+F4"]),
  // The default bindings of GNOME and KDE Plasma that a lecture key could take, and the X server's own
  // Ctrl+Alt+F1 to F12 (switching consoles).
  linux: new Set([
    "Mod+Space",
    "Mod+Shift+Space",
    "Mod+Alt+Digit8",
    "Mod+Alt+KeyS",
    "Mod+Alt+KeyK",
    "Mod+F10",
    "Ctrl+Alt+KeyT",
    "Ctrl+Alt+KeyL",
    "Ctrl+Alt+KeyD",
    "Alt+F1",
    "Alt+F2",
    "Alt+F3",
    "Alt+F4",
    "Alt+F5",
    "Alt+F6",
    "Alt+F7",
    "Alt+F8",
    "Alt+F10",
    "Ctrl+F1",
    "Ctrl+F2",
    "Ctrl+F3",
    "Ctrl+F4",
    ...Array.from({ length: 12 }, (_, i) => `Ctrl+Alt+F${String(i + 1)}`),
  ]),
};

export function chordVerdict(chord: Chord, os: Os, other?: string): ChordVerdict {
  if (!isKeyCode(chord.code) || (os === "windows" && chord.modifiers.includes("Ctrl"))) return "unsupported-key";
  if (!chord.modifiers.some((modifier) => modifier !== "Shift")) return "needs-modifier";
  if (!chord.code.startsWith("F") && chord.modifiers.length < 2) return "needs-two-modifiers";
  const text = chordText(chord);
  if (RESERVED[os].has(text)) return "reserved";
  if (other !== undefined && canonicalChord(other) === text) return "same-as-other";
  return "ok";
}

const MAC_SYMBOLS: Record<Modifier, string> = { Mod: "⌘", Ctrl: "⌃", Alt: "⌥", Shift: "⇧" };
// What each modifier is called where it is written as a word.
export const MODIFIER_WORDS: Record<Exclude<Os, "macos">, Record<Modifier, string>> = {
  windows: { Mod: "Ctrl", Ctrl: "Ctrl", Alt: "Alt", Shift: "Shift" },
  linux: { Mod: "Super", Ctrl: "Ctrl", Alt: "Alt", Shift: "Shift" },
};

// Modifiers as the system writes them: symbols run together on macOS, words joined with "+" elsewhere.
export function displayModifiers(modifiers: readonly Modifier[], os: Os): string {
  const ordered = MODIFIER_ORDER.filter((modifier) => modifiers.includes(modifier));
  if (os === "macos") return ordered.map((modifier) => MAC_SYMBOLS[modifier]).join("");
  return ordered.map((modifier) => MODIFIER_WORDS[os][modifier]).join("+");
}

export function displayChord(text: string, os: Os): string {
  const chord = parseChord(text);
  if (!chord) return text;
  const key = chord.code.replace(/^(Key|Digit)/, "");
  const modifiers = displayModifiers(chord.modifiers, os);
  if (os === "macos") return modifiers + key;
  return modifiers ? `${modifiers}+${key}` : key;
}
