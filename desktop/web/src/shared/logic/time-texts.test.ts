import { describe, expect, it } from "vitest";
import { ageText, dayLabel, lectureLengthText, lengthText, readStamp, stamp } from "./time-texts";

const noonLocal = new Date(2026, 11, 17, 12, 0).getTime();

describe("time and date texts", () => {
  it.each([
    [309_000, "05:09"],
    [-5, "00:00"],
    [3_599_999, "59:59"],
    [3_600_000, "1:00:00"],
  ])("stamp(%d) is %s", (ms, text) => expect(stamp(ms)).toBe(text));

  it.each([
    ["1:02:03", 3_723_000],
    ["[05:09]", 309_000],
    ["5:09", 309_000],
    ["1:60:00", null],
    ["05:60", null],
    ["[05:09", null],
    ["5", null],
  ])("readStamp(%s) is %s", (text, ms) => expect(readStamp(text)).toBe(ms));

  it("labels days, lengths and ages", () => {
    expect(dayLabel("2026-12-17", noonLocal)).toBe("Today");
    expect(dayLabel("2026-12-16", noonLocal)).toBe("Yesterday");
    expect(dayLabel("2026-10-03", noonLocal)).toBe("Oct 3");
    expect(dayLabel("soon", noonLocal)).toBe("soon");
    expect([0.4, 59.4, 60, 95].map(lengthText)).toEqual(["Under a minute", "59 min", "1 h", "1 h 35 min"]);
    // A lecture lasts at least the minute the review counts.
    expect([0, 25_000, 95 * 60_000].map(lectureLengthText)).toEqual(["1 min", "1 min", "1 h 35 min"]);
    expect([30_000, 5 * 60_000, 3 * 3_600_000].map((age) => ageText(noonLocal - age, noonLocal))).toEqual(["Now", "5 min ago", "3 h ago"]);
    expect(ageText(noonLocal - 3 * 86_400_000, noonLocal)).toBe("Dec 14");
  });
});
