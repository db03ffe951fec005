import { describe, expect, it } from "vitest";
import { isValidTimeZone, zonedWallTimeToUtcMs } from "./wall-time";

describe("wall time in a time zone", () => {
  it.each([
    ["a winter morning in Berlin", "2026-01-15", 9 * 60, "Europe/Berlin", "2026-01-15T08:00:00.000Z"],
    ["a summer morning in Berlin", "2026-07-15", 9 * 60, "Europe/Berlin", "2026-07-15T07:00:00.000Z"],
    ["the morning after the spring change", "2026-03-29", 9 * 60, "Europe/Berlin", "2026-03-29T07:00:00.000Z"],
    ["a time the spring change skips takes the first candidate", "2026-03-29", 2 * 60 + 30, "Europe/Berlin", "2026-03-29T01:30:00.000Z"],
    ["a repeated autumn time as its earlier, summer-time instant", "2026-10-25", 2 * 60 + 30, "Europe/Berlin", "2026-10-25T00:30:00.000Z"],
    ["a zone with a half-hour offset", "2026-05-01", 10 * 60, "Asia/Kolkata", "2026-05-01T04:30:00.000Z"],
    ["New York across its change", "2026-03-08", 12 * 60, "America/New_York", "2026-03-08T16:00:00.000Z"],
  ])("finds %s", (_case, day, minute, zone, utc) => {
    expect(new Date(zonedWallTimeToUtcMs(day, minute, zone)).toISOString()).toBe(utc);
  });

  it.each([
    ["Europe/Berlin", true],
    ["UTC", true],
    ["", false],
    ["  ", false],
    ["Mars/Olympus", false],
  ])("judges %j valid: %s", (zone, valid) => expect(isValidTimeZone(zone)).toBe(valid));
});
