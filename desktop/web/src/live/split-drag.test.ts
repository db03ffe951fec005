import { describe, expect, it } from "vitest";
import { splitGeometry } from "./chat-split";
import { splitKeyAction, SplitDrag } from "./split-drag";

// A 1000 px body with an 8 px grip and a 240 px floor: line 0.948, min and chat 0.24.
const shape = splitGeometry(1000, 8, 240)!;

// down: pointer y and the chat's height; move: pointer y and the chat's height as drawn; up.
type Step = ["down", number, number] | ["move", number, number] | ["move without a body", number] | ["up"];

function run(steps: Step[], reducedMotion = false): unknown[] {
  const drag = new SplitDrag();
  return steps.map((step) => {
    if (step[0] === "down") return drag.down(step[1], step[2]);
    if (step[0] === "move") drag.move(step[1], shape, step[2], reducedMotion);
    if (step[0] === "move without a body") drag.move(step[1], null, 0, reducedMotion);
    if (step[0] === "up") return { released: drag.up(), ...drag.state };
    return { ...drag.state };
  });
}

const still = { dragged: null, gliding: false };
const idle = { released: null, ...still };

describe("SplitDrag", () => {
  it.each<[string, Step[], unknown[]]>([
    ["a click moves nothing and hands nothing over", [["down", 500, 400], ["move", 502, 400], ["up"]], [undefined, still, idle]],
    ["3 px starts the drag", [["down", 500, 400], ["move", 497, 400], ["up"]], [undefined, { dragged: 0.403, gliding: false }, { ...idle, released: 0.403 }]],
    [
      "once dragging, small moves follow the pointer",
      [["down", 500, 400], ["move", 400, 400], ["move", 399, 500], ["up"]],
      [undefined, { dragged: 0.5, gliding: false }, { dragged: 0.501, gliding: false }, { ...idle, released: 0.501 }],
    ],
    [
      "a pull 22 px past the line snaps whole and glides there",
      [["down", 500, 900], ["move", 440, 900], ["move", 430, 948], ["up"]],
      [undefined, { dragged: 0.948, gliding: false }, { dragged: 1, gliding: true }, { ...idle, released: 1 }],
    ],
    ["back to where it was pressed hands over that share", [["down", 500, 400], ["move", 450, 400], ["move", 500, 450], ["up"]], [undefined, { dragged: 0.45, gliding: false }, { dragged: 0.4, gliding: false }, { ...idle, released: 0.4 }]],
    ["a move before any press does nothing", [["move", 300, 400], ["up"]], [still, idle]],
    ["a body with no height yet does not start a drag", [["down", 500, 400], ["move without a body", 300], ["up"]], [undefined, still, idle]],
    ["after the release moves do nothing", [["down", 500, 400], ["move", 400, 400], ["up"], ["move", 300, 500]], [undefined, { dragged: 0.5, gliding: false }, { ...idle, released: 0.5 }, still]],
  ])("%s", (_, steps, seen) => {
    expect(run(steps)).toEqual(seen);
  });

  it("a snap never glides when the student asks for less motion", () => {
    expect(run([["down", 500, 900], ["move", 440, 900], ["move", 430, 948]], true).at(-1)).toEqual({ dragged: 1, gliding: false });
  });
});

describe("splitKeyAction", () => {
  it.each([
    ["an arrow chooses the key's share and is used up", "ArrowUp", 400, null, { share: 0.45, consumed: true }],
    ["End takes the whole body", "End", 400, 0.4, { share: 1, consumed: true }],
    ["Enter goes back to the page's own split", "Enter", 400, 0.4, { share: null, consumed: false }],
    ["Enter with the page's own split does nothing", "Enter", 400, null, null],
    ["another key does nothing", "a", 400, 0.4, null],
  ] as const)("%s", (_, key, chatHeight, share, action) => {
    expect(splitKeyAction(key, shape, chatHeight, share)).toEqual(action);
  });

  it("does nothing before the body has a height", () => {
    expect(splitKeyAction("ArrowUp", null, 400, 0.4)).toBeNull();
  });
});
