import { describe, expect, it } from "vitest";
import { answersList, cardView, excerpt, highlight, joinUnits, minutesLeft, stamp, trailOff } from "./card-view";
import type { CardMessage } from "./messages";
import type { Paragraph } from "./transcript";

const card = (extra: Partial<CardMessage> = {}): CardMessage => ({
  type: "card",
  trigger: "question",
  at_ms: 65_000,
  concept: "bases",
  context: "  What is a basis?  ",
  fragments: [],
  ...extra,
});
const paragraph = (text: string, startMs: number, endMs: number): Paragraph => ({ startMs, endMs, text, speaker: null, segmentId: null, role: "professor", name: null });
const empty = { transcript: { paragraphs: [], tail: "" }, cardAnswer: null };

describe("card view", () => {
  it.each([
    [59_000, "00:59"],
    [3_600_000, "1:00:00"],
    [3_725_000, "1:02:05"],
  ])("stamps %i ms as %s", (ms, text) => expect(stamp(ms)).toBe(text));

  it("stands the lookup text in for a missing answer, without a key, and names the box", () => {
    expect(cardView(card({ lookup: "searching", key: "span" }), empty)).toMatchObject({ line: "Looking it up on the web…", lit: null, lookup: "searching", box: "Know this", asked: "What is a basis?" });
    const answered = cardView(card({ answer: " A spanning set ", key: "span", steps: true, lookup: "searching", source: { url: "https://WWW.Example.org/x", title: "t" } }), empty);
    expect(answered).toMatchObject({ line: "A spanning set", lit: "span", lookup: null, box: "Steps", source: "example.org" });
  });

  it("highlights the first occurrence of the key, case-insensitively, or nothing", () => {
    expect(highlight("Span, then SPAN again", "span")).toEqual(["", "Span", ", then SPAN again"]);
    expect(highlight("A basis", "span")).toBeNull();
  });

  it("quotes what was said before the card, or from its first point elsewhere in time", () => {
    const said = paragraph(Array.from({ length: 50 }, (_, i) => `w${i}`).join(" "), 0, 50_000);
    const until = excerpt([said], 40_000, "until");
    expect(until?.text).toBe(`…${Array.from({ length: 36 }, (_, i) => `w${i + 4}`).join(" ")}…`);
    expect(excerpt([said], 10_000, "from")?.text.startsWith("…w10 w11")).toBe(true);
    expect(excerpt([said], 52_001, "until")).toBeNull();
  });

  it("trails off a quote that stops mid-sentence", () => {
    expect(trailOff("Ada, can you,")).toBe("Ada, can you…");
    expect(trailOff("Is it?")).toBe("Is it?");
  });

  it.each([
    [30_000, 1],
    [61_000, 2],
    [-5_000, 1],
  ])("class over in %i ms leaves %i min", (left, minutes) => expect(minutesLeft(1_000_000 + left, 1_000_000)).toBe(minutes));

  it("lists the newest three answers of the lecture with their further items", () => {
    const list = answersList([
      card({ at_ms: 1000, answer: "one" }),
      card({ at_ms: 2000 }),
      card({ at_ms: 3000, answer: "three", also: [{ at_ms: 2500, context: "c", answer: "a" }] }),
      card({ at_ms: 4000, answer: "four" }),
    ]);
    expect(list.map((entry) => entry.line)).toEqual(["four", "three", "a"]);
  });
});

describe("numbers and their units", () => {
  it.each([
    ["a tone sampled at 8 kHz sounds like 3 kHz.", "a tone sampled at 8\u00a0kHz sounds like 3\u00a0kHz."],
    ["wait 20 s, then 2 min", "wait 20\u00a0s, then 2\u00a0min"],
    ["up 5 % to 30 °C", "up 5\u00a0% to 30\u00a0°C"],
    ["3 apples and 2 hours", "3 apples and 2 hours"],
    ["chapter 3 sets", "chapter 3 sets"],
  ])("%s keeps them together where it should", (text, joined) => expect(joinUnits(text)).toBe(joined));

  it("still finds a key with a unit in the joined line", () => {
    expect(highlight("Sample at 8 kHz at least", "8 kHz")).toEqual(["Sample at ", "8\u00a0kHz", " at least"]);
  });
});
