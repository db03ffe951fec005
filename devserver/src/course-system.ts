import type { ClassRecord, LmsCourse, LmsStatus } from "@tarvik/api/records";
import { sameCourse } from "./class-look.ts";

// A stand-in for a school's course system as the service sees it through the browser extension. Opening the
// pairing page pairs the account and lists the courses the extension read; opening the update page reads them
// again. Tests choose the system and the number of courses with the page's query: ?lms=blackboard&courses=45.

export const COURSE_SYSTEM_ORIGINS = { canvas: "https://canvas.example.edu", blackboard: "https://learn.example.edu" } as const;

interface Listed {
  name: string;
  code: string;
  teachers: string[];
  current: boolean;
  schedule: LmsCourse["schedule"];
}

const weekly = (days: ("mon" | "tue" | "wed" | "thu" | "fri")[], start: string, end: string): LmsCourse["schedule"] => ({
  days,
  start,
  end,
  time_zone: "America/New_York",
  semester_start: null,
  semester_end: null,
});

const CATALOG: Listed[] = [
  { name: "Linear Algebra", code: "MATH 221", teachers: ["Dr. Imani Okafor"], current: true, schedule: weekly(["mon", "wed", "fri"], "09:05", "09:55") },
  { name: "Introduction to Psychology", code: "PSYC 101", teachers: ["Prof. Daniel Reyes", "Mia Chen"], current: true, schedule: weekly(["tue", "thu"], "13:00", "14:15") },
  { name: "Organic Chemistry I", code: "CHEM 241", teachers: ["Dr. Lena Fischer"], current: true, schedule: weekly(["mon", "tue", "wed", "thu"], "11:00", "11:50") },
  { name: "World History since 1500", code: "HIST 112", teachers: ["Prof. Samuel Adeyemi", "Ruth Park", "Owen Hale"], current: true, schedule: null },
  { name: "Calculus II", code: "MATH 132", teachers: ["Dr. Priya Nair"], current: false, schedule: null },
  { name: "Writing and Rhetoric", code: "ENGL 105", teachers: [], current: false, schedule: null },
];

function listed(index: number, count: number): Listed {
  if (count <= CATALOG.length) return CATALOG[index]!;
  return { name: `Seminar ${index + 1}`, code: `SEM ${100 + index}`, teachers: ["Staff"], current: index % 3 !== 2, schedule: null };
}

function courseOf(entry: Listed, index: number, classes: readonly ClassRecord[]): LmsCourse {
  const match = classes.find((record) => sameCourse(record.name, entry.name));
  return {
    lms_id: `course-${index + 1}`,
    name: `${entry.code}: ${entry.name}`,
    suggested_name: entry.name,
    code: entry.code,
    term: entry.current ? "Fall 2026" : "Spring 2026",
    teachers: entry.teachers,
    schedule: entry.schedule,
    current: entry.current,
    suggested: entry.current,
    also: [],
    class_id: null,
    match_class_id: match?.id ?? null,
    upcoming: entry.current ? 3 : 0,
    items: 12,
  };
}

// The status after the student opened the pairing page in the browser.
export function pairedStatus(query: URLSearchParams, classes: readonly ClassRecord[], now: Date): LmsStatus {
  const lms = query.get("lms") === "blackboard" ? "blackboard" : "canvas";
  const wanted = Number(query.get("courses") ?? CATALOG.length);
  const count = Number.isInteger(wanted) && wanted >= 0 && wanted <= 200 ? wanted : CATALOG.length;
  return {
    paired: true,
    lms,
    origin: COURSE_SYSTEM_ORIGINS[lms],
    last_sync_at: now.toISOString(),
    courses: Array.from({ length: count }, (_, index) => courseOf(listed(index, count), index, classes)),
  };
}

// Imported courses point at their classes from then on.
export function markImported(status: LmsStatus, imported: readonly { lms_id: string; class_id: string }[]) {
  for (const { lms_id, class_id } of imported) {
    const course = status.courses.find((entry) => entry.lms_id === lms_id);
    if (course) {
      course.class_id = class_id;
      course.match_class_id = null;
    }
  }
}

// What the browser shows once the extension has read the courses.
export function returnPage(title: string): string {
  return `<!doctype html><html lang="en"><head><meta charset="utf-8"><title>${title}</title></head><body><h1>${title}</h1><p><a href="tarvik://canvas/done">Back to Tarvik</a></p></body></html>`;
}
