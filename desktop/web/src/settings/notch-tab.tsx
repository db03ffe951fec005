import { useEffect, useRef } from "react";
import { useStore } from "zustand";
import { DEFAULT_KEYS, displayChord, type Os } from "../platform/chords";
import { IslandPreview } from "./card-preview";
import { Block, Card, SettingLine, SwitchLine, TileChoice } from "../shared/ui/setting-controls";
import type { IslandLook } from "../platform/settings";
import { lookInForce, type GeneralModel } from "./general-model";
import type { KeyRow, Refusal } from "./key-recorder";

// The notch (or pill): its look, what it shows, and the two lecture keys.

export const rowLabel = (row: KeyRow, os: Os) => (row === "assist" ? "Help me answer" : os === "macos" ? "Hide notch" : "Hide pill");

// The refusal notes that name the system's keys, per system.
const SYSTEM_NOTES: Record<Os, Record<"needs-modifier" | "needs-two-modifiers" | "reserved", string>> = {
  macos: { "needs-modifier": "Add ⌘ or ⌥", "needs-two-modifiers": "Add ⇧ too", reserved: "Your Mac uses these keys" },
  windows: { "needs-modifier": "Add Ctrl or Alt", "needs-two-modifiers": "Add Shift too", reserved: "Windows uses these keys" },
  linux: { "needs-modifier": "Add Super, Ctrl or Alt", "needs-two-modifiers": "Add Shift too", reserved: "Your desktop uses these keys" },
};

// What the other row is called in a same-as-other note.
const otherLabel = (row: KeyRow) => (row === "assist" ? "Hide the island" : "Help me answer");

export function refusalNote(why: Refusal, row: KeyRow, os: Os): string {
  switch (why) {
    case "needs-modifier":
    case "needs-two-modifiers":
    case "reserved":
      return SYSTEM_NOTES[os][why];
    case "unsupported-key":
      return "Use a letter, number or Space";
    case "same-as-other":
      return `${otherLabel(row)} uses these`;
    case "taken":
      return "Another app uses these";
  }
}

const LOOK_FACTS: Record<IslandLook, string> = { notch: "Fixed in the middle", pill: "Drag it anywhere" };

export function NotchTab({ model, os }: { model: GeneralModel; os: Os }) {
  const state = useStore(model.store);
  const look = lookInForce(state.island, os);
  // Leaving the tab ends any recording.
  useEffect(() => () => model.keys.cancel(), [model]);
  return (
    <div className="flex flex-col gap-7">
      <IslandPreview label="A sample of the island during a class" look={look} />
      <Block title="Look">
        <TileChoice<IslandLook>
          label="The island's look"
          value={look}
          disabled={!state.loaded}
          onChange={(value) => void model.chooseIsland(value)}
          tiles={[
            { value: "notch", label: "Notch", icon: "island.notch" },
            { value: "pill", label: "Pill", icon: "island.pill" },
          ]}
        />
        <p className="text-sm text-stone-500">{LOOK_FACTS[look]}</p>
      </Block>
      <Block title="What it shows">
        <Card>
          <SwitchLine label="Lecture time" checked={state.notchTime} disabled={!state.loaded} onChange={(on) => void model.showNotchTime(on)} />
          <SwitchLine label="Transcript" checked={state.notchTranscript} disabled={!state.loaded} onChange={(on) => void model.showNotchTranscript(on)} />
        </Card>
      </Block>
      <Block title="Keys">
        <Card>
          <KeyRowLine model={model} row="assist" os={os} />
          <KeyRowLine model={model} row="tuck" os={os} />
        </Card>
      </Block>
    </div>
  );
}

function KeyRowLine({ model, row, os }: { model: GeneralModel; row: KeyRow; os: Os }) {
  const chord = useStore(model.store, (state) => state.keys[row]);
  const loaded = useStore(model.store, (state) => state.loaded);
  const { recording, held, refused } = useStore(model.keys.store);
  const button = useRef<HTMLButtonElement>(null);
  const label = rowLabel(row, os);
  const active = recording === row;
  const refusal = refused?.row === row ? refusalNote(refused.why, row, os) : null;
  return (
    <SettingLine
      label={label}
      note={refusal ? <span className="text-amber-700">{refusal}</span> : undefined}
      control={
        <span className="flex items-center gap-2">
          {chord !== DEFAULT_KEYS[row] && !active && (
            <button
              type="button"
              className="rounded-lg px-2 py-1 text-sm font-medium text-stone-500 hover:text-stone-900"
              onClick={() => {
                void model.keys.reset(row);
                button.current?.focus();
              }}
            >
              Reset
            </button>
          )}
          <button
            ref={button}
            type="button"
            data-keeps-escape
            disabled={!loaded}
            aria-label={active ? `${label}: press new keys` : `${label}: ${displayChord(chord, os)}. Change`}
            onClick={() => (active ? undefined : model.keys.record(row))}
            onBlur={() => active && model.keys.cancel()}
            onKeyDown={(event) => {
              if (!active || event.key === "Tab") return;
              event.preventDefault();
              if (event.key === "Escape") model.keys.cancel();
              else if (!event.repeat) void model.keys.press({ ...pressOf(event.nativeEvent), type: "keydown" });
            }}
            onKeyUp={(event) => {
              if (!active || event.key === "Tab") return;
              event.preventDefault();
              void model.keys.press({ ...pressOf(event.nativeEvent), type: "keyup" });
            }}
            className={`min-w-[7.5rem] rounded-lg border px-3 py-1.5 text-sm font-medium tracking-wide transition-colors disabled:text-stone-400 ${
              active ? "border-sky-500 bg-sky-50 text-sky-800 ring-2 ring-sky-500/30" : "border-stone-300 bg-stone-50 text-stone-800 hover:bg-stone-100"
            }`}
          >
            {active ? held || "Press new keys" : displayChord(chord, os)}
          </button>
        </span>
      }
    />
  );
}

const pressOf = (event: KeyboardEvent) => ({
  code: event.code,
  metaKey: event.metaKey,
  ctrlKey: event.ctrlKey,
  altKey: event.altKey,
  shiftKey: event.shiftKey,
});
