import { describe, expect, it } from "vitest";
import { keyShare, separatorRange, snapShare, splitGeometry } from "./chat-split";

// A 1000 px body with an 8 px grip and a 240 px floor: line 0.948, min and chat 0.24.
const geometry = splitGeometry(1000, 8, 240)!;
// With a lower floor (not chatting, a small ask area): min 0.1, chat 0.24.
const low = splitGeometry(1000, 8, 100)!;

describe("chat split", () => {
  it("works nothing out from a body with no height", () => {
    expect(splitGeometry(0, 8, 240)).toBeNull();
    expect(splitGeometry(Number.NaN, 8, 240)).toBeNull();
    expect(geometry).toEqual({ page: 1000, line: 0.948, min: 0.24, chat: 0.24 });
  });

  it.each([
    ["within the range stays", geometry, 0.5, 0.5],
    ["just past the line holds at the line", geometry, 0.969, 0.948],
    ["22 px past the line takes the whole body", geometry, 0.97, 1],
    ["below chat, nearer min, goes to min", low, 0.12, 0.1],
    ["below chat, nearer chat, goes to chat", low, 0.2, 0.24],
    ["rounds to three decimals", geometry, 0.33333, 0.333],
  ])("a wanted share %s", (_name, shape, wanted, snapped) => {
    expect(snapShare(shape, wanted)).toBe(snapped);
  });

  it.each([
    ["Up from the whole body stays whole", 1000, "ArrowUp", 1],
    ["Down from the whole body goes to the line", 1000, "ArrowDown", 0.948],
    ["Up from just below the line goes whole", 947.5, "ArrowUp", 1],
    ["Up from mid moves by a step", 500, "ArrowUp", 0.55],
    ["Down from mid moves by a step", 500, "ArrowDown", 0.45],
    ["Home snaps to min", 500, "Home", 0.24],
    ["End takes the whole body", 500, "End", 1],
  ] as const)("%s", (_name, chatHeight, key, share) => {
    expect(keyShare(geometry, chatHeight, key)).toBe(share);
  });

  it("Up below chat goes to chat; Down at chat goes to a lower min", () => {
    expect(keyShare(low, 150, "ArrowUp")).toBe(0.24);
    expect(keyShare(low, 240, "ArrowDown")).toBe(0.1);
  });

  it("reports the separator in percent of the body, and nothing before the body has a height", () => {
    expect(separatorRange(low, 333)).toEqual({ now: 33, min: 10 });
    expect(separatorRange(null, 333)).toEqual({ now: 0, min: 0 });
  });
});
