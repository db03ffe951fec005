import type { DiscussionPoint } from "../lecture/messages";

// The rows of the discussion view's points, with how each enters or leaves: a point that goes after being said
// stays in its place and fades; new points enter at once, or after the fading ones when any point was said.

export interface PointRow {
  item: DiscussionPoint;
  fading: boolean;
  enter: "none" | "now" | "after";
}

export interface PointRows {
  topic: string | null;
  rows: PointRow[];
}

export const FADE_MS = 600;

export function nextPointRows(previous: PointRows | null, points: { topic: string; items: DiscussionPoint[] } | null): PointRows {
  if (!points || points.items.length === 0) return { topic: points?.topic ?? null, rows: [] };
  // A first list, or another topic: the list enters fresh; points already said do not animate.
  if (!previous || previous.rows.length === 0 || previous.topic !== points.topic)
    return { topic: points.topic, rows: points.items.map((item) => ({ item, fading: false, enter: item.state === "said" ? "none" : "now" })) };

  const ids = new Set(points.items.map((item) => item.id));
  const known = new Map(previous.rows.map((row) => [row.item.id, row]));
  const fading = previous.rows.flatMap((row, index) =>
    !ids.has(row.item.id) && (row.fading || row.item.state === "said") ? [{ index, row: { ...row, fading: true, enter: "none" as const } }] : [],
  );
  const waitForFade = fading.length > 0 || points.items.some((item) => item.state === "said");
  const rows: PointRow[] = points.items.map((item) => {
    const row = known.get(item.id);
    return row && !row.fading ? { item, fading: false, enter: "none" } : { item, fading: false, enter: waitForFade ? "after" : "now" };
  });
  for (const { index, row } of fading) rows.splice(Math.min(index, rows.length), 0, row);
  return { topic: points.topic, rows };
}

export const withoutFaded = (rows: PointRows): PointRows => ({ ...rows, rows: rows.rows.filter((row) => !row.fading) });
