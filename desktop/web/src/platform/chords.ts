// Lecture-key chord texts: "Mod+Shift+Space" and the like. Used by the settings record and the key recorder.

export type Os = "macos" | "windows";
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

export const DEFAULT_KEYS: Readonly<LectureKeys> = { assist: "Mod+Shift+Space", tuck: "Mod+Shift+KeyH" };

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

// Each chord that parses takes its canonical text, else its default; equal chords are pulled apart by returning
// tuck to its default, or assist when tuck already is the default.
export function normaliseKeys(value: unknown): LectureKeys {
  const record = isPlainObject(value) ? value : {};
  const canonicalOr = (raw: unknown, fallback: string) =>
    (typeof raw === "string" ? canonicalChord(raw) : null) ?? fallback;
  const keys = {
    assist: canonicalOr(record.assist, DEFAULT_KEYS.assist),
    tuck: canonicalOr(record.tuck, DEFAULT_KEYS.tuck),
  };
  if (keys.assist === keys.tuck) {
    if (keys.tuck !== DEFAULT_KEYS.tuck) keys.tuck = DEFAULT_KEYS.tuck;
    else keys.assist = DEFAULT_KEYS.assist;
  }
  return keys;
}

export interface KeyPress {
  code: string;
  metaKey: boolean;
  ctrlKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
}

// The chord of a key press in the settings screen's recorder, or null when the physical key cannot be a chord key.
export function chordFromKeyPress(press: KeyPress, os: Os): Chord | null {
  if (!isKeyCode(press.code)) return null;
  const held = new Set<Modifier>();
  if (os === "macos") {
    if (press.metaKey) held.add("Mod");
    if (press.ctrlKey) held.add("Ctrl");
  } else if (press.ctrlKey) {
    held.add("Mod");
  }
  if (press.altKey) held.add("Alt");
  if (press.shiftKey) held.add("Shift");
  return { modifiers: MODIFIER_ORDER.filter((modifier) => held.has(modifier)), code: press.code };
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

export function displayChord(text: string, os: Os): string {
  const chord = parseChord(text);
  if (!chord) return text;
  const key = chord.code.replace(/^(Key|Digit)/, "");
  const ordered = MODIFIER_ORDER.filter((modifier) => chord.modifiers.includes(modifier));
  if (os === "macos") return ordered.map((modifier) => MAC_SYMBOLS[modifier]).join("") + key;
  const names = ordered.map((modifier) => (modifier === "Mod" ? "Ctrl" : modifier));
  return [...names, key].join("+");
}

export function isPlainObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}
