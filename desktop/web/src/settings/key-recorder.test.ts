import { describe, expect, it } from "vitest";
import type { LectureKeys } from "../platform/chords";
import { KeyRecorder, type KeyEvent } from "./key-recorder";

const down = (code: string, mods: Partial<KeyEvent> = {}): KeyEvent => ({
  type: "keydown",
  code,
  metaKey: false,
  ctrlKey: false,
  altKey: false,
  shiftKey: false,
  ...mods,
});
const cmdShift = { metaKey: true, shiftKey: true };

interface Gate {
  wait: Promise<void>;
  open: () => void;
}
const gate = (): Gate => {
  let open!: () => void;
  return { wait: new Promise((resolve) => (open = resolve)), open };
};

// A native side and a device-settings store, each a plain record; tests refuse or hold their calls.
function setup() {
  const world = {
    native: { assist: "Mod+Alt+Space", tuck: "Mod+Alt+KeyH" } as LectureKeys,
    stored: { assist: "Mod+Alt+Space", tuck: "Mod+Alt+KeyH" } as LectureKeys,
    general: { assist: "Mod+Alt+Space", tuck: "Mod+Alt+KeyH" } as LectureKeys,
    taken: new Set<string>(),
    failWrite: false,
    tryGate: null as Gate | null,
    tries: [] as string[],
  };
  const recorder = new KeyRecorder({
    os: "linux",
    keys: () => world.general,
    tryKeys: async (chord) => {
      world.tries.push(chord);
      await world.tryGate?.wait;
      return !world.taken.has(chord);
    },
    setKeys: async (keys) => void (world.native = keys),
    writeKeys: async (keys) => {
      if (world.failWrite) throw new Error("keychain locked");
      world.stored = keys;
    },
    kept: (keys) => (world.general = keys),
  });
  return { world, recorder, state: () => recorder.store.getState() };
}

describe("the key recorder", () => {
  it("keeps a new chord natively, in the device settings and in the store, and stops recording", async () => {
    const t = setup();
    t.recorder.record("assist");
    await t.recorder.press(down("KeyJ", cmdShift));
    expect(t.world).toMatchObject({
      native: { assist: "Mod+Shift+KeyJ" },
      stored: { assist: "Mod+Shift+KeyJ" },
      general: { assist: "Mod+Shift+KeyJ" },
    });
    expect(t.state()).toEqual({ recording: null, held: "", refused: null });
  });

  it("shows the held modifiers and refuses keys that cannot be chords, still recording", () => {
    const t = setup();
    t.recorder.record("assist");
    t.recorder.press(down("ShiftLeft", { shiftKey: true }));
    expect(t.state()).toMatchObject({ recording: "assist", held: "Shift" });
    t.recorder.press(down("Slash", { metaKey: true }));
    expect(t.state()).toMatchObject({ recording: "assist", held: "", refused: { row: "assist", why: "unsupported-key" } });
  });

  it.each([
    ["the other row's chord", down("KeyH", { metaKey: true, altKey: true }), "same-as-other"],
    ["one modifier", down("KeyJ", { metaKey: true }), "needs-two-modifiers"],
    ["no modifier", down("KeyJ"), "needs-modifier"],
    ["a reserved chord", down("Space", cmdShift), "reserved"],
  ])("refuses %s and keeps recording", async (_case, event, why) => {
    const t = setup();
    t.recorder.record("assist");
    await t.recorder.press(event);
    expect(t.state()).toMatchObject({ recording: "assist", held: "", refused: { row: "assist", why } });
    expect(t.world.tries).toEqual([]);
  });

  it("a chord another app holds is taken; the old pair stays in force", async () => {
    const t = setup();
    t.world.taken.add("Mod+Shift+KeyK");
    t.recorder.record("tuck");
    await t.recorder.press(down("KeyK", cmdShift));
    expect(t.state()).toMatchObject({ recording: "tuck", refused: { row: "tuck", why: "taken" } });
    expect(t.world.native.tuck).toBe("Mod+Alt+KeyH");
  });

  it("a failed settings write puts the old pair back natively", async () => {
    const t = setup();
    t.world.failWrite = true;
    t.recorder.record("tuck");
    await t.recorder.press(down("KeyK", cmdShift));
    expect(t.world.native).toEqual({ assist: "Mod+Alt+Space", tuck: "Mod+Alt+KeyH" });
    expect(t.world.general.tuck).toBe("Mod+Alt+KeyH");
    expect(t.state().recording).toBeNull();
  });

  it("cancelling while a chord is being kept leaves the old chords in force, and presses meanwhile are ignored", async () => {
    const t = setup();
    t.world.tryGate = gate();
    t.recorder.record("assist");
    const attempt = t.recorder.press(down("KeyJ", cmdShift));
    expect(t.recorder.press(down("KeyL", cmdShift))).toBeUndefined();
    t.recorder.cancel();
    t.world.tryGate.open();
    await attempt;
    expect(t.world.tries).toEqual(["Mod+Shift+KeyJ"]);
    expect(t.world.native.assist).toBe("Mod+Alt+Space");
    expect(t.world.stored.assist).toBe("Mod+Alt+Space");
    expect(t.state()).toEqual({ recording: null, held: "", refused: null });
  });

  it("a reset keeps the row's default chord", async () => {
    const t = setup();
    t.world.general = t.world.stored = t.world.native = { assist: "Mod+Shift+KeyJ", tuck: "Mod+Alt+KeyH" };
    t.recorder.record("assist");
    await t.recorder.reset("assist");
    expect(t.world.general.assist).toBe("Mod+Alt+Space");
    expect(t.world.native.assist).toBe("Mod+Alt+Space");
  });
});
