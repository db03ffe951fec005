import { useState, type KeyboardEvent } from "react";
import { useStore } from "zustand";
import { textField } from "../shared/ui/controls";
import { SPELLINGS_MAX, splitSpellings } from "../setup/name-form";
import { Icon } from "../shared/ui/icon";
import { calledOnShown, chooseCalledOn, type CalledOn } from "./called-on";
import { smallButton } from "../shared/ui/controls";
import { Block, StatusLine, TileChoice } from "../shared/ui/setting-controls";
import { lookInForce, type GeneralModel } from "./general-model";
import type { Os } from "../platform/chords";
import type { NameModel } from "./name-model";
import { CardPreview } from "./card-preview";

// "Your name": the name, the spellings listened for, and what happens when the student is called on.

const previewName = (nickname: string, first: string) => nickname.trim() || first.trim() || "You";

export function NameTab({ name, general, os }: { name: NameModel; general: GeneralModel; os: Os }) {
  const { status, form, nameStatus, sensitivity, sensitivityStatus } = useStore(name.store);
  const onName = useStore(general.store, (state) => state.onName);
  const look = lookInForce(useStore(general.store, (state) => state.island), os);
  const [preview, setPreview] = useState(false);
  const ready = status === "ready";
  const save = () => void name.saveName();
  const shown = calledOnShown(sensitivity, onName);
  const choose = (choice: CalledOn) => {
    setPreview(false);
    chooseCalledOn(choice, {
      sensitivity,
      onName,
      chooseSensitivity: (value) => void name.chooseSensitivity(value),
      chooseOnName: (view) => void general.chooseOnName(view),
    });
  };
  const field = (label: string, key: "first" | "nickname" | "last", optional: boolean) => (
    <label className="flex flex-col gap-1.5 text-sm font-medium text-stone-700">
      {label}
      <input value={form[key]} placeholder={optional ? "Optional" : undefined} disabled={!ready} onChange={(event) => name.editName(key, event.target.value)} onBlur={save} className={`${textField} disabled:bg-stone-50 disabled:text-stone-400`} />
    </label>
  );
  const who = previewName(form.nickname, form.first);
  const previewButton =
    shown === "off" ? null : (
      <button type="button" className={smallButton} onClick={() => (shown === "card" ? setPreview(!preview) : general.previewFreeze(who))}>
        <Icon name="eye" size={14} />
        {shown === "card" && preview ? "Hide preview" : "Preview"}
      </button>
    );
  return (
    <div className="flex flex-col gap-7">
      {status === "unavailable" && (
        <p role="alert" className="flex items-center gap-2 rounded-xl bg-amber-50 px-3.5 py-3 text-sm text-amber-900">
          <Icon name="wifi.slash" size={16} />
          Tarvik cannot reach its service. Check the connection.
        </p>
      )}
      <div className="grid gap-3 sm:grid-cols-3">
        {field("First name", "first", false)}
        {field("Nickname", "nickname", true)}
        {field("Last name", "last", true)}
      </div>
      <Block title="Also listens for">
        <Spellings model={name} disabled={!ready} spellings={splitSpellings(form.spellings)} />
        <StatusLine text={nameStatus} />
      </Block>
      <Block title="When you’re called on" aside={previewButton}>
        <div className="flex flex-col gap-3">
          <TileChoice<CalledOn>
            label="When you’re called on"
            value={shown}
            disabled={!ready}
            onChange={choose}
            tiles={[
              { value: "off", label: "Off", icon: "xmark.circle.fill" },
              { value: "card", label: "Card", icon: look === "pill" ? "island.pill" : "island.notch" },
              { value: "freeze", label: "Freeze screen", icon: "macwindow" },
            ]}
          />
          {preview && shown === "card" && <CardPreview name={who} look={look} />}
          <StatusLine text={sensitivityStatus} />
        </div>
      </Block>
    </div>
  );
}

const returnPressed = (event: KeyboardEvent) => event.key === "Enter" && !event.nativeEvent.isComposing;
const escapePressed = (event: KeyboardEvent) => event.key === "Escape" && !event.nativeEvent.isComposing;

function Spellings({ model, spellings, disabled }: { model: NameModel; spellings: string[]; disabled: boolean }) {
  const [adding, setAdding] = useState<string | null>(null);
  const add = (text: string) => {
    setAdding(null);
    if (text.trim() !== "") void model.addSpelling(text.trim());
  };
  return (
    <ul className="flex flex-wrap items-center gap-2">
      {spellings.map((spelling) => (
        <li key={spelling} className="flex items-center gap-1 rounded-full bg-stone-100 py-1 pr-1 pl-3 text-sm text-stone-800">
          {spelling}
          <button
            type="button"
            aria-label={`Remove ${spelling}`}
            disabled={disabled || spellings.length === 1}
            onClick={() => void model.removeSpelling(spelling)}
            className="grid size-6 place-items-center rounded-full text-stone-500 hover:bg-stone-200 hover:text-stone-900 disabled:invisible"
          >
            <Icon name="xmark" size={12} strokeWidth={2.2} />
          </button>
        </li>
      ))}
      {spellings.length < SPELLINGS_MAX && (
        <li>
          {adding === null ? (
            <button type="button" disabled={disabled} onClick={() => setAdding("")} className="inline-flex h-8 items-center gap-1 rounded-full border border-dashed border-stone-300 px-3 text-sm font-medium text-stone-600 hover:border-stone-400 hover:text-stone-900 disabled:opacity-50">
              <Icon name="plus" size={12} strokeWidth={2.2} />
              Add
            </button>
          ) : (
            <input
              autoFocus
              data-keeps-escape
              aria-label="Another spelling"
              placeholder="Another spelling"
              value={adding}
              size={Math.max(6, adding.length + 1)}
              onChange={(event) => setAdding(event.target.value)}
              onKeyDown={(event) => {
                if (returnPressed(event)) {
                  event.preventDefault();
                  add(adding);
                } else if (escapePressed(event)) {
                  setAdding(null);
                }
              }}
              onBlur={() => adding !== null && add(adding)}
              className="h-8 rounded-full border border-sky-500 px-3 text-sm focus:ring-2 focus:ring-sky-500/20 focus:outline-none"
            />
          )}
        </li>
      )}
    </ul>
  );
}
