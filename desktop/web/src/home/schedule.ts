import { WEEK_DAYS, type ClassRecord, type ClassSchedule } from "@tarvik/api/records";
import { zonedDay, zonedWallTimeToUtcMs } from "@tarvik/api/wall-time";

export type WeekDay = (typeof WEEK_DAYS)[number];

// What the schedule fields hold while the student edits them.
export interface ScheduleDraft {
  days: WeekDay[];
  start: string;
  end: string;
  semesterStart: string;
  semesterEnd: string;
}

export const DEFAULT_DRAFT: ScheduleDraft = { days: [], start: "10:00", end: "11:15", semesterStart: "", semesterEnd: "" };

const CLOCK = /^([01]\d|2[0-3]):([0-5]\d)$/;
const minuteOf = (hh_mm: string): number | null => {
  const match = CLOCK.exec(hh_mm);
  return match ? Number(match[1]) * 60 + Number(match[2]) : null;
};

export const SCHEDULE_ERRORS = {
  times: "Pick when it starts and ends.",
  order: "It ends before it starts.",
  semester: "The semester ends before it starts.",
} as const;

// Null when the draft can be saved.
export function scheduleError(draft: ScheduleDraft): string | null {
  if (draft.days.length === 0) return null;
  const start = minuteOf(draft.start);
  const end = minuteOf(draft.end);
  if (start === null || end === null) return SCHEDULE_ERRORS.times;
  if (end <= start) return SCHEDULE_ERRORS.order;
  if (draft.semesterStart && draft.semesterEnd && draft.semesterEnd < draft.semesterStart) return SCHEDULE_ERRORS.semester;
  return null;
}

export function systemTimeZone(): string {
  return Intl.DateTimeFormat().resolvedOptions().timeZone;
}

export function draftToSchedule(draft: ScheduleDraft, time_zone: string = systemTimeZone()): ClassSchedule | null {
  if (draft.days.length === 0) return null;
  return {
    days: WEEK_DAYS.filter((day) => draft.days.includes(day)),
    start: draft.start,
    end: draft.end,
    time_zone,
    semester_start: draft.semesterStart || null,
    semester_end: draft.semesterEnd || null,
  };
}

export function scheduleToDraft(schedule: ClassSchedule | null): ScheduleDraft {
  if (!schedule) return { ...DEFAULT_DRAFT };
  return {
    days: [...schedule.days],
    start: schedule.start,
    end: schedule.end,
    semesterStart: schedule.semester_start ?? "",
    semesterEnd: schedule.semester_end ?? "",
  };
}

const HOUR_MS = 3_600_000;

interface Meeting {
  start_ms: number;
  end_ms: number;
}

function nextDay(day: string): string {
  const date = new Date(`${day}T12:00:00Z`);
  date.setUTCDate(date.getUTCDate() + 1);
  return date.toISOString().slice(0, 10);
}

// The meeting of a schedule on a date of its own zone, if the class meets that day.
function meetingOn(schedule: ClassSchedule, day: string): Meeting | null {
  const weekday = WEEK_DAYS[(new Date(`${day}T12:00:00Z`).getUTCDay() + 6) % 7]!;
  if (!schedule.days.includes(weekday)) return null;
  if (schedule.semester_start && day < schedule.semester_start) return null;
  if (schedule.semester_end && day > schedule.semester_end) return null;
  const start = minuteOf(schedule.start);
  const end = minuteOf(schedule.end);
  if (start === null || end === null || end <= start) return null;
  return {
    start_ms: zonedWallTimeToUtcMs(day, start, schedule.time_zone),
    end_ms: zonedWallTimeToUtcMs(day, end, schedule.time_zone),
  };
}

// The class that meets now: one whose meeting has begun beats one that starts within the hour; between two of
// the same kind the start closer to now wins; on a tie the earlier class in the list.
export function classMeetingNow(classes: readonly ClassRecord[], now_ms: number): ClassRecord | null {
  let best: { record: ClassRecord; begun: boolean; distance_ms: number } | null = null;
  for (const record of classes) {
    const schedule = record.schedule;
    if (!schedule) continue;
    const today = zonedDay(now_ms, schedule.time_zone);
    const meeting = [today, nextDay(today)]
      .map((day) => meetingOn(schedule, day))
      .find((candidate) => candidate !== null && candidate.start_ms - HOUR_MS <= now_ms && candidate.end_ms > now_ms);
    if (!meeting) continue;
    const begun = meeting.start_ms <= now_ms;
    const distance_ms = Math.abs(meeting.start_ms - now_ms);
    if (!best || (begun && !best.begun) || (begun === best.begun && distance_ms < best.distance_ms)) best = { record, begun, distance_ms };
  }
  return best?.record ?? null;
}
