import { describe, expect, it } from "vitest";
import { PillDrag } from "./pill-drag";

const settle = async () => {
  for (let i = 0; i < 10; i++) await Promise.resolve();
};

function rig() {
  const frames: (() => void)[] = [];
  const slides: [number, number][] = [];
  const answers: (() => void)[] = [];
  const ended: unknown[] = [];
  const moved: unknown[] = [];
  const drag = new PillDrag(
    {
      slide: (dx, dy) => {
        slides.push([dx, dy]);
        return new Promise((resolve) => answers.push(() => resolve({ x: 100 + dx, y: dy })));
      },
      slideEnd: async () => ({ at: 0.5, down: 0 }),
    },
    {
      frame: (callback) => {
        frames.push(callback);
        return () => frames.splice(frames.indexOf(callback), 1);
      },
      moved: (pill) => moved.push(pill),
      ended: (rest) => ended.push(rest),
    },
  );
  const nextFrame = () => frames.splice(0).forEach((callback) => callback());
  const answer = async () => {
    answers.shift()?.();
    await settle();
  };
  return { drag, slides, ended, moved, nextFrame, answer };
}

describe("pill drag", () => {
  it("is no slide within 3 px, and a click after it still toggles", () => {
    const { drag, slides } = rig();
    drag.down(10, 10);
    drag.move(12, 12);
    expect(drag.up()).toBe(false);
    expect(slides).toEqual([]);
    expect(drag.click()).toBe(false);
    expect(drag.doubleClickCounts()).toBe(true);
  });

  it("sends only the newest total per frame, one call at a time, and flushes it before the end", async () => {
    const { drag, slides, ended, moved, nextFrame, answer } = rig();
    drag.down(10, 10);
    drag.move(20, 10);
    drag.move(30, 12);
    nextFrame();
    expect(slides).toEqual([[20, 2]]);
    drag.move(40, 14);
    drag.move(50, 16);
    nextFrame();
    // The first call still runs: nothing more goes out.
    expect(slides).toEqual([[20, 2]]);
    await answer();
    nextFrame();
    expect(slides).toEqual([[20, 2], [40, 6]]);
    drag.move(60, 20);
    expect(drag.up()).toBe(true);
    await answer();
    expect(slides).toEqual([[20, 2], [40, 6], [50, 10]]);
    expect(ended).toEqual([]);
    await answer();
    expect(ended).toEqual([{ at: 0.5, down: 0 }]);
    expect(moved.at(-1)).toEqual({ x: 150, y: 10 });
    // The click that ended the slide does not toggle, nor does a double click made of it.
    expect(drag.click()).toBe(true);
    expect(drag.click()).toBe(false);
    expect(drag.doubleClickCounts()).toBe(false);
  });
});
