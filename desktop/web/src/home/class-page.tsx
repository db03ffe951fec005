import { useEffect, useRef, type KeyboardEvent } from "react";
import { useStore } from "zustand";
import type { ClassRecord, LectureSummary } from "@tarvik/api/records";
import { dayLabel, lectureLengthText, stamp } from "../shared/logic/time-texts";
import { Badge } from "../shared/ui/badge";
import { Icon } from "../shared/ui/icon";
import { smallButton, textField } from "../shared/ui/controls";
import type { HomeScreenProps } from "./home-props";
import { ClassActions, ClassTile, NothingRecorded, ScheduleButton } from "./class-bits";
import type { HomeModel, SearchHit } from "./home-model";
import { NOT_LOADED, useOfflineNotice } from "./offline";
import { ScheduleForm } from "./schedule-form";
import { markHit } from "./search-marks";

interface ClassPageProps {
  model: HomeModel;
  screen: HomeScreenProps;
  record: ClassRecord;
}

export function ClassPage({ model, screen, record }: ClassPageProps) {
  const state = useStore(model.store);
  const search = useStore(model.search.store);
  const status = useStore(screen.stage.store, (stage) => stage.status);
  const heading = useRef<HTMLHeadingElement>(null);
  useEffect(() => heading.current?.focus(), [record.id]);
  const lectures = state.lectures.classId === record.id ? state.lectures : { status: "loading" as const, items: [] };
  const searching = search.open && search.classId === record.id;
  const numberOf = (lectureId: string) => {
    const index = lectures.items.findIndex((lecture) => lecture.id === lectureId);
    return index < 0 ? null : lectures.items.length - index;
  };
  return (
    <div className="flex flex-col gap-6">
      <header className="tv-enter flex flex-col gap-4 rounded-3xl border border-stone-200 bg-white p-7">
        <div className="flex items-start gap-4">
          <ClassTile record={record} size={56} />
          <div className="min-w-0 flex-1">
            <h1 ref={heading} tabIndex={-1} className="truncate text-3xl font-semibold tracking-tight text-stone-900 outline-none">
              {record.name}
            </h1>
            <div className="mt-1 -ml-1.5">
              <ScheduleButton record={record} model={model} />
            </div>
          </div>
        </div>
        <ClassActions record={record} model={model} screen={screen} />
      </header>
      {state.scheduleEdit?.classId === record.id && !state.settings && <ScheduleForm model={model} edit={state.scheduleEdit} />}
      {status && (
        <p role="status" className="rounded-xl bg-amber-50 px-4 py-3 text-sm text-amber-950">
          {status}
        </p>
      )}
      <section aria-label={`Lectures of ${record.name}`} className="tv-enter flex flex-col gap-3">
        <div className="flex items-center gap-2">
          <h2 className="text-lg font-semibold text-stone-900">Lectures</h2>
          {lectures.status === "ready" && <span className="tv-badge rounded-full bg-stone-200/70 px-2 text-xs font-medium text-stone-600">{lectures.items.length}</span>}
          {!searching && (
            <button type="button" className={`${smallButton} ml-auto`} onClick={() => model.search.open(record.id)}>
              <Icon name="magnifyingglass" />
              Search this class
            </button>
          )}
        </div>
        {searching && <SearchField model={model} />}
        {searching && search.status !== "idle" ? (
          <SearchResults model={model} screen={screen} record={record} hits={search.hits} numberOf={numberOf} lectures={lectures.items} />
        ) : searching ? (
          <p className="px-1 text-sm text-stone-500">Press Return to search.</p>
        ) : (
          <LectureList model={model} screen={screen} record={record} lectures={lectures} />
        )}
      </section>
    </div>
  );
}

function LectureList({ model, screen, record, lectures }: { model: HomeModel; screen: HomeScreenProps; record: ClassRecord; lectures: { status: string; items: LectureSummary[] } }) {
  // While the offline notice shows, it stands for this list's failure; otherwise the failure sits after what is shown.
  const offline = useOfflineNotice(model, screen);
  const failure =
    lectures.status !== "unavailable" ? null : offline ? (
      lectures.items.length === 0 && <p className="px-1 text-sm text-stone-500">{NOT_LOADED}</p>
    ) : (
      <Failure text="The lectures could not be loaded." onRetry={() => void model.loadLectures()} />
    );
  if (lectures.items.length === 0) {
    return failure ?? (lectures.status === "ready" ? <NothingRecorded /> : <p className="px-1 text-sm text-stone-500">Loading…</p>);
  }
  const now = screen.clock.now();
  return (
    <>
      <ol className="flex flex-col overflow-hidden rounded-2xl border border-stone-200 bg-white">
        {lectures.items.map((lecture, index) => (
          <li key={lecture.id} className="border-b border-stone-100 last:border-b-0">
            <button
              type="button"
              onClick={() => screen.openLecture({ lectureId: lecture.id, title: record.name, classId: record.id })}
              className="group flex w-full items-center gap-4 px-5 py-3.5 text-left hover:bg-stone-50"
            >
              <span className="w-7 text-right text-sm font-medium text-stone-400 tabular-nums">{lectures.items.length - index}</span>
              <span className="min-w-0 flex-1">
                <span className="block truncate font-medium text-stone-900 group-hover:text-sky-800">{lecture.title || lecture.opening || "Nothing was said"}</span>
                <span className="block text-sm text-stone-500">
                  {dayLabel(lecture.date, now)} · {lectureLengthText(lecture.duration_ms)}
                </span>
              </span>
              {lecture.status === "live" && <Badge tone="destructive">Live</Badge>}
              <Icon name="chevron.right" className="text-stone-300" />
            </button>
          </li>
        ))}
      </ol>
      {failure}
    </>
  );
}

function SearchField({ model }: { model: HomeModel }) {
  const query = useStore(model.search.store, (search) => search.query);
  const keyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "Enter") {
      event.preventDefault();
      void model.search.search();
    } else if (event.key === "Escape") {
      event.preventDefault();
      model.search.close();
    }
  };
  return (
    <div className="flex items-center gap-2">
      <div className="relative flex-1">
        <Icon name="magnifyingglass" size={18} className="pointer-events-none absolute top-1/2 left-3.5 -translate-y-1/2 text-stone-400" />
        <input
          autoFocus
          type="search"
          aria-label="Search this class"
          placeholder="What was said about…"
          className={`${textField} pl-10`}
          value={query}
          onChange={(event) => model.search.setQuery(event.target.value)}
          onKeyDown={keyDown}
        />
      </div>
      <button type="button" className={smallButton} onClick={() => model.search.close()}>
        Close search
      </button>
    </div>
  );
}

interface SearchResultsProps {
  model: HomeModel;
  screen: HomeScreenProps;
  record: ClassRecord;
  hits: SearchHit[];
  lectures: LectureSummary[];
  numberOf(lectureId: string): number | null;
}

function SearchResults({ model, screen, record, hits, lectures, numberOf }: SearchResultsProps) {
  const search = useStore(model.search.store);
  if (search.status === "loading") return <p className="px-1 text-sm text-stone-500">Loading…</p>;
  if (search.status === "unavailable") return <Failure text="Search could not reach Tarvik." onRetry={() => void model.search.search()} />;
  if (hits.length === 0) return <p className="px-1 text-sm text-stone-500">Not said in this class.</p>;
  return (
    <ul aria-label="Search results" className="flex flex-col gap-2">
      {hits.map((hit, index) => {
        const n = numberOf(hit.lecture_id);
        const lecture = lectures.find((item) => item.id === hit.lecture_id);
        const title = n !== null && lecture ? `${n} · ${lecture.title || lecture.opening || "Nothing was said"}` : "A lecture";
        return (
          <li key={`${hit.lecture_id}:${hit.start_ms}:${index}`}>
            <button
              type="button"
              onClick={() => screen.openLecture({ lectureId: hit.lecture_id, title: record.name, classId: record.id, anchorMs: hit.start_ms })}
              className="group flex w-full flex-col gap-1 rounded-2xl border border-stone-200 bg-white px-5 py-3.5 text-left hover:border-sky-300"
            >
              <span className="flex items-center gap-2 text-sm text-stone-500">
                <span className="font-medium text-stone-700">{title}</span>
                <span className="tabular-nums">{stamp(hit.start_ms)}</span>
              </span>
              <span className="text-[15px] leading-relaxed text-stone-800">
                {markHit(hit.text, search.searched).map((piece, at) =>
                  piece.marked ? (
                    <mark key={at} className="rounded bg-amber-100 px-0.5 text-stone-900">
                      {piece.text}
                    </mark>
                  ) : (
                    <span key={at}>{piece.text}</span>
                  ),
                )}
              </span>
            </button>
          </li>
        );
      })}
    </ul>
  );
}

function Failure({ text, onRetry }: { text: string; onRetry(): void }) {
  return (
    <div role="alert" className="flex flex-wrap items-center gap-x-3 gap-y-2 px-1 text-sm text-red-700">
      <p>{text}</p>
      <button type="button" className={smallButton} onClick={onRetry}>
        Try again
      </button>
    </div>
  );
}
