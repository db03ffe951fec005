import { describe, expect, it } from "vitest";
import { ROW_GAP_PX, ROW_MARGIN_PX, rowTop, rowWindow } from "./transcript-window";

const ids = Array.from({ length: 5000 }, (_, i) => `line-${i}`);
const ROW = 40;
const PITCH = ROW + ROW_GAP_PX;
const TOTAL = ids.length * PITCH - ROW_GAP_PX;
const measured = new Map(ids.map((id) => [id, ROW]));

describe("the transcript's window", () => {
  it("draws the rows in view plus the margin, and pads for the rest so the list keeps its height", () => {
    const cases = [
      { view: { top: "end" as const, height: 600 }, first: ids.length - Math.ceil((600 + ROW_MARGIN_PX) / PITCH) - 1 },
      { view: { top: 0, height: 600 }, first: 0 },
      { view: { top: 100_000, height: 600 }, first: Math.floor((100_000 - ROW_MARGIN_PX) / PITCH) },
    ];
    for (const { view, first } of cases) {
      const shown = rowWindow(ids, measured, view);
      expect(Math.abs(shown.start - first)).toBeLessThanOrEqual(1);
      expect(shown.end - shown.start).toBeLessThan((600 + 2 * ROW_MARGIN_PX) / PITCH + 3);
      const drawn = (shown.end - shown.start) * PITCH - ROW_GAP_PX;
      expect(shown.before + drawn + shown.after).toBe(TOTAL);
      expect(shown.before).toBe(shown.start * PITCH);
    }
    expect(rowWindow(ids, measured, { top: "end", height: 600 }).end).toBe(ids.length);
  });

  it("estimates unmeasured rows from the measured ones, and puts a cited early row in the window it moves to", () => {
    const few = new Map([["line-4999", 80], ["line-4998", 40]]);
    expect(rowTop(ids, few, 10)).toBe(10 * (60 + ROW_GAP_PX));
    const top = rowTop(ids, few, 3) - 200;
    const shown = rowWindow(ids, few, { top, height: 600 });
    expect(shown.start).toBeLessThanOrEqual(3);
    expect(shown.end).toBeGreaterThan(3);
  });

  it("draws nothing without lines, and the one line there is", () => {
    expect(rowWindow([], measured, { top: "end", height: 600 })).toEqual({ start: 0, end: 0, before: 0, after: 0 });
    expect(rowWindow(["only"], new Map(), { top: 0, height: 0 })).toMatchObject({ start: 0, end: 1, before: 0, after: 0 });
  });
});
