import type { CSSProperties } from "react";
import { useStore } from "zustand";
import { CLASS_COLOR_TEXT } from "../shared/ui/class-look";
import { Icon } from "../shared/ui/icon";
import { ClassMark } from "../shared/ui/subject-marks";
import type { HomeModel } from "./home-model";
import { scheduleText } from "../shared/logic/schedule-text";

export function ClassLibrary({ model, onOpen, onAddClass }: { model: HomeModel; onOpen(id: string): void; onAddClass(): void }) {
  const classes = useStore(model.store, (state) => state.classes);
  return (
    <ul aria-label="Your classes" className="grid grid-cols-[repeat(auto-fill,minmax(13rem,1fr))] gap-4">
      {classes.map((record, index) => (
        <li key={record.id} className="tv-enter" style={{ "--tv-i": index } as CSSProperties}>
          <button
            type="button"
            onClick={() => onOpen(record.id)}
            className="group flex h-full w-full flex-col overflow-hidden rounded-2xl border border-stone-200 bg-white text-left transition-shadow hover:shadow-md"
          >
            <span className={`grid h-28 w-full place-items-center bg-current/10 ${CLASS_COLOR_TEXT[record.color]}`}>
              <ClassMark symbol={record.symbol} color={record.color} size={64} strokeWidth={2.5} />
            </span>
            <span className="flex flex-col gap-0.5 px-4 py-3">
              <span className="truncate font-semibold text-stone-900 group-hover:text-sky-800">{record.name}</span>
              <span className="truncate text-sm text-stone-500">{record.schedule ? scheduleText(record.schedule) : "No meeting times yet"}</span>
            </span>
          </button>
        </li>
      ))}
      <li className="tv-enter" style={{ "--tv-i": classes.length } as CSSProperties}>
        <button
          type="button"
          onClick={onAddClass}
          className="flex h-full min-h-[10.5rem] w-full flex-col items-center justify-center gap-2 rounded-2xl border border-dashed border-stone-300 text-stone-600 transition-colors hover:border-stone-400 hover:bg-white hover:text-stone-900"
        >
          <Icon name="plus" size={22} />
          <span className="font-medium">Add a class</span>
        </button>
      </li>
    </ul>
  );
}
