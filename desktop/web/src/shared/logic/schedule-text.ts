import { WEEK_DAYS, type ClassSchedule } from "@tarvik/api/records";

// When a class meets, as the class covers and the course lists show it: "Mon–Wed, Fri · 9:05–9:55".

const DAY_NAMES: Record<(typeof WEEK_DAYS)[number], string> = {
  mon: "Mon",
  tue: "Tue",
  wed: "Wed",
  thu: "Thu",
  fri: "Fri",
  sat: "Sat",
  sun: "Sun",
};
const RUN_MIN = 3;

// "09:05" shows as "9:05"; a text that is not a time shows as it is.
export function clockTime(text: string): string {
  const match = /^([01]?\d|2[0-3]):([0-5]\d)$/.exec(text);
  return match ? `${Number(match[1])}:${match[2]}` : text;
}

export function daysText(days: readonly ClassSchedule["days"][number][]): string {
  const ordered = WEEK_DAYS.filter((day) => days.includes(day));
  if (ordered.length === WEEK_DAYS.length) return "Every day";
  const runs: (typeof WEEK_DAYS)[number][][] = [];
  for (const day of ordered) {
    const run = runs.at(-1);
    if (run && WEEK_DAYS.indexOf(day) === WEEK_DAYS.indexOf(run.at(-1)!) + 1) run.push(day);
    else runs.push([day]);
  }
  return runs
    .map((run) => (run.length >= RUN_MIN ? `${DAY_NAMES[run[0]!]}–${DAY_NAMES[run.at(-1)!]}` : run.map((day) => DAY_NAMES[day]).join(", ")))
    .join(", ");
}

export function scheduleText(schedule: ClassSchedule): string {
  return `${daysText(schedule.days)} · ${clockTime(schedule.start)}–${clockTime(schedule.end)}`;
}
