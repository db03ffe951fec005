import { describe, expect, it } from "vitest";
import type { ClassRecord, ClassSchedule } from "@tarvik/api/records";
import { scheduleText } from "../shared/logic/schedule-text";
import { classMeetingNow, DEFAULT_DRAFT, draftToSchedule, scheduleError, scheduleToDraft, SCHEDULE_ERRORS, type ScheduleDraft, type WeekDay } from "./schedule";

describe("schedule texts", () => {
  it("joins the days and the times, without a leading zero; a text that is no time shows as it is", () => {
    const schedule = (days: WeekDay[], start: string, end: string): ClassSchedule => ({ days, start, end, time_zone: "UTC", semester_start: null, semester_end: null });
    expect(scheduleText(schedule(["mon", "tue", "wed", "fri"], "09:05", "10:30"))).toBe("Mon–Wed, Fri · 9:05–10:30");
    expect(scheduleText(schedule(["sat", "sun"], "9am", "00:45"))).toBe("Sat, Sun · 9am–0:45");
    expect(scheduleText(schedule(["mon", "tue", "wed", "thu", "fri", "sat", "sun"], "08:00", "09:00"))).toBe("Every day · 8:00–9:00");
  });
});

describe("schedule drafts", () => {
  it.each([
    [{ days: [], start: "", end: "" }, null],
    [{ days: ["mon"], start: "25:00", end: "11:00" }, SCHEDULE_ERRORS.times],
    [{ days: ["mon"], start: "11:00", end: "11:00" }, SCHEDULE_ERRORS.order],
    [{ days: ["mon"], semesterStart: "2026-09-01", semesterEnd: "2026-08-31" }, SCHEDULE_ERRORS.semester],
    [{ days: ["mon"], semesterStart: "", semesterEnd: "2026-08-31" }, null],
  ] as [Partial<ScheduleDraft>, string | null][])("%j: %s", (patch, error) => {
    expect(scheduleError({ ...DEFAULT_DRAFT, ...patch })).toBe(error);
  });

  it("become records in Monday-first order with the given zone, and come back", () => {
    const record = draftToSchedule({ days: ["fri", "mon"], start: "08:00", end: "09:30", semesterStart: "2026-09-01", semesterEnd: "" }, "Europe/Berlin");
    expect(record).toEqual({ days: ["mon", "fri"], start: "08:00", end: "09:30", time_zone: "Europe/Berlin", semester_start: "2026-09-01", semester_end: null });
    expect(scheduleToDraft(record)).toEqual({ days: ["mon", "fri"], start: "08:00", end: "09:30", semesterStart: "2026-09-01", semesterEnd: "" });
    expect(draftToSchedule({ days: [], start: "08:00", end: "09:30", semesterStart: "", semesterEnd: "" })).toBeNull();
  });
});

const cls = (id: string, schedule: Partial<ClassSchedule> | null): ClassRecord => ({
  id,
  name: id,
  venue: "room",
  schedule: schedule && { days: ["mon", "tue", "wed", "thu", "fri", "sat", "sun"], start: "09:00", end: "10:00", time_zone: "UTC", semester_start: null, semester_end: null, ...schedule },
  color: "blue",
  symbol: "math",
  mode: "lecture",
  tone: "natural",
});

// The wall time of an instant in a zone, as the system's tzdata says through Intl.
const wallTime = (instant_ms: number, time_zone: string) =>
  new Intl.DateTimeFormat("en-GB", { timeZone: time_zone, hour: "2-digit", minute: "2-digit", hourCycle: "h23" }).format(instant_ms);

describe("the class that meets now", () => {
  const at = (iso: string) => Date.parse(iso);

  it("one that began beats one about to start; 61 minutes ahead or ending now does not count", () => {
    const now = at("2026-10-07T10:20:00Z");
    const begun = cls("begun", { start: "10:00", end: "11:00" });
    const soon = cls("soon", { start: "10:30", end: "11:30" });
    expect(classMeetingNow([soon, begun], now)?.id).toBe("begun");
    expect(classMeetingNow([soon], now)?.id).toBe("soon");
    expect(classMeetingNow([cls("later", { start: "11:21", end: "12:00" })], now)).toBeNull();
    expect(classMeetingNow([cls("over", { start: "09:00", end: "10:20" })], now)).toBeNull();
    expect(classMeetingNow([cls("none", null)], now)).toBeNull();
  });

  it("the closer start wins, a tie keeps the list order, and tomorrow's early class counts", () => {
    const now = at("2026-10-07T10:20:00Z");
    expect(classMeetingNow([cls("a", { start: "09:00", end: "11:00" }), cls("b", { start: "10:00", end: "11:00" })], now)?.id).toBe("b");
    expect(classMeetingNow([cls("a", { start: "10:00", end: "11:00" }), cls("b", { start: "10:00", end: "12:00" })], now)?.id).toBe("a");
    expect(classMeetingNow([cls("early", { days: ["thu"], start: "00:10", end: "01:00" })], at("2026-10-07T23:30:00Z"))?.id).toBe("early");
  });

  it("respects days and semester dates", () => {
    const now = at("2026-10-07T09:30:00Z"); // a Wednesday
    expect(classMeetingNow([cls("tue", { days: ["tue"] })], now)).toBeNull();
    expect(classMeetingNow([cls("ended", { semester_end: "2026-10-06" })], now)).toBeNull();
    expect(classMeetingNow([cls("term", { semester_start: "2026-10-07", semester_end: "2026-10-07" })], now)?.id).toBe("term");
  });

  it.each([
    // New York moves to summer time on 8 March 2026; Berlin back to winter time on 25 October 2026.
    ["America/New_York", "2026-03-08", "2026-03-08T13:30:00Z", "2026-03-08T14:30:00Z"],
    ["Europe/Berlin", "2026-10-25", "2026-10-25T08:30:00Z", "2026-10-25T09:00:00Z"],
  ])("a 09:00–10:00 class in %s on the day the clocks change", (zone, day, inside, outside) => {
    const record = cls("dst", { time_zone: zone, semester_start: day, semester_end: day });
    expect(wallTime(at(inside), zone)).toBe("09:30");
    expect(classMeetingNow([record], at(inside))?.id).toBe("dst");
    expect(classMeetingNow([record], at(outside))).toBeNull();
  });
});
