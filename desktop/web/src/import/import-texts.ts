import type { LmsCourse, LmsStatus } from "@tarvik/api/records";
import { scheduleText } from "../shared/logic/schedule-text";
import { dayLabel } from "../shared/logic/time-texts";
import { isAdded, type ImportPhase, type ImportState } from "./import-model";

// What the import's presentations say and show, worked out without React.

export type CourseSystem = LmsStatus["lms"];
export type Mark = "canvas" | "blackboard" | "browser";

export function systemName(lms: CourseSystem): string {
  if (lms === "canvas") return "Canvas";
  if (lms === "blackboard") return "Blackboard";
  return "Canvas or Blackboard";
}

export const systemMarks = (lms: CourseSystem): Mark[] => (lms === null ? ["canvas", "blackboard"] : [lms]);

export const importView = (phase: ImportPhase): "found" | "connect" =>
  phase === "found" || phase === "importing" || phase === "done" ? "found" : "connect";

export const classCount = (n: number) => `${n} class${n === 1 ? "" : "es"}`;
export const courseCount = (n: number) => `${n} course${n === 1 ? "" : "s"}`;

export const ONLY_READS = ["Only reads: it's just you opening your courses.", "Nothing is posted, no one is notified."] as const;

export interface BrowserStep {
  label: string;
  state: "done" | "current" | "next";
  marks: Mark[];
  // "Open again" while the extension is awaited.
  reopen: boolean;
}

export function browserSteps(state: ImportState): BrowserStep[] {
  const paired = state.lms?.paired === true;
  const lms = state.lms?.lms ?? null;
  const waiting = state.phase === "waiting";
  return [
    paired
      ? { label: "Extension added", state: "done", marks: ["browser"], reopen: false }
      : { label: "Add the extension", state: waiting ? "current" : "next", marks: ["browser"], reopen: waiting },
    { label: `Open ${systemName(lms)} and click Allow`, state: paired ? "current" : "next", marks: systemMarks(lms), reopen: false },
  ];
}

export interface CourseGroup {
  title: string;
  // The first group's title is only for screen readers.
  titleShown: boolean;
  courses: LmsCourse[];
}

export function courseGroups(courses: readonly LmsCourse[]): CourseGroup[] {
  const groups: CourseGroup[] = [
    { title: "This term", titleShown: false, courses: courses.filter((course) => course.current) },
    { title: "Past terms", titleShown: true, courses: courses.filter((course) => !course.current) },
  ];
  return groups.filter((group) => group.courses.length > 0);
}

export interface CourseTile {
  state: "added" | "on" | "off";
  facts: string[];
  note: "Added" | "Joins your class" | null;
}

export function courseTile(state: ImportState, course: LmsCourse): CourseTile {
  const picked = state.picked.includes(course.lms_id);
  const added = isAdded(course) || (state.phase === "done" && picked);
  const [teacher, ...others] = course.teachers;
  const facts = [
    ...(teacher ? [others.length > 0 ? `${teacher} +${others.length}` : teacher] : []),
    ...(course.schedule ? [scheduleText(course.schedule)] : []),
  ];
  return {
    state: added ? "added" : picked ? "on" : "off",
    facts,
    note: added ? "Added" : course.match_class_id !== null ? "Joins your class" : null,
  };
}

export const allAdded = (lms: LmsStatus | null) => lms !== null && lms.courses.every(isAdded);

const MINUTE_MS = 60_000;
const HOUR_MS = 60 * MINUTE_MS;
const pad = (n: number) => String(n).padStart(2, "0");
const localDay = (date: Date) => `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;

export function syncText(last_sync_at: string | null, now_ms: number): string {
  const at_ms = last_sync_at === null ? Number.NaN : Date.parse(last_sync_at);
  if (Number.isNaN(at_ms)) return "Synced";
  const elapsed = Math.max(0, now_ms - at_ms);
  if (elapsed < MINUTE_MS) return "Synced just now";
  if (elapsed < HOUR_MS) return `Synced ${Math.floor(elapsed / MINUTE_MS)} min ago`;
  const day = localDay(new Date(at_ms));
  if (day === localDay(new Date(now_ms))) return `Synced ${Math.floor(elapsed / HOUR_MS)} h ago`;
  const label = dayLabel(day, now_ms);
  return `Synced ${label === "Yesterday" ? "yesterday" : label}`;
}
