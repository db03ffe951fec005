import { describe, expect, it } from "vitest";
import type { LmsCourse } from "@tarvik/api/records";
import { daysText } from "../shared/logic/schedule-text";
import { courseTile, syncText } from "./import-texts";
import type { ImportState } from "./import-model";

const at = (local: string) => new Date(local).getTime();

describe("import texts", () => {
  it.each([
    [null, "Synced"],
    ["not a time", "Synced"],
    ["2026-10-12T09:59:30", "Synced just now"],
    ["2026-10-12T09:15:00", "Synced 45 min ago"],
    ["2026-10-12T01:00:00", "Synced 9 h ago"],
    ["2026-10-11T23:00:00", "Synced yesterday"],
    ["2026-10-03T12:00:00", "Synced Oct 3"],
  ])("a sync at %s reads %s", (last_sync_at, text) => {
    const iso = last_sync_at && !Number.isNaN(at(last_sync_at)) ? new Date(at(last_sync_at)).toISOString() : last_sync_at;
    expect(syncText(iso, at("2026-10-12T10:00:00"))).toBe(text);
  });

  it.each([
    [["mon", "tue", "wed", "thu", "fri", "sat", "sun"], "Every day"],
    [["fri", "mon", "tue", "wed"], "Mon–Wed, Fri"],
    [["tue", "thu"], "Tue, Thu"],
    [["sat", "sun", "mon"], "Mon, Sat, Sun"],
  ] as const)("days %j read %s", (days, text) => {
    expect(daysText(days)).toBe(text);
  });

  it("a tile shows the first teacher with the count of the others, and a finished import's picks as added", () => {
    const course = { lms_id: "c-1", teachers: ["Dr. Okafor", "Mia", "Owen"], schedule: { days: ["mon"], start: "09:05", end: "09:55" }, class_id: null, match_class_id: "k" } as unknown as LmsCourse;
    const state = { phase: "found", picked: ["c-1"] } as ImportState;
    expect(courseTile(state, course)).toEqual({ state: "on", facts: ["Dr. Okafor +2", "Mon · 9:05–9:55"], note: "Joins your class" });
    expect(courseTile({ ...state, phase: "done" }, course)).toMatchObject({ state: "added", note: "Added" });
  });
});
