import { describe, expect, it } from "vitest";
import { gearPath, sealPath, waveformPath } from "./outlines";

const points = (path: string) =>
  [...path.replaceAll(/A\S+ \S+ 0 0 1/g, "").matchAll(/(-?\d+\.\d+) (-?\d+\.\d+)/g)].map(([, x, y]) => Math.hypot(Number(x) - 12, Number(y) - 12));

describe("generated icon outlines", () => {
  it("draws the gear's seven teeth between the two radii, starting at the outer radius at -12°", () => {
    const path = gearPath();
    expect(path.startsWith("M22.17 9.84 ")).toBe(true);
    expect(path.match(/A7\.6 7\.6 0 0 1/g)).toHaveLength(7);
    expect(path.endsWith("22.17 9.84 Z")).toBe(true);
    for (const radius of points(path)) expect([7.6, 10.4].some((r) => Math.abs(radius - r) < 0.01)).toBe(true);
  });

  it("draws ten scallops from the top, with controls inside the rim", () => {
    const path = sealPath();
    expect(path.startsWith("M12.00 2.40 ")).toBe(true);
    expect(path.match(/Q/g)).toHaveLength(10);
    const radii = points(path).slice(1);
    radii.forEach((radius, i) => expect(radius).toBeCloseTo(i % 2 === 0 ? 7.4 : 9.6, 1));
  });

  it("draws the waveform's five bars around the middle line", () => {
    expect(waveformPath()).toBe("M4 9.40V14.60 M8 5.60V18.40 M12 3.00V21.00 M16 6.80V17.20 M20 9.00V15.00");
  });
});
