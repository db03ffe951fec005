// The words that point the student to their browser: its own name when the program knows the default browser,
// else neutral words that fit any browser.

// A desktop entry's name longer than this reads as a description, not a name, in a button.
const LONGEST_NAME = 32;

// Entries often add what the program is to its name ("Chromium Web Browser"); the words need only the name.
export function shownBrowserName(name: unknown): string | null {
  if (typeof name !== "string") return null;
  const trimmed = name.trim().replace(/(?<=\S)\s+(web\s+)?browser$/i, "");
  return trimmed && trimmed.length <= LONGEST_NAME ? trimmed : null;
}

// "Firefox" or "your browser", for "In …" and "Finish in …".
export function browserPlace(name: string | null): string {
  return name ?? "your browser";
}

export function browserTabLabel(name: string | null): string {
  if (!name) return "From a browser tab";
  return `From ${/^[aeiou]/i.test(name) ? "an" : "a"} ${name} tab`;
}

export function reopenBrowserLabel(name: string | null): string {
  return name ? `Open ${name} again` : "Open again";
}
