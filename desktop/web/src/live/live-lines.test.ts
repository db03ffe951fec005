import { describe, expect, it } from "vitest";
import type { CardMessage } from "../lecture/messages";
import type { Paragraph } from "../lecture/transcript";
import { askChips, cardNews, citedLine, liveLines, liveNote, statusText } from "./live-lines";

const paragraph = (startMs: number, text: string, role: Paragraph["role"] = "professor", name: string | null = null): Paragraph => ({
  startMs,
  endMs: startMs + 4000,
  speaker: role === "professor" ? "S0" : "S1",
  text,
  segmentId: `seg-${startMs}`,
  role,
  name,
});
const card = (trigger: CardMessage["trigger"], at_ms: number) => ({ type: "card", trigger, at_ms, concept: "c", context: "x", fragments: [] }) as unknown as CardMessage;
const deck = { id: "d1", title: "Week 3 - Bases", module: null, kind: "slides", pages: 20, readable: true, source: "canvas", url: null, lecture: 5 } as const;

const PARAGRAPHS = [paragraph(60_000, "Spans."), paragraph(90_000, "What is a basis?", "student"), paragraph(120_000, "A video clip.", "video")];
const source = (over: Partial<Parameters<typeof liveLines>[0]> = {}) => ({
  transcript: { paragraphs: PARAGRAPHS, tail: "and then" },
  cards: [],
  slideMarks: [],
  slides: null,
  ...over,
});

describe("live lines", () => {
  it("labels speakers, stamps lines and keeps the tail on the last line only", () => {
    const lines = liveLines(source({ transcript: { paragraphs: [...PARAGRAPHS, paragraph(130_000, "Named.", "student", "Ana")], tail: "and then" } }));
    expect(lines.map((line) => [line.stamp, line.speaker, line.tail])).toEqual([
      ["01:00", null, ""],
      ["01:30", "Student", ""],
      ["02:00", "Video", ""],
      ["02:10", "Ana", "and then"],
    ]);
    expect(liveLines(source({ transcript: { paragraphs: [], tail: "so" } }))).toMatchObject([{ id: "tail", stamp: "00:00", tail: "so" }]);
  });

  it("tells a screen reader of the newest card by time, whatever the order the cards are kept in", () => {
    expect(cardNews([])).toBe("");
    expect(cardNews([card("question", 95_000), card("name", 130_000), card("assist", 120_000)])).toBe("Your name at 02:10");
  });

  it("places cards on the last line started at or before them, and drops cards before the first line", () => {
    const lines = liveLines(source({ cards: [card("name", 10_000), card("question", 95_000), card("assist", 120_000)] }));
    expect(lines.map((line) => line.moments.map((moment) => moment.label))).toEqual([[], ["Question to the room"], ["Help me answer"]]);
    expect(lines[1]!.moments[0]!.id).toBe("question-95000");
  });

  it("opens a citation at the line said then, the first line for a time before every line, and nowhere without lines", () => {
    const lines = liveLines(source());
    expect([0, 60_000, 95_000, 500_000].map((ms) => citedLine(lines, ms)?.stamp)).toEqual(["01:00", "01:00", "01:30", "02:00"]);
    expect(citedLine([], 60_000)).toBeNull();
  });

  it("draws one slide pill per line, the latest winning, the newest marked current, titled by the deck when the mark has none", () => {
    const lines = liveLines(
      source({
        slides: { decks: [deck] },
        slideMarks: [
          { deckId: "d1", n: 1, title: null, atMs: 1_000 },
          { deckId: "d1", n: 2, title: "Spans", atMs: 70_000 },
          { deckId: "d1", n: 3, title: null, atMs: 75_000 },
          { deckId: "d1", n: 4, title: "Bases", atMs: 125_000 },
        ],
      }),
    );
    expect(lines.map((line) => line.slide)).toEqual([
      { text: "Slide 3 · Lecture 5", current: false },
      null,
      { text: "Slide 4 · Bases", current: true },
    ]);
  });

  it("keeps the object of an unchanged line", () => {
    const first = liveLines(source());
    const next = liveLines(source({ cards: [card("question", 95_000)] }), first);
    expect(next[0]).toBe(first[0]);
    expect(next[1]).not.toBe(first[1]);
    expect(next[2]).toBe(first[2]);
  });
});

it("the help chip names the last question card's time, else what was just asked", () => {
  expect(askChips([]).map((chip) => [chip.label, chip.fact])).toEqual([
    ["Help me answer", "What was just asked"],
    ["Catch me up", "The last 5 minutes"],
    ["What’s due", "Anything said so far"],
  ]);
  const help = askChips([card("question", 65_000), card("name", 80_000), card("question", 125_000)])[0]!;
  expect([help.fact, help.message]).toEqual(["Question at 02:05", "Help me answer the question asked at 02:05."]);
});

it.each([
  [{ status: "starting", degraded: false, startedAt: null }, "Starting…"],
  [{ status: "recording", degraded: true, startedAt: 0 }, "Reconnecting…"],
  [{ status: "recording", degraded: false, startedAt: 0 }, "12 min"],
] as const)("status text of %o is %s", (state, text) => {
  expect(statusText(state, 12 * 60_000 + 59_000)).toBe(text);
});

describe("the live page's note", () => {
  it.each([
    [{ error: null, lost: null }, null],
    [{ error: null, lost: "microphone" }, "Lost the microphone. Reopening it…"],
    [{ error: null, lost: "computer_sound" }, "Lost the call’s sound. Getting it back…"],
    [{ error: "Could not start.", lost: "microphone" }, "Could not start."],
  ] as const)("%o reads %s", (state, note) => {
    expect(liveNote(state)).toBe(note);
  });
});
