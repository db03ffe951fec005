import { describe, expect, it } from "vitest";
import { ManualClock } from "../shared/logic/manual-clock";
import { drawOncePerFrame, FRAME_FALLBACK_MS, type FrameHost } from "./frame-batch";

// Frames come when the test says; the fallback timer runs on a manual clock.
function host(hidden = false) {
  const clock = new ManualClock();
  let frames: (() => void)[] = [];
  const frameHost: FrameHost = {
    hidden: () => hidden,
    frame(action) {
      frames.push(action);
      return () => (frames = frames.filter((other) => other !== action));
    },
    timer: (delay_ms, action) => clock.schedule(delay_ms, action),
  };
  const frame = () => {
    const due = frames;
    frames = [];
    for (const action of due) action();
  };
  return { frameHost, clock, frame, pendingFrames: () => frames.length };
}

function watched(frameHost: FrameHost) {
  const listeners = new Set<() => void>();
  let draws = 0;
  const stop = drawOncePerFrame(
    (changed) => {
      listeners.add(changed);
      return () => listeners.delete(changed);
    },
    () => draws++,
    frameHost,
  );
  return { change: () => listeners.forEach((listener) => listener()), draws: () => draws, stop };
}

describe("drawOncePerFrame", () => {
  it("draws at once, then the changes of a frame together", () => {
    const { frameHost, frame, pendingFrames } = host();
    const page = watched(frameHost);
    expect(page.draws()).toBe(1);
    page.change();
    page.change();
    page.change();
    expect([page.draws(), pendingFrames()]).toEqual([1, 1]);
    frame();
    expect(page.draws()).toBe(2);
  });

  it("draws on the timer when the frame does not come, and once only", () => {
    const { frameHost, clock, frame } = host();
    const page = watched(frameHost);
    page.change();
    clock.advance(FRAME_FALLBACK_MS);
    frame();
    expect(page.draws()).toBe(2);
  });

  it("draws each change at once in a hidden window", () => {
    const { frameHost, pendingFrames } = host(true);
    const page = watched(frameHost);
    page.change();
    page.change();
    expect([page.draws(), pendingFrames()]).toEqual([3, 0]);
  });

  it("draws nothing more once stopped", () => {
    const { frameHost, clock, frame } = host();
    const page = watched(frameHost);
    page.change();
    page.stop();
    page.change();
    frame();
    clock.advance(FRAME_FALLBACK_MS);
    expect(page.draws()).toBe(1);
  });
});
