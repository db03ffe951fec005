import { createStore, type StoreApi } from "zustand/vanilla";
import {
  chordFromKeyPress,
  chordText,
  chordVerdict,
  DEFAULT_KEYS,
  displayChord,
  displayModifiers,
  modifiersOfPress,
  parseChord,
  type ChordVerdict,
  type KeyPress,
  type LectureKeys,
  type Os,
} from "../platform/chords";
import { logFailure } from "../platform/page-log";

// Records a new chord for one of the two lecture keys. A chord is kept only once the system accepted it
// natively and the device settings hold it; anything less leaves the old pair in force in both places.

export type KeyRow = keyof LectureKeys;
export type KeepResult = Exclude<ChordVerdict, "ok"> | "kept" | "not-kept" | "taken";
export type Refusal = Exclude<KeepResult, "kept" | "not-kept">;

export interface KeyRecorderState {
  recording: KeyRow | null;
  held: string;
  refused: { row: KeyRow; why: Refusal } | null;
}

export interface KeyEvent extends KeyPress {
  type: "keydown" | "keyup";
}

export interface KeyRecorderHost {
  os: Os;
  keys(): LectureKeys;
  tryKeys(chord: string): Promise<unknown>;
  setKeys(keys: LectureKeys): Promise<unknown>;
  // Writes the pair to the device settings; rejects when the write failed.
  writeKeys(keys: LectureKeys): Promise<unknown>;
  // The pair is in force: the general store takes it.
  kept(keys: LectureKeys): void;
}

const EMPTY: KeyRecorderState = { recording: null, held: "", refused: null };
const MODIFIER_CODES = /^(Meta|OS|Control|Alt|Shift)(Left|Right)$|^(CapsLock|Fn|FnLock)$/;

const otherRow = (row: KeyRow): KeyRow => (row === "assist" ? "tuck" : "assist");

// The modifiers a key event holds, as the recorder shows them before a key completes the chord.
export function heldModifiers(press: KeyPress, os: Os): string {
  return displayModifiers(modifiersOfPress(press, os), os);
}

export class KeyRecorder {
  readonly store: StoreApi<KeyRecorderState> = createStore<KeyRecorderState>(() => ({ ...EMPTY }));
  private generation = 0;
  // The generation of the attempt waiting or running now, if any.
  private running: number | null = null;
  private queue: Promise<unknown> = Promise.resolve();

  constructor(private readonly host: KeyRecorderHost) {}

  record(row: KeyRow) {
    this.generation++;
    this.store.setState({ recording: row, held: "", refused: null });
  }

  cancel() {
    this.generation++;
    this.store.setState({ ...EMPTY });
  }

  reset(row: KeyRow): Promise<void> {
    this.cancel();
    return this.attempt(row, DEFAULT_KEYS[row]);
  }

  press(event: KeyEvent): Promise<void> | undefined {
    const row = this.store.getState().recording;
    if (row === null || this.running === this.generation) return undefined;
    const chord = event.type === "keydown" ? chordFromKeyPress(event, this.host.os) : null;
    if (chord) {
      const text = chordText(chord);
      this.store.setState({ held: displayChord(text, this.host.os), refused: null });
      return this.attempt(row, text);
    }
    if (event.type === "keyup" || MODIFIER_CODES.test(event.code)) {
      this.store.setState({ held: heldModifiers(event, this.host.os) });
    } else {
      this.store.setState({ held: "", refused: { row, why: "unsupported-key" } });
    }
    return undefined;
  }

  private attempt(row: KeyRow, chord: string): Promise<void> {
    const generation = this.generation;
    this.running = generation;
    const run = async () => {
      try {
        const result = await this.keep(row, chord, generation);
        if (generation !== this.generation) return;
        if (result === "kept" || result === "not-kept") this.store.setState({ ...EMPTY });
        else this.store.setState({ held: "", refused: { row, why: result } });
      } finally {
        if (this.running === generation) this.running = null;
      }
    };
    const done = this.queue.then(run, run);
    // The queue only orders the changes; each caller hears of its own change's failure.
    this.queue = done.catch(() => undefined);
    return done;
  }

  private async keep(row: KeyRow, chord: string, generation: number): Promise<KeepResult> {
    const stale = () => generation !== this.generation;
    const old = this.host.keys();
    const parsed = parseChord(chord);
    const verdict = parsed ? chordVerdict(parsed, this.host.os, old[otherRow(row)]) : "unsupported-key";
    if (verdict !== "ok") return verdict;
    if (old[row] === chord) return "kept";
    const accepted = await this.host.tryKeys(chord).catch(() => true);
    if (stale()) return "not-kept";
    const next: LectureKeys = { ...old, [row]: chord };
    if (accepted === false) return "taken";
    try {
      await this.host.setKeys(next);
    } catch {
      return "taken";
    }
    let written = false;
    if (!stale()) written = await this.host.writeKeys(next).then(() => true, () => false);
    if (written && !stale()) {
      this.host.kept(next);
      return "kept";
    }
    if (written) await this.host.writeKeys(old).catch(logFailure("write back the former keys"));
    await this.host.setKeys(old).catch(logFailure("set the former keys again"));
    return "not-kept";
  }
}
