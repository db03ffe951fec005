// Wall-clock times of a class schedule, read in the schedule's own time zone.

const formatters = new Map<string, Intl.DateTimeFormat>();

function formatterFor(time_zone: string): Intl.DateTimeFormat {
  let formatter = formatters.get(time_zone);
  if (!formatter) {
    formatter = new Intl.DateTimeFormat("en-US", {
      timeZone: time_zone,
      hourCycle: "h23",
      year: "numeric",
      month: "2-digit",
      day: "2-digit",
      hour: "2-digit",
      minute: "2-digit",
      second: "2-digit",
    });
    formatters.set(time_zone, formatter);
  }
  return formatter;
}

// A zone is valid when it is not blank and the platform's date formatter accepts it.
export function isValidTimeZone(time_zone: string): boolean {
  if (time_zone.trim() === "") return false;
  try {
    formatterFor(time_zone);
    return true;
  } catch {
    return false;
  }
}

// The wall time in `time_zone` at `instant_ms`, written as if it were a UTC instant (whole seconds).
function wallTimeAsUtc(instant_ms: number, time_zone: string): number {
  const parts: Record<string, number> = {};
  for (const part of formatterFor(time_zone).formatToParts(new Date(instant_ms))) {
    if (part.type !== "literal") parts[part.type] = Number(part.value);
  }
  return Date.UTC(
    parts.year ?? 1970,
    (parts.month ?? 1) - 1,
    parts.day ?? 1,
    parts.hour ?? 0,
    parts.minute ?? 0,
    parts.second ?? 0,
  );
}

// The zone's offset from UTC at an instant, to the whole second.
export function zoneOffsetMs(instant_ms: number, time_zone: string): number {
  const whole_second_ms = Math.floor(instant_ms / 1000) * 1000;
  return wallTimeAsUtc(whole_second_ms, time_zone) - whole_second_ms;
}

const DAY_MS = 86_400_000;

// The UTC instant of a date ("YYYY-MM-DD") and a minute of the day in `time_zone`. Offsets are probed two days
// either side so a daylight-saving change on the day itself cannot mislead; a skipped wall time takes the first
// candidate.
export function zonedWallTimeToUtcMs(day: string, minute_of_day: number, time_zone: string): number {
  const [year, month, date] = day.split("-").map(Number);
  const wall_ms = Date.UTC(year ?? 1970, (month ?? 1) - 1, date ?? 1) + minute_of_day * 60_000;
  const candidates = [
    wall_ms - zoneOffsetMs(wall_ms - 2 * DAY_MS, time_zone),
    wall_ms - zoneOffsetMs(wall_ms + 2 * DAY_MS, time_zone),
  ];
  return candidates.find((candidate) => wallTimeAsUtc(candidate, time_zone) === wall_ms) ?? candidates[0]!;
}

// The calendar date ("YYYY-MM-DD") in `time_zone` at an instant.
export function zonedDay(instant_ms: number, time_zone: string): string {
  return new Date(wallTimeAsUtc(instant_ms, time_zone)).toISOString().slice(0, 10);
}
