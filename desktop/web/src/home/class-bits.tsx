import { useEffect } from "react";
import { useStore } from "zustand";
import type { ClassRecord } from "@tarvik/api/records";
import { Icon } from "../shared/ui/icon";
import { CLASS_COLOR_TEXT } from "../shared/ui/class-look";
import { ClassMark } from "../shared/ui/subject-marks";
import { smallButton, smallPrimaryButton } from "../shared/ui/controls";
import type { HomeScreenProps } from "./home-props";
import type { HomeModel } from "./home-model";
import { scheduleText } from "../shared/logic/schedule-text";
import { DeckPicker } from "../slides/deck-picker";

// The class's mark on a tile tinted with its colour.
export function ClassTile({ record, size = 40 }: { record: ClassRecord; size?: number }) {
  return (
    <span className={`grid shrink-0 place-items-center rounded-xl bg-current/10 ${CLASS_COLOR_TEXT[record.color]}`} style={{ width: size, height: size }}>
      <ClassMark symbol={record.symbol} color={record.color} size={Math.round(size * 0.7)} strokeWidth={3} />
    </span>
  );
}

export function ScheduleButton({ record, model }: { record: ClassRecord; model: HomeModel }) {
  const schedule = record.schedule;
  return (
    <button
      type="button"
      aria-label={schedule ? `When it meets: ${scheduleText(schedule)}. Change` : undefined}
      onClick={() => model.editSchedule(record.id)}
      className="inline-flex items-center gap-1.5 rounded-lg px-1.5 py-0.5 text-sm text-stone-600 hover:bg-stone-100 hover:text-stone-900"
    >
      <Icon name="calendar" />
      {schedule ? scheduleText(schedule) : "Add when it meets"}
    </button>
  );
}

// "Start recording", "Edit class" and today's slides, as the home hero and the class page show them.
export function ClassActions({ record, model, screen }: { record: ClassRecord; model: HomeModel; screen: HomeScreenProps }) {
  const starting = useStore(screen.stage.store, (state) => state.starting);
  const picker = screen.classSlides;
  useEffect(() => {
    void picker.load(record.id);
  }, [picker, record.id]);
  // A picker left open by a page that goes away does not open again with the next one.
  useEffect(() => () => picker.close(), [picker]);
  return (
    <div className="flex flex-wrap items-center gap-2">
      <button type="button" className={smallPrimaryButton} disabled={starting || screen.installing} onClick={() => screen.startRecording(record)}>
        <Icon name="record.circle" className="text-red-400" />
        {starting ? "Starting recording…" : "Start recording"}
      </button>
      <button type="button" className={smallButton} onClick={() => model.openSettings(record.id)}>
        <Icon name="square.and.pencil" />
        Edit class
      </button>
      <span className="ml-auto flex min-w-0 items-center pl-2">
        <DeckPicker picker={picker} place={{ on: "class" }} onOpen={() => picker.openFor(record.id)} />
      </span>
    </div>
  );
}

// A class without lectures says so with the step that fills it, instead of a bare line over empty space.
export function NothingRecorded() {
  return (
    <div className="flex items-start gap-3 rounded-xl border border-dashed border-stone-300 px-4 py-3.5">
      <Icon name="record.circle" className="mt-0.5 shrink-0 text-red-400" />
      <p className="text-sm text-stone-600">
        <span className="font-medium text-stone-900">Nothing recorded yet.</span> When class begins, press Start recording: the lecture and its notes come
        here afterwards.
      </p>
    </div>
  );
}
