// Time and date texts shared by the main window's screens.

const two = (n: number) => String(n).padStart(2, "0");

// A time in a lecture: mm:ss, or h:mm:ss from one hour on.
export function stamp(ms: number): string {
  const seconds = Math.max(0, Math.floor(ms / 1000));
  const h = Math.floor(seconds / 3600);
  const m = Math.floor((seconds % 3600) / 60);
  const s = seconds % 60;
  return h > 0 ? `${h}:${two(m)}:${two(s)}` : `${two(m)}:${two(s)}`;
}

// A time typed by a person ("1:02:03", "02:03", "2:03", optionally in square brackets), in ms; null when it is none.
export function readStamp(text: string): number | null {
  const match = /^\[?(?:(\d+):([0-5]\d)|(\d{1,2})):([0-5]\d)\]?$/.exec(text.trim());
  if (!match) return null;
  const bare = text.trim();
  if (bare.startsWith("[") !== bare.endsWith("]")) return null;
  const [, hours, minutesAfterHours, minutes, seconds] = match;
  const total =
    hours !== undefined
      ? Number(hours) * 3600 + Number(minutesAfterHours) * 60 + Number(seconds)
      : Number(minutes) * 60 + Number(seconds);
  return total * 1000;
}

const SHORT_MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"];

const localDay = (date: Date) => `${date.getFullYear()}-${two(date.getMonth() + 1)}-${two(date.getDate())}`;

// "Today", "Yesterday", else the short month and day ("Oct 3"); a text that is not a date shows as it is.
export function dayLabel(day: string, now_ms: number): string {
  if (!/^\d{4}-\d{2}-\d{2}$/.test(day)) return day;
  const noon = new Date(`${day}T12:00:00Z`);
  if (Number.isNaN(noon.getTime())) return day;
  const today = new Date(now_ms);
  if (day === localDay(today)) return "Today";
  const yesterday = new Date(today.getFullYear(), today.getMonth(), today.getDate() - 1);
  if (day === localDay(yesterday)) return "Yesterday";
  return `${SHORT_MONTHS[noon.getUTCMonth()]} ${noon.getUTCDate()}`;
}

// A length in minutes: "Under a minute", "{n} min", "{h} h" or "{h} h {m} min".
export function lengthText(minutes: number): string {
  const rounded = Math.round(minutes);
  if (rounded < 1) return "Under a minute";
  if (rounded < 60) return `${rounded} min`;
  const h = Math.floor(rounded / 60);
  const m = rounded % 60;
  return m === 0 ? `${h} h` : `${h} h ${m} min`;
}

// A recorded lecture's length, at least a minute as the review counts it, so home, the class page and the review
// read the same.
export const lectureLengthText = (ms: number) => lengthText(Math.max(1, Math.round(ms / 60_000)));

// The age of a change made at `at_ms`: "Now", "{n} min ago", "{n} h ago", else its day label.
export function ageText(at_ms: number, now_ms: number): string {
  const elapsed = Math.max(0, now_ms - at_ms);
  if (elapsed < 60_000) return "Now";
  if (elapsed < 3_600_000) return `${Math.floor(elapsed / 60_000)} min ago`;
  const sameDay = localDay(new Date(at_ms)) === localDay(new Date(now_ms));
  if (elapsed < 12 * 3_600_000 || sameDay) return `${Math.floor(elapsed / 3_600_000)} h ago`;
  return dayLabel(localDay(new Date(at_ms)), now_ms);
}
