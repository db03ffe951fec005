import { useStore } from "zustand";
import type { ClassRecord, LatestLecture } from "@tarvik/api/records";
import { dayLabel, lectureLengthText } from "../shared/logic/time-texts";
import { Icon } from "../shared/ui/icon";
import { quietButton } from "../shared/ui/controls";
import type { HomeScreenProps } from "./home-props";
import { ClassActions, ClassTile, NothingRecorded, ScheduleButton } from "./class-bits";
import { FollowupList } from "./followup-list";
import type { HomeModel } from "./home-model";
import { Card } from "../shared/ui/notice";
import { NOT_LOADED, useOfflineNotice } from "./offline";
import { ScheduleForm } from "./schedule-form";

interface HomePageProps {
  model: HomeModel;
  screen: HomeScreenProps;
  onAddClass(): void;
  onClassPage(): void;
  onFollowups(): void;
}

const plural = (n: number, word: string) => `${n} ${word}${n === 1 ? "" : "s"}`;

export function lectureTitle(lecture: Pick<LatestLecture, "title" | "about" | "opening">): string {
  return lecture.title || lecture.about || lecture.opening || "Your recorded lecture";
}

export function HomePage({ model, screen, onAddClass, onClassPage, onFollowups }: HomePageProps) {
  const state = useStore(model.store);
  const status = useStore(screen.stage.store, (stage) => stage.status);
  const selected = state.classes.find((record) => record.id === state.selectedId) ?? null;
  const latest = selected ? latestOf(selected, state.latest.byClass, state.latest.item) : null;
  const classFollowups = state.followups.items.filter((item) => item.class_id === selected?.id);
  const bothLoaded = state.followups.status === "ready" && state.latest.status === "ready";
  const showBoard = !(bothLoaded && latest === null && classFollowups.length === 0);
  return (
    <div className="flex flex-col gap-6">
      <div role="group" aria-label="Your classes" className="tv-enter flex flex-wrap items-center gap-2">
        {state.classes.map((record) => (
          <button
            key={record.id}
            type="button"
            aria-pressed={record.id === state.selectedId}
            onClick={() => model.select(record.id)}
            className="inline-flex h-9 items-center gap-2 rounded-full border border-stone-200 bg-white pr-3.5 pl-1.5 text-sm font-medium text-stone-700 transition-colors hover:border-stone-300 aria-pressed:border-sky-600 aria-pressed:bg-sky-50 aria-pressed:text-sky-950 aria-pressed:ring-1 aria-pressed:ring-sky-600"
          >
            <ClassTile record={record} size={24} />
            {record.name}
          </button>
        ))}
        <button type="button" onClick={onAddClass} className={`${quietButton} h-9`}>
          <Icon name="plus" />
          Add a class
        </button>
      </div>
      {selected && (
        <section aria-label={selected.name} className="tv-enter flex flex-col gap-4 rounded-3xl border border-stone-200 bg-white p-7">
          <div className="flex items-start gap-4">
            <ClassTile record={selected} size={56} />
            <div className="min-w-0 flex-1">
              <h1 className="truncate text-3xl font-semibold tracking-tight text-stone-900">{selected.name}</h1>
              <div className="mt-1 -ml-1.5">
                <ScheduleButton record={selected} model={model} />
              </div>
            </div>
          </div>
          <ClassActions record={selected} model={model} screen={screen} />
        </section>
      )}
      {selected && state.scheduleEdit?.classId === selected.id && !state.settings && <ScheduleForm model={model} edit={state.scheduleEdit} />}
      {status && (
        <p role="status" className="rounded-xl bg-amber-50 px-4 py-3 text-sm text-amber-950">
          {status}
        </p>
      )}
      {selected && !showBoard && <NothingRecorded />}
      {selected && showBoard && (
        <div className="tv-enter grid grid-cols-[minmax(0,1.2fr)_minmax(0,1fr)] gap-5 max-[900px]:grid-cols-1">
          <Card label="To do">
            <FollowupList model={model} screen={screen} classId={selected.id} expanded={false} onViewAll={onFollowups} />
          </Card>
          <LastLecture model={model} screen={screen} record={selected} latest={latest} onClassPage={onClassPage} />
        </div>
      )}
    </div>
  );
}

function latestOf(record: ClassRecord, byClass: LatestLecture[], overall: LatestLecture | null): LatestLecture | null {
  return byClass.find((lecture) => lecture.class_id === record.id) ?? (overall?.class_id === record.id ? overall : null);
}

function LastLecture({ model, screen, record, latest, onClassPage }: { model: HomeModel; screen: HomeScreenProps; record: ClassRecord; latest: LatestLecture | null; onClassPage(): void }) {
  const state = useStore(model.store);
  const offline = useOfflineNotice(model, screen);
  const count = state.lectures.classId === record.id && state.lectures.status === "ready" ? state.lectures.items.length : null;
  const open = (shortcut?: "recap" | "quiz") =>
    latest && screen.openLecture({ lectureId: latest.id, title: record.name, classId: record.id, ...(shortcut ? { shortcut } : {}) });
  return (
    <Card label="Last lecture">
      <div className="flex items-center gap-2">
        <h2 className="text-base font-semibold text-stone-900">Last lecture</h2>
        <button type="button" className={`${quietButton} ml-auto`} onClick={onClassPage}>
          {count === null ? "All lectures" : `All ${count}`}
          <Icon name="chevron.right" />
        </button>
      </div>
      {latest ? (
        <div className="mt-3 flex flex-col gap-4">
          <button type="button" onClick={() => open()} className="group text-left">
            <p className="text-lg leading-snug font-semibold text-stone-900 group-hover:text-sky-800">{lectureTitle(latest)}</p>
            <p className="mt-0.5 text-sm text-stone-500">
              {dayLabel(latest.date, screen.clock.now())} · {lectureLengthText(latest.duration_ms)}
            </p>
          </button>
          {/* Both open the notes, so a lecture without notes offers neither. */}
          {latest.idea_count != null && (
            <div className="grid grid-cols-2 gap-2">
              <Shortcut icon="text.alignleft" label="Recap" fact={latest.idea_count ? plural(latest.idea_count, "idea") : null} onClick={() => open("recap")} />
              <Shortcut icon="checkmark.seal" label="Quiz me" fact={latest.term_count ? plural(latest.term_count, "term") : null} onClick={() => open("quiz")} />
            </div>
          )}
        </div>
      ) : state.latest.status === "loading" ? (
        <p className="mt-3 text-sm text-stone-500">Loading…</p>
      ) : state.latest.status === "unavailable" ? (
        // One read brings the to-dos and the last lecture: the to-do card beside this one tells of its failure and
        // offers Try again (or the offline notice does).
        <p className="mt-3 text-sm text-stone-500">{offline ? NOT_LOADED : "The last lecture could not be loaded."}</p>
      ) : (
        <div className="mt-3">
          <NothingRecorded />
        </div>
      )}
    </Card>
  );
}

function Shortcut({ icon, label, fact, onClick }: { icon: "text.alignleft" | "checkmark.seal"; label: string; fact: string | null; onClick(): void }) {
  return (
    <button type="button" onClick={onClick} className="flex flex-col items-start gap-1 rounded-xl border border-stone-200 px-3.5 py-3 text-left transition-colors hover:border-sky-300 hover:bg-sky-50/50">
      <Icon name={icon} size={18} className="text-sky-700" />
      <span className="text-sm font-semibold text-stone-900">{label}</span>
      {fact && <span className="text-xs text-stone-500">{fact}</span>}
    </button>
  );
}
