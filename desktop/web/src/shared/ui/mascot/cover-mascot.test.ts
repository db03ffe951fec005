import { describe, expect, it } from "vitest";
import { confettiPieces, CoverMascotController, eyeCentre, lookVector } from "./cover-mascot";

describe("cover mascot", () => {
  const eye = eyeCentre({ left: 0, top: 0, width: 200, height: 200 });

  it.each([
    ["a target at the eye centre", { x: 100, y: 90 }, 0, undefined, [0, 0]],
    ["a target 640 px to the right", { x: 740, y: 90 }, 0, undefined, [1, 0]],
    ["a target 160 px below", { x: 100, y: 250 }, 0, undefined, [0, 0.5]],
    ["no target", null, -11, undefined, [0, 0]],
    ["far right, turned by the corner's tilt", { x: 740, y: 90 }, -11, undefined, [0.982, 0.191]],
    ["the right end of a field just below", { x: 100, y: 122 }, 0, { left: -100, top: 110, width: 200, height: 24 }, [0.45, 0.1]],
  ] as const)("%s", (_, target, tilt, within, look) => {
    expect(lookVector(eye, target, tilt, within)).toEqual(look);
  });

  it("resolves a toss at once when no mascot listens, and when one does, once it has landed", async () => {
    const controller = new CoverMascotController();
    await expect(controller.toss({ left: 0, top: 0, width: 10, height: 10 }, "ada@example.org")).resolves.toBeUndefined();
    let land = () => undefined as void;
    const stop = controller.listen({ look: () => undefined, play: () => undefined, toss: () => new Promise<void>((resolve) => (land = resolve)) });
    let landed = false;
    const toss = controller.toss({ left: 0, top: 0, width: 10, height: 10 }, "x").then(() => (landed = true));
    await Promise.resolve();
    expect(landed).toBe(false);
    land();
    await toss;
    stop();
  });

  it("the newest figure listens, the one before listens again when it goes, and the last look is kept for both", () => {
    const controller = new CoverMascotController();
    const heard = (name: string, into: string[]) => ({ look: () => void into.push(`${name} look`), play: () => void into.push(`${name} play`), toss: async () => undefined });
    const calls: string[] = [];
    controller.listen(heard("old", calls));
    const stopNew = controller.listen(heard("new", calls));
    controller.play("hop");
    stopNew();
    controller.play("blink");
    void controller.toss({ left: 10, top: 20, width: 100, height: 30 }, "ada@example.org");
    expect(calls).toEqual(["new play", "old play", "old look"]);
    expect(controller.lastLook).toEqual({ target: { x: 60, y: 20 }, within: undefined });
  });

  it("lays out the confetti by its formulas", () => {
    expect(confettiPieces()[1]).toEqual({ x_pct: 68, drift: 6, spin_deg: -173, size_px: 35, delay_ms: 53 });
    expect(confettiPieces()).toHaveLength(16);
  });
});
