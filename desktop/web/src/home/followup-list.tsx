import { useStore } from "zustand";
import type { Followup } from "@tarvik/api/records";
import { dayLabel } from "../shared/logic/time-texts";
import { Icon } from "../shared/ui/icon";
import { quietButton, smallButton } from "../shared/ui/controls";
import type { HomeScreenProps } from "./home-props";
import type { HomeModel } from "./home-model";
import { NOT_LOADED, useOfflineNotice } from "./offline";

export const COLLAPSED_FOLLOWUPS = 3;

// "Said today", "Said yesterday", "Said Oct 3".
export function saidOn(day: string, now_ms: number): string {
  const label = dayLabel(day, now_ms);
  return `Said ${label === "Today" || label === "Yesterday" ? label.toLowerCase() : label}`;
}

interface FollowupListProps {
  model: HomeModel;
  screen: HomeScreenProps;
  // Only this class's to-dos (on a class's home page), or all of them.
  classId: string | null;
  expanded: boolean;
  onViewAll?: () => void;
}

export function FollowupList({ model, screen, classId, expanded, onViewAll }: FollowupListProps) {
  const followups = useStore(model.store, (state) => state.followups);
  const classes = useStore(model.store, (state) => state.classes);
  // A load failure is the offline notice's to tell; a failed tick is still told here.
  const offline = useOfflineNotice(model, screen);
  const loadFailed = followups.status === "unavailable";
  const error = offline && loadFailed ? null : followups.error;
  const items = followups.items.filter((item) => classId === null || item.class_id === classId);
  const open = items.filter((item) => !item.completed).length;
  const shown = expanded ? items : items.slice(0, COLLAPSED_FOLLOWUPS);
  const now = screen.clock.now();
  const className = (item: Followup) => classes.find((record) => record.id === item.class_id)?.name ?? "Recorded class";
  const openLecture = (item: Followup) =>
    screen.openLecture({ lectureId: item.lecture_id, title: className(item), classId: item.class_id, anchorMs: item.anchor_ms });
  return (
    <div className="flex flex-col gap-3">
      {!expanded && (
        <div className="flex items-center gap-2">
          <h2 className="text-base font-semibold text-stone-900">To do</h2>
          {followups.status === "ready" && <span className="tv-badge rounded-full bg-stone-100 px-2 text-xs font-medium text-stone-600">{open}</span>}
          {items.length > 0 && onViewAll && (
            <button type="button" className={`${quietButton} ml-auto`} onClick={onViewAll}>
              View all
            </button>
          )}
        </div>
      )}
      {error && (
        <div role="alert" className="flex flex-wrap items-center gap-x-3 gap-y-2 text-sm text-red-700">
          <p>{error}</p>
          {loadFailed && (
            <button type="button" className={smallButton} onClick={() => void model.refreshHome()}>
              Try again
            </button>
          )}
        </div>
      )}
      {items.length === 0 && offline && loadFailed && <p className="text-sm text-stone-500">{NOT_LOADED}</p>}
      {items.length === 0 && followups.status === "loading" && <p className="text-sm text-stone-500">Loading…</p>}
      {items.length === 0 && followups.status === "ready" && <p className="text-sm text-stone-500">Nothing to do.</p>}
      {shown.length > 0 && (
        <ul className="flex flex-col divide-y divide-stone-100">
          {shown.map((item) => (
            <li key={item.id} className="flex items-start gap-3 py-2.5">
              <input
                type="checkbox"
                className="mt-1 size-4 shrink-0 accent-sky-600"
                checked={item.completed}
                disabled={followups.pending.includes(item.id)}
                aria-label={`${item.completed ? "Mark incomplete" : "Complete"}: ${item.text}`}
                onChange={(event) => void model.completeFollowup(item, event.target.checked)}
              />
              <button type="button" className="group min-w-0 flex-1 text-left" onClick={() => openLecture(item)}>
                <span className={`block text-[15px] group-hover:text-sky-800 ${item.completed ? "text-stone-400 line-through" : "text-stone-900"}`}>{item.text}</span>
                <span className="block text-xs text-stone-500">
                  {classId === null ? `${className(item)} · ` : ""}
                  {saidOn(item.date, now)}
                </span>
              </button>
              <Icon name="chevron.right" className="mt-1.5 text-stone-300" />
            </li>
          ))}
        </ul>
      )}
      {expanded && followups.hasMore && (
        <div role="note" className="rounded-xl bg-stone-100 px-4 py-3 text-sm text-stone-600">
          <p className="font-medium text-stone-800">Showing your 50 most recent to-dos</p>
          <p>Older assignments remain in their source lectures.</p>
        </div>
      )}
    </div>
  );
}
