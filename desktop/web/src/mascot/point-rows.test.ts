import { describe, expect, it } from "vitest";
import type { DiscussionPoint } from "../lecture/messages";
import { nextPointRows } from "./point-rows";

const point = (id: string, state: DiscussionPoint["state"] = "open"): DiscussionPoint => ({ id, text: id, say: id, kind: "fact", state });
const view = (rows: ReturnType<typeof nextPointRows>) => rows.rows.map((row) => `${row.item.id}:${row.fading ? "fading" : row.enter}`);

describe("discussion point rows", () => {
  it("animate a first list except for points already said, and a new topic's list enters fresh", () => {
    const first = nextPointRows(null, { topic: "Bases", items: [point("a", "said"), point("b")] });
    expect(view(first)).toEqual(["a:none", "b:now"]);
    expect(view(nextPointRows(first, { topic: "Dimension", items: [point("c", "said")] }))).toEqual(["c:none"]);
  });

  it("keep a point said and gone in its place while it fades, and let new points wait for it", () => {
    const first = nextPointRows(null, { topic: "Bases", items: [point("a"), point("b"), point("c")] });
    const said = nextPointRows(first, { topic: "Bases", items: [point("a"), point("b", "said"), point("c")] });
    expect(view(said)).toEqual(["a:none", "b:none", "c:none"]);
    const gone = nextPointRows(said, { topic: "Bases", items: [point("a"), point("c"), point("d")] });
    expect(view(gone)).toEqual(["a:none", "b:fading", "c:none", "d:after"]);
    // A point that goes without being said just goes; new ones enter at once.
    const plain = nextPointRows(first, { topic: "Bases", items: [point("a"), point("c"), point("e")] });
    expect(view(plain)).toEqual(["a:none", "c:none", "e:now"]);
  });
});
