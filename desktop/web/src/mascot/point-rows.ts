import type { DiscussionPoint } from "../lecture/messages";

// The rows of the discussion view's points, with how each enters or leaves. Another topic's list replaces the
// rows on show only once they have left as a block; within a topic, a point that goes after being said stays in
// its place while it fades, and new points enter at once, or after the fading ones when any point was said or is
// fading. Without motion every change shows at once.

export interface PointRow {
  item: DiscussionPoint;
  // Gone from the list after being said: kept in its place, hidden from screen readers, until its fade ends.
  fadeEndsAt: number | null;
  enter: "none" | "now" | "after";
}

export interface PointRows {
  topic: string | null;
  rows: PointRow[];
  // The previous topic's rows while they leave; `rows` shows once they have gone.
  leaving: { topic: string | null; rows: PointRow[]; endsAt: number } | null;
}

// The fade and the block's exit in the style sheet (.cp-point-fading, .cp-enter-after, .cp-point-rows-leaving).
export const FADE_MS = 600;
export const LEAVE_MS = 240;

type Points = { topic: string; items: DiscussionPoint[] } | null;

export function nextPointRows(previous: PointRows | null, points: Points, { now, motion }: { now: number; motion: boolean }): PointRows {
  const topic = points?.topic ?? null;
  const items = points?.items ?? [];
  // A list showing for the first time enters fresh, except for the points already said.
  const fresh = (): PointRow[] => items.map((item) => ({ item, fadeEndsAt: null, enter: motion && item.state !== "said" ? "now" : "none" }));
  if (!previous || !motion) return { topic, rows: fresh(), leaving: null };
  // The new list has not shown yet: it waits, whole, for the old block to leave.
  if (previous.leaving) return { topic, rows: fresh(), leaving: previous.leaving };
  if (previous.topic !== topic) {
    const shown = previous.rows.some((row) => row.fadeEndsAt === null);
    return { topic, rows: fresh(), leaving: shown ? { topic: previous.topic, rows: previous.rows, endsAt: now + LEAVE_MS } : null };
  }

  const ids = new Set(items.map((item) => item.id));
  const known = new Map(previous.rows.map((row) => [row.item.id, row]));
  const fading = previous.rows.flatMap((row, index) =>
    !ids.has(row.item.id) && (row.fadeEndsAt !== null || row.item.state === "said")
      ? [{ index, row: { item: row.item, fadeEndsAt: row.fadeEndsAt ?? now + FADE_MS, enter: "none" as const } }]
      : [],
  );
  const waitForFade = fading.length > 0 || items.some((item) => item.state === "said");
  const rows: PointRow[] = items.map((item) => {
    const row = known.get(item.id);
    return row && row.fadeEndsAt === null ? { item, fadeEndsAt: null, enter: "none" } : { item, fadeEndsAt: null, enter: waitForFade ? "after" : "now" };
  });
  for (const { index, row } of fading) rows.splice(Math.min(index, rows.length), 0, row);
  return { topic, rows, leaving: null };
}

// When the next fade or exit ends, if any is under way.
export function nextPointRowsChange({ rows, leaving }: PointRows): number | null {
  const ends = rows.flatMap((row) => (row.fadeEndsAt === null ? [] : [row.fadeEndsAt]));
  if (leaving) ends.push(leaving.endsAt);
  return ends.length > 0 ? Math.min(...ends) : null;
}

// The rows at `now`: faded points and a left block are gone.
export function settledPointRows(shown: PointRows, now: number): PointRows {
  const rows = shown.rows.filter((row) => row.fadeEndsAt === null || row.fadeEndsAt > now);
  const leaving = shown.leaving && shown.leaving.endsAt > now ? shown.leaving : null;
  return rows.length === shown.rows.length && leaving === shown.leaving ? shown : { ...shown, rows, leaving };
}
