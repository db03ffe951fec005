import { describe, expect, it, vi } from "vitest";
import { readPlacement, readRest, readSlidPoint } from "./island-records";

const quietly = <T>(read: () => T) => {
  const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
  try {
    return [read(), warn.mock.calls.map(([text]) => String(text))] as const;
  } finally {
    warn.mockRestore();
  }
};

describe("island records", () => {
  it("reports the first rejection of a kind by its paths and codes only, and an unplaced island not at all", () => {
    const [placement, logged] = quietly(() => [readPlacement(null), readPlacement({ anchor: "side", look: "pill", notch: { width: 0, height: 30 } })]);
    expect(placement).toEqual([null, null]);
    expect(logged).toEqual(["mascot placement rejected by its schema (1 so far): anchor invalid_value"]);
  });

  // As placement_json writes them: a pill without a resting place of its own has a null coordinate.
  it.each([
    [
      { anchor: "notch", look: "notch", notch: { width: 190, height: 38 }, pill: { x: 368, y: 0 } },
      { anchor: "notch", look: "notch", notch: { width: 190, height: 38 }, pill: { x: 368, y: 0 } },
    ],
    [
      { anchor: "top", look: "pill", notch: { width: 0, height: 30 }, pill: { x: null, y: 12.5 } },
      { anchor: "top", look: "pill", notch: { width: 0, height: 30 }, pill: null },
    ],
    [
      { anchor: "top", look: "pill", notch: { width: 0, height: 30 }, extra: true },
      { anchor: "top", look: "pill", notch: { width: 0, height: 30 }, pill: null },
    ],
  ])("accepts the placement %j", (payload, placement) => expect(readPlacement(payload)).toEqual(placement));

  it.each([
    ["an unknown look", { anchor: "top", look: "bar", notch: { width: 0, height: 30 } }],
    ["no notch", { anchor: "top", look: "pill" }],
    ["a notch width as text", { anchor: "top", look: "pill", notch: { width: "0", height: 30 } }],
    ["a pill that is no spot", { anchor: "top", look: "pill", notch: { width: 0, height: 30 }, pill: "here" }],
    ["text", "placed"],
  ])("rejects a placement with %s", (_case, payload) => expect(quietly(() => readPlacement(payload))[0]).toBeNull());

  it.each([
    ["the slide answer", readSlidPoint, { x: 682, y: 0 }, { x: 682, y: 0 }],
    ["the slide answer", readSlidPoint, { x: 682 }, null],
    ["the slide answer", readSlidPoint, { x: "682", y: 0 }, null],
    ["the slide answer", readSlidPoint, null, null],
    ["the slide end answer", readRest, { at: 0.5, down: 0 }, { at: 0.5, down: 0 }],
    ["the slide end answer", readRest, { at: 0.5, down: null }, null],
    ["the slide end answer", readRest, "rest", null],
  ])("%s %j reads as %j", (_answer, read, answer, expected) => expect(quietly(() => read(answer))[0]).toEqual(expected));
});
