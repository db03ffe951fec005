import { describe, expect, it } from "vitest";
import type { DiscussionPoint } from "../lecture/messages";
import { FADE_MS, nextPointRows, nextPointRowsChange, settledPointRows, type PointRows } from "./point-rows";

const point = (id: string, state: DiscussionPoint["state"] = "open"): DiscussionPoint => ({ id, text: id, say: id, kind: "fact", state });
const view = (rows: PointRows) => rows.rows.map((row) => `${row.item.id}:${row.fadeEndsAt !== null ? "fading" : row.enter}`);
const next = (previous: PointRows | null, topic: string, items: DiscussionPoint[], now = 0) => nextPointRows(previous, { topic, items }, { now, motion: true });

describe("discussion point rows", () => {
  it("animate a first list except for points already said, and a new topic's list enters fresh", () => {
    const first = next(null, "Bases", [point("a", "said"), point("b")]);
    expect(view(first)).toEqual(["a:none", "b:now"]);
    expect(view(next(first, "Dimension", [point("c", "said"), point("d")]))).toEqual(["c:none", "d:now"]);
  });

  it("keep a point said and gone in its place while it fades, and let new points wait for it", () => {
    const first = next(null, "Bases", [point("a"), point("b"), point("c")]);
    const said = next(first, "Bases", [point("a"), point("b", "said"), point("c")]);
    expect(view(said)).toEqual(["a:none", "b:none", "c:none"]);
    const gone = next(said, "Bases", [point("a"), point("c"), point("d")], 1000);
    expect(view(gone)).toEqual(["a:none", "b:fading", "c:none", "d:after"]);
    // A later change keeps the fade under way, and its new points still wait for it.
    const later = next(gone, "Bases", [point("a"), point("c"), point("d"), point("e")], 1200);
    expect(view(later)).toEqual(["a:none", "b:fading", "c:none", "d:none", "e:after"]);
    expect(nextPointRowsChange(later)).toBe(1000 + FADE_MS);
    expect(view(settledPointRows(later, 1000 + FADE_MS))).toEqual(["a:none", "c:none", "d:none", "e:after"]);
    // The last points of a topic going still fade.
    expect(view(next(said, "Bases", [], 1000))).toEqual(["b:fading"]);
  });

  it.each([
    ["a point that goes without being said just goes; new ones enter at once", [point("a"), point("c"), point("e")], ["a:none", "c:none", "e:now"]],
    ["a point said in the list makes new ones wait", [point("a", "said"), point("b"), point("c"), point("e")], ["a:none", "b:none", "c:none", "e:after"]],
  ])("%s", (_, items, expected) => {
    const first = next(null, "Bases", [point("a"), point("b"), point("c")]);
    expect(view(next(first, "Bases", items))).toEqual(expected);
  });

  it("hold another topic's list back while the old rows leave, and take its latest form when they have", () => {
    const first = next(null, "Bases", [point("a"), point("b", "said")]);
    const other = next(first, "Dimension", [point("c")], 500);
    expect(other.leaving?.rows.map((row) => row.item.id)).toEqual(["a", "b"]);
    const meanwhile = next(other, "Dimension", [point("c", "said"), point("d")], 600);
    expect(meanwhile.leaving).toBe(other.leaving);
    expect(view(meanwhile)).toEqual(["c:none", "d:now"]);
    const left = settledPointRows(meanwhile, nextPointRowsChange(meanwhile)!);
    expect(left.leaving).toBeNull();
    // No block leaves when nothing was on show.
    expect(next(next(null, "Bases", []), "Dimension", [point("c")]).leaving).toBeNull();
  });

  it("show every change at once without motion", () => {
    const still = (previous: PointRows | null, topic: string, items: DiscussionPoint[]) => nextPointRows(previous, { topic, items }, { now: 0, motion: false });
    const first = still(null, "Bases", [point("a", "said"), point("b")]);
    expect(view(first)).toEqual(["a:none", "b:none"]);
    expect(view(still(first, "Bases", [point("b"), point("c")]))).toEqual(["b:none", "c:none"]);
    expect(still(first, "Dimension", [point("c")]).leaving).toBeNull();
  });
});
