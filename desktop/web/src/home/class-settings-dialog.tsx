import * as Dialog from "@radix-ui/react-dialog";
import { useEffect, useRef, useState, type ReactNode } from "react";
import { useStore } from "zustand";
import type { ClassRecord } from "@tarvik/api/records";
import { CLASS_COLOR_CHOICES, CLASS_COLOR_TEXT, CLASS_SYMBOL_CHOICES } from "../shared/ui/class-look";
import { useClosingDelay } from "../shared/ui/closing-delay";
import { Icon } from "../shared/ui/icon";
import { ClassMark } from "../shared/ui/subject-marks";
import { smallButton, textField } from "../shared/ui/controls";
import type { HomeScreenProps } from "./home-props";
import { CLASS_NAME_MAX } from "./add-class-view";
import type { HomeModel } from "./home-model";
import { scheduleText } from "../shared/logic/schedule-text";
import { ScheduleForm } from "./schedule-form";

const MODES = [
  { id: "lecture", label: "Lecture", fact: "Answers when you’re called on", title: "answers when you’re called on" },
  { id: "discussion", label: "Discussion", fact: "+ questions to the room", title: "also questions to the room" },
] as const;

const TONES = [
  { id: "natural", label: "Natural", fact: "How you’d say it" },
  { id: "formal", label: "Academic", fact: "Seminar style" },
  { id: "casual", label: "Casual", fact: "Relaxed" },
  { id: "simple", label: "Simple", fact: "Plain words" },
] as const;

const lowerFirst = (text: string) => text.charAt(0).toLowerCase() + text.slice(1);

export function deleteQuestion(name: string, count: number | null): string {
  if (count === null) return `Delete ${name} and its lectures?`;
  if (count === 0) return `Delete ${name}?`;
  return `Delete ${name} and its ${count} lecture${count === 1 ? "" : "s"}?`;
}

export function ClassSettingsDialog({ model, screen }: { model: HomeModel; screen: HomeScreenProps }) {
  const state = useStore(model.store);
  const open = state.settings !== null;
  const record = state.classes.find((listed) => listed.id === state.settings?.classId) ?? null;
  // Keeps drawing the last class while the dialog closes.
  const closing = useClosingDelay(open && record !== null, record, { clock: screen.clock });
  const shown = closing.value;
  if (!closing.rendered || !shown) return null;
  return (
    <Dialog.Root open={open} onOpenChange={(next) => !next && model.closeSettings()}>
      <Dialog.Portal forceMount>
        <Dialog.Overlay forceMount className={`fixed inset-0 bg-stone-900/30 transition-opacity duration-200 ${closing.closing ? "opacity-0" : "tv-fade-in"}`} />
        <Dialog.Content
          forceMount
          aria-describedby={undefined}
          className={`fixed top-1/2 left-1/2 flex max-h-[calc(100vh-4rem)] w-[min(52rem,calc(100vw-4rem))] -translate-x-1/2 -translate-y-1/2 overflow-hidden rounded-3xl bg-white shadow-2xl transition-[opacity,scale] duration-200 ${closing.closing ? "scale-98 opacity-0" : "tv-pop-in"}`}
        >
          <ClassSettingsBody model={model} screen={screen} record={shown} />
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}

function ClassSettingsBody({ model, screen, record }: { model: HomeModel; screen: HomeScreenProps; record: ClassRecord }) {
  const state = useStore(model.store);
  const [asking, setAsking] = useState(false);
  const settings = state.settings;
  const deleting = settings?.deleting ?? false;
  const count = state.lectures.classId === record.id && state.lectures.status === "ready" ? state.lectures.items.length : null;
  const editing = state.scheduleEdit?.classId === record.id ? state.scheduleEdit : null;
  return (
    <>
      <aside className={`flex w-56 shrink-0 flex-col items-center gap-3 bg-current/10 px-6 py-8 text-center ${CLASS_COLOR_TEXT[record.color]}`}>
        <ClassMark symbol={record.symbol} color={record.color} size={96} strokeWidth={2.5} />
        <p className="text-lg leading-tight font-semibold break-words text-stone-900">{record.name}</p>
        <p className="text-sm text-stone-600">
          {CLASS_COLOR_CHOICES.find((choice) => choice.id === record.color)?.label} · {CLASS_SYMBOL_CHOICES.find((choice) => choice.id === record.symbol)?.label}
        </p>
        <p className="text-sm text-stone-600">{record.schedule ? scheduleText(record.schedule) : "No meeting times yet"}</p>
      </aside>
      <div className="flex max-h-[calc(100vh-4rem)] min-w-0 flex-1 flex-col overflow-y-auto">
        <div className="flex items-center justify-between px-7 pt-6 pb-2">
          <Dialog.Title className="text-xl font-semibold text-stone-900">Class settings</Dialog.Title>
          <Dialog.Close className="grid size-8 place-items-center rounded-full text-stone-500 hover:bg-stone-100 hover:text-stone-900" aria-label="Close">
            <Icon name="xmark" />
          </Dialog.Close>
        </div>
        <div className="flex flex-col gap-5 px-7 pb-6">
          <Row label="Name">
            <NameField key={record.id} model={model} record={record} />
          </Row>
          <Row label="Color">
            <RadioButtons
              label="Color"
              options={CLASS_COLOR_CHOICES}
              value={record.color}
              onChange={(color) => void model.setLook(record.id, { color, symbol: record.symbol })}
              className="flex flex-wrap gap-2"
              buttonClassName={(color) =>
                `grid size-7 place-items-center rounded-full bg-current ring-offset-2 aria-checked:ring-2 aria-checked:ring-stone-900 ${CLASS_COLOR_TEXT[color]}`
              }
            >
              {(_color, checked) => checked && <Icon name="checkmark" className="text-white" />}
            </RadioButtons>
          </Row>
          <Row label="Symbol" top>
            <RadioButtons
              label="Symbol"
              options={CLASS_SYMBOL_CHOICES}
              value={record.symbol}
              onChange={(symbol) => void model.setLook(record.id, { color: record.color, symbol })}
              className="grid grid-cols-6 gap-1.5"
              buttonClassName="grid size-10 place-items-center rounded-xl border border-transparent text-stone-700 hover:bg-stone-100 aria-checked:border-stone-900 aria-checked:bg-stone-50"
            >
              {(symbol) => <ClassMark symbol={symbol} size={26} strokeWidth={4} />}
            </RadioButtons>
          </Row>
          <Row label="When it meets" top={editing !== null}>
            {editing ? (
              <ScheduleForm model={model} edit={editing} titled={false} />
            ) : (
              <button type="button" className={smallButton} onClick={() => model.editSchedule(record.id)}>
                <Icon name="calendar" />
                {record.schedule ? scheduleText(record.schedule) : "Add when it meets"}
              </button>
            )}
          </Row>
          <Row label="Class type">
            <Segments
              label="Class type"
              options={MODES.map((mode) => ({ id: mode.id, label: mode.label, title: `${mode.label}: ${mode.title}` }))}
              value={record.mode}
              onChange={(mode) => {
                if (mode !== record.mode) screen.usage.changed("class_mode", mode);
                void model.setMode(record.id, mode);
              }}
              fact={MODES.find((mode) => mode.id === record.mode)?.fact}
            />
          </Row>
          <Row label="Answer tone">
            <Segments
              label="How its answers are worded"
              options={TONES.map((tone) => ({ id: tone.id, label: tone.label, title: `${tone.label}: ${lowerFirst(tone.fact)}` }))}
              value={record.tone}
              onChange={(tone) => {
                if (tone !== record.tone) screen.usage.changed("class_tone", tone);
                void model.setTone(record.id, tone);
              }}
              fact={TONES.find((tone) => tone.id === record.tone)?.fact}
            />
          </Row>
          {settings?.status && (
            <p role="alert" className="text-sm text-red-700">
              {settings.status}
            </p>
          )}
          <div className="mt-2 border-t border-stone-100 pt-4">
            {asking || deleting ? (
              <div role="alertdialog" aria-label="Delete class" className="flex flex-wrap items-center gap-3 rounded-2xl bg-red-50 px-4 py-3">
                <p className="flex-1 text-sm font-medium text-red-950">{deleteQuestion(record.name, count)}</p>
                <button type="button" className={smallButton} disabled={deleting} onClick={() => setAsking(false)}>
                  Cancel
                </button>
                <button
                  type="button"
                  disabled={deleting}
                  onClick={() => void model.deleteClass(record.id).then(() => setAsking(false))}
                  className="inline-flex h-9 items-center rounded-lg bg-red-600 px-3.5 text-sm font-medium text-white hover:bg-red-700 disabled:bg-red-300"
                >
                  {deleting ? "Deleting…" : "Delete"}
                </button>
              </div>
            ) : (
              <button type="button" className="inline-flex items-center gap-1.5 rounded-lg px-2 py-1.5 text-sm font-medium text-red-700 hover:bg-red-50" onClick={() => setAsking(true)}>
                Delete class
              </button>
            )}
          </div>
        </div>
      </div>
    </>
  );
}

function Row({ label, children, top }: { label: string; children: ReactNode; top?: boolean }) {
  return (
    <div className={`grid grid-cols-[7.5rem_minmax(0,1fr)] gap-4 ${top ? "items-start" : "items-center"}`}>
      <span className={`text-sm font-medium text-stone-600 ${top ? "pt-2.5" : ""}`}>{label}</span>
      <div className="min-w-0">{children}</div>
    </div>
  );
}

// Committed on leaving the field, on Return and when the dialog goes away; a blank name restores the old one.
function NameField({ model, record }: { model: HomeModel; record: ClassRecord }) {
  const [text, setText] = useState(record.name);
  const commit = () => {
    const name = text.trim();
    if (name === "") setText(record.name);
    else if (name !== record.name) void model.renameClass(record.id, name);
  };
  const latest = useRef({ text, record });
  useEffect(() => {
    latest.current = { text, record };
  });
  useEffect(
    () => () => {
      const name = latest.current.text.trim();
      if (name !== "" && name !== latest.current.record.name) void model.renameClass(latest.current.record.id, name);
    },
    [model],
  );
  return (
    <input
      aria-label="Name"
      className={textField}
      maxLength={CLASS_NAME_MAX}
      value={text}
      onChange={(event) => setText(event.target.value)}
      onBlur={commit}
      onKeyDown={(event) => event.key === "Enter" && commit()}
    />
  );
}

interface SegmentsProps<T extends string> {
  label: string;
  options: { id: T; label: string; title: string }[];
  value: T;
  onChange(value: T): void;
  fact: string | undefined;
}

function Segments<T extends string>({ label, options, value, onChange, fact }: SegmentsProps<T>) {
  return (
    <div className="flex flex-wrap items-center gap-3">
      <RadioButtons
        label={label}
        options={options}
        value={value}
        onChange={onChange}
        className="inline-flex rounded-xl bg-stone-100 p-1"
        buttonClassName="rounded-lg px-3 py-1.5 text-sm font-medium text-stone-600 hover:text-stone-900 aria-checked:bg-white aria-checked:text-stone-900 aria-checked:shadow-sm"
      />
      {fact && <span className="text-sm text-stone-500">{fact}</span>}
    </div>
  );
}

interface RadioButtonsProps<T extends string> {
  label: string;
  options: readonly { id: T; label: string; title?: string }[];
  value: T;
  onChange(value: T): void;
  className: string;
  buttonClassName: string | ((id: T) => string);
  // What a button shows, named by its label; without it, the label as text.
  children?: (id: T, checked: boolean) => ReactNode;
}

// One choice of a few, as a group of radio buttons.
function RadioButtons<T extends string>({ label, options, value, onChange, className, buttonClassName, children }: RadioButtonsProps<T>) {
  return (
    <div role="radiogroup" aria-label={label} className={className}>
      {options.map((option) => (
        <button
          key={option.id}
          type="button"
          role="radio"
          aria-checked={value === option.id}
          aria-label={children ? option.label : undefined}
          title={option.title ?? option.label}
          onClick={() => onChange(option.id)}
          className={typeof buttonClassName === "string" ? buttonClassName : buttonClassName(option.id)}
        >
          {children ? children(option.id, value === option.id) : option.label}
        </button>
      ))}
    </div>
  );
}
