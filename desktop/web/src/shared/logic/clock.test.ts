import { describe, expect, it } from "vitest";
import { everyInterval } from "./clock";
import { ManualClock } from "./manual-clock";

describe("everyInterval", () => {
  it.each([
    ["nothing before the first interval", 14_999, []],
    ["one tick at the interval", 15_000, [15_000]],
    ["a tick at each interval", 45_000, [15_000, 30_000, 45_000]],
  ])("%s", (_, elapsed, ticks) => {
    const clock = new ManualClock();
    const seen: number[] = [];
    everyInterval(clock, 15_000, () => seen.push(clock.now()));
    clock.advance(elapsed);
    expect(seen).toEqual(ticks);
  });

  it("stops for good, also when stopped from inside a tick", () => {
    const clock = new ManualClock();
    const seen: number[] = [];
    const stop = everyInterval(clock, 1000, () => {
      seen.push(clock.now());
      if (seen.length === 2) stop();
    });
    clock.advance(10_000);
    expect(seen).toEqual([1000, 2000]);
  });
});
