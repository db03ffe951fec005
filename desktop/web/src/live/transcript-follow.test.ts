import { describe, expect, it } from "vitest";
import type { LiveLine } from "./live-lines";
import { FOLLOW_SLACK_PX, TranscriptFollow, type ScrollBox } from "./transcript-follow";
import { ROW_GAP_PX } from "./transcript-window";

// Lines 20 s apart, as the live page gives them.
const line = (i: number): LiveLine => ({ id: `line-${i}`, startMs: i * 20_000, stamp: "", speaker: null, text: `Line ${i}`, segmentId: null, moments: [], slide: null, tail: "" });
const lines = Array.from({ length: 100 }, (_, i) => line(i));
// A list 600 px high over 100 rows of 40 px.
const box = (scrollTop: number, scrollHeight = 100 * (40 + ROW_GAP_PX)): ScrollBox => ({ scrollTop, scrollHeight, clientHeight: 600 });
const bottom = box(0).scrollHeight - 600;

describe("TranscriptFollow following the newest line", () => {
  it.each<[string, number[], boolean]>([
    ["stops once the reader scrolls up", [bottom, bottom - 100], false],
    ["follows again within the slack of the bottom", [bottom, bottom - 100, bottom - FOLLOW_SLACK_PX], true],
    ["stays stopped while scrolling down short of the bottom", [bottom, bottom - 300, bottom - 100], false],
    // New lines push the bottom away while a smooth scroll catches up: scrolling down never stops it.
    ["keeps following while the scroll goes down short of the bottom", [bottom - 300, bottom - 200], true],
  ])("%s", (_, tops, following) => {
    const follow = new TranscriptFollow();
    for (const top of tops) follow.scrolled(box(top));
    expect(follow.state.following).toBe(following);
  });

  it("a scroll the page made is not the reader scrolling up", () => {
    const follow = new TranscriptFollow();
    follow.scrolled(box(bottom));
    follow.movedTo(bottom - 400);
    follow.scrolled(box(bottom - 400));
    expect(follow.state.following).toBe(true);
  });

  it.each<[string, boolean, boolean, (ScrollBehavior | null)[]]>([
    ["goes to the bottom at once, then smoothly", true, false, ["auto", "smooth", "smooth"]],
    ["never smoothly when the student asks for less motion", true, true, ["auto", "auto", "auto"]],
    ["not at all while not following", false, false, [null, null, null]],
  ])("%s", (_, following, reducedMotion, behaviors) => {
    const follow = new TranscriptFollow();
    follow.follow(following);
    expect([0, 1, 2].map(() => follow.toBottom(reducedMotion))).toEqual(behaviors);
  });
});

describe("TranscriptFollow measuring rows", () => {
  it("keeps the heights measured at one width, and measures afresh at another", () => {
    const follow = new TranscriptFollow();
    follow.measured(700, [["line-0", 40], ["line-1", 60]]);
    follow.measured(700, [["line-2", 40]]);
    expect([...follow.state.heights.of]).toEqual([["line-0", 40], ["line-1", 60], ["line-2", 40]]);
    const before = follow.state;
    follow.measured(700, [["line-1", 60]]);
    expect(follow.state).toBe(before);
    follow.measured(500, [["line-1", 80]]);
    expect(follow.state.heights).toEqual({ width: 500, of: new Map([["line-1", 80]]) });
  });

  it("the mini window draws every line; otherwise the window ends at the newest while following", () => {
    const follow = new TranscriptFollow();
    const ids = lines.map((each) => each.id);
    follow.viewed(0, 600, null);
    expect(follow.window(ids, true)).toEqual({ start: 0, end: 100, before: 0, after: 0 });
    expect(follow.window(ids, false)).toMatchObject({ end: 100, after: 0 });
    follow.follow(false);
    expect(follow.window(ids, false)).toMatchObject({ start: 0, before: 0 });
  });
});

describe("TranscriptFollow keeping the reader's row", () => {
  it.each<[string, boolean, number, { top: number; jumped: boolean } | null]>([
    ["rows measured above push it down: the list scrolls with them", false, 1240, { top: 1040, jumped: false }],
    ["less than a pixel is left alone", false, 1200.5, null],
    ["while following the newest line nothing is kept", true, 1240, null],
  ])("%s", (_, following, rowTopNow, scroll) => {
    const follow = new TranscriptFollow();
    follow.follow(following);
    // The reader's first row is 200 px below the view's top, at 1000.
    follow.viewed(1000, 600, { id: "line-20", at: 200 });
    expect(follow.afterDraw(box(1000), (id) => (id === "line-20" ? rowTopNow : null))).toEqual(scroll);
  });

  it("a row no longer drawn is not kept", () => {
    const follow = new TranscriptFollow();
    follow.follow(false);
    follow.viewed(1000, 600, { id: "line-20", at: 200 });
    expect(follow.afterDraw(box(1000), () => null)).toBeNull();
  });
});

describe("TranscriptFollow at a citation", () => {
  it.each([
    ["a time on a line goes to that line", 41_000, "line-2"],
    ["a time before every line goes to the first", -5, "line-0"],
  ])("%s: drawn, it is scrolled a third of the way down", (_, ms, lit) => {
    const follow = new TranscriptFollow();
    expect(follow.cite(lines, ms, box(bottom), (id) => (id === lit ? 900 : null))).toBe(900 - 200);
    expect(follow.state).toMatchObject({ lit, following: false });
  });

  it("a line far away moves the window there, and the next draw that has it lands on it once", () => {
    const follow = new TranscriptFollow();
    follow.measured(700, lines.map((each) => [each.id, 40]));
    follow.viewed(bottom, 600, { id: "line-99", at: 0 });
    expect(follow.cite(lines, 10 * 20_000, box(bottom), () => null)).toBeNull();
    expect(follow.state.view).toEqual({ top: 10 * (40 + ROW_GAP_PX) - 200, height: 600 });
    // Not drawn yet: the old anchor is gone, so nothing moves.
    expect(follow.afterDraw(box(bottom), () => null)).toBeNull();
    const drawn = (id: string) => (id === "line-10" ? 580 : null);
    expect(follow.afterDraw(box(bottom), drawn)).toEqual({ top: 380, jumped: true });
    expect(follow.afterDraw(box(380), drawn)).toBeNull();
  });

  it("without lines there is nothing to go to", () => {
    const follow = new TranscriptFollow();
    expect(follow.cite([], 1000, box(0), () => 0)).toBeNull();
    expect(follow.state).toMatchObject({ lit: null, following: true });
  });
});

describe("TranscriptFollow in the mini window", () => {
  const three = lines.slice(0, 3);
  const overflowing = { scrollTop: 0, scrollHeight: 200, clientHeight: 150 };

  it.each<[string, boolean, ScrollBox, number, string[]]>([
    ["leaves out a first line the list cannot show whole", true, overflowing, 1, ["line-1", "line-2"]],
    ["never the last line", true, overflowing, 5, ["line-2"]],
    ["keeps every line that fits", true, { ...overflowing, scrollHeight: 150 }, 1, ["line-0", "line-1", "line-2"]],
    ["keeps every line outside the mini window", false, overflowing, 1, ["line-0", "line-1", "line-2"]],
  ])("%s", (_, wholeLines, list, reads, shown) => {
    const follow = new TranscriptFollow();
    for (let i = 0; i < reads; i++) follow.dropCutFirst(three, wholeLines, list);
    expect(follow.shown(three, wholeLines).lines.map((each) => each.id)).toEqual(shown);
  });

  it("shows the lines from their first again once a new line is first", () => {
    const follow = new TranscriptFollow();
    follow.dropCutFirst(three, true, overflowing);
    expect(follow.shown(lines.slice(1, 4), true).lines).toHaveLength(3);
  });
});
