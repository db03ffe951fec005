// Which transcript lines the live page draws: those in view plus a margin either side. The others stand as padding
// of their measured (else estimated) height, so a long lecture keeps a bounded number of rows in the page.

export interface RowWindow {
  // Rows drawn: [start, end).
  start: number;
  end: number;
  // Padding standing for the rows above and below them.
  before: number;
  after: number;
}

export interface RowView {
  // The view's top relative to the first row, or "end" to show the newest rows.
  top: number | "end";
  height: number;
}

// The gap between rows (the list's gap-4).
export const ROW_GAP_PX = 16;
// Drawn beyond the view either side, so a scroll shows drawn rows while the window catches up.
export const ROW_MARGIN_PX = 800;
const UNMEASURED_ROW_PX = 56;

function rowHeights(ids: readonly string[], measured: ReadonlyMap<string, number>): number[] {
  let sum = 0;
  for (const height of measured.values()) sum += height;
  const estimate = measured.size > 0 ? sum / measured.size : UNMEASURED_ROW_PX;
  return ids.map((id) => measured.get(id) ?? estimate);
}

// Each row's top, and the whole list's height, from the first row's top.
function rowTops(heights: readonly number[]): { tops: number[]; total: number } {
  const tops: number[] = [];
  let at = 0;
  for (const height of heights) {
    tops.push(at);
    at += height + ROW_GAP_PX;
  }
  return { tops, total: Math.max(0, at - ROW_GAP_PX) };
}

export function rowWindow(ids: readonly string[], measured: ReadonlyMap<string, number>, view: RowView): RowWindow {
  const heights = rowHeights(ids, measured);
  const { tops, total } = rowTops(heights);
  const top = view.top === "end" ? Math.max(0, total - view.height) : view.top;
  let start = 0;
  while (start < ids.length - 1 && tops[start]! + heights[start]! < top - ROW_MARGIN_PX) start++;
  let end = start + 1;
  while (end < ids.length && tops[end]! <= top + view.height + ROW_MARGIN_PX) end++;
  if (ids.length === 0) return { start: 0, end: 0, before: 0, after: 0 };
  return { start, end, before: tops[start]!, after: end < ids.length ? total - tops[end]! + ROW_GAP_PX : 0 };
}

// A row's top from the first row's, as the window lays the rows out.
export function rowTop(ids: readonly string[], measured: ReadonlyMap<string, number>, index: number): number {
  return rowTops(rowHeights(ids, measured)).tops[index] ?? 0;
}
