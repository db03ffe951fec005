import { beforeEach, describe, expect, it } from "vitest";
import { ManualClock } from "../shared/logic/manual-clock";
import { fakeCapture } from "./fake-capture";
import { LectureModel, MAX_SLIDE_MARKS } from "./lecture-model";

const S = 1000;
const card = (at_ms: number, extra: Record<string, unknown> = {}) => ({
  type: "card",
  trigger: "question",
  at_ms,
  concept: "vectors",
  context: "What is a basis?",
  fragments: [],
  answer: "A spanning set of independent vectors",
  ...extra,
});
const token = (text: string, start_ms: number, end_ms: number, extra: Record<string, unknown> = {}) => ({
  text,
  start_ms,
  end_ms,
  is_final: true,
  speaker: "S0",
  ...extra,
});
const tokens = (...list: unknown[]) => ({ type: "tokens", tokens: list });

let clock: ManualClock;
let feed: ReturnType<typeof fakeCapture>;
let model: LectureModel;
const state = () => model.store.getState();

beforeEach(() => {
  clock = new ManualClock(100_000);
  feed = fakeCapture();
  model = new LectureModel(feed.capture, clock);
  feed.state({ status: "starting" });
  feed.state({ status: "recording", elapsedMs: 2000 });
});

describe("message intake", () => {
  it("batches transcript and listening answers for 250 ms, and applies cards and settled answers at once, in order", () => {
    feed.message(tokens(token("first", 0, 100)));
    expect(state().transcript.paragraphs.map((p) => p.text)).toEqual(["first"]);
    feed.message(tokens(token("second", 200, 300)));
    clock.advance(249);
    expect(state().transcript.paragraphs[0]!.text).toBe("first");
    clock.advance(1);
    expect(state().transcript.paragraphs[0]!.text).toBe("first second");

    feed.message(tokens(token("third", 400, 500)));
    feed.message(card(1000));
    // The card flushed the tokens queued before it, in arrival order.
    expect(state().card?.at_ms).toBe(1000);
    expect(state().transcript.paragraphs[0]!.text).toBe("first second third");

    feed.message({ type: "answer", at_ms: 1000, state: "listening", words: "a span" });
    expect(state().cardAnswer).toBeNull();
    clock.advance(250);
    expect(state().cardAnswer).toEqual({ atMs: 1000, state: "listening", words: "a span" });
    feed.message({ type: "answer", at_ms: 1000, state: "other" });
    expect(state().cardAnswer).toEqual({ atMs: 1000, state: "other", words: "" });
  });

  it("drops payloads that fail the schemas", () => {
    feed.message(card(1000, { trigger: "room" }));
    feed.message({ type: "card_withdrawn" });
    expect(state().card).toBeNull();
  });
});

describe("card lifetime", () => {
  it.each([
    // [what happens, second the card goes]
    ["nothing", [], 45],
    ["an answer at 40 s", [[40, "answer"]], 50],
    ["an answer at 10 s", [[10, "answer"]], 45],
    ["pointer on at 44 s, off at 70 s", [[44, "on"], [70, "off"]], 80],
    ["pointer on at 5 s, off at 20 s", [[5, "on"], [20, "off"]], 45],
  ] as const)("with %s goes at %i s", (_, steps, goneAt) => {
    const start = clock.now();
    feed.message(card(1000));
    for (const [second, step] of steps) {
      clock.advanceTo(start + second * S);
      if (step === "answer") feed.message({ type: "answer", at_ms: 1000, state: "right" });
      else model.pointerOnCard(step === "on");
    }
    clock.advanceTo(start + goneAt * S - 1);
    expect(state().card).not.toBeNull();
    clock.advance(1);
    expect(state().card).toBeNull();
    expect(state().dismissed).toEqual([]);
  });

  it("alerts for 2.6 s and asks whether it was useful after 15 s; feedback goes out once", () => {
    feed.message(card(1000));
    expect(state().cardAlertAt).toBe(clock.now());
    clock.advance(2600);
    expect(state().cardAlertAt).toBeNull();
    clock.advance(12_400);
    expect(state().cardAskUseful).toBe(true);
    model.answerCard(true);
    model.answerCard(false);
    expect(state().cardFeedback).toBe(true);
    expect(feed.sent).toEqual([["cardFeedback", 1000, true]]);
  });
});

describe("card identity", () => {
  it("never shows a dismissed card again, until an assist request lets assist cards back", () => {
    feed.message(card(1000, { trigger: "assist" }));
    model.dismissCard();
    expect(feed.sent).toContainEqual(["cardDismissed", 1000, "assist"]);
    feed.message(card(1000, { trigger: "assist", answer: "new content" }));
    expect(state().card).toBeNull();
    feed.assistAsked();
    expect(state().assist).toBe("asking");
    feed.message(card(1000, { trigger: "assist", answer: "new content" }));
    expect(state().card?.answer).toBe("new content");
    expect(state().assist).toBe("idle");
  });

  it("keeps one card per key; a card away from view only updates the list", () => {
    feed.message(card(1000));
    feed.message(card(2000));
    feed.message(card(1000, { answer: "revised" }));
    expect(state().card?.at_ms).toBe(2000);
    expect(state().cards.map((c) => [c.at_ms, c.answer])).toEqual([
      [1000, "revised"],
      [2000, "A spanning set of independent vectors"],
    ]);
    // The same card on show refreshes but keeps the feedback given.
    model.answerCard(false);
    feed.message(card(2000, { answer: "refreshed" }));
    expect(state().card?.answer).toBe("refreshed");
    expect(state().cardFeedback).toBe(false);
  });

  it("shows a thinking card only when nothing real is on show, and a thinking name card goes after 30 s", () => {
    feed.message(card(1000));
    feed.message(card(5000, { trigger: "name", lookup: "thinking", name: "Ada" }));
    expect(state().card?.at_ms).toBe(1000);
    model.dismissCard();
    feed.message(card(6000, { trigger: "name", lookup: "thinking", name: "Ada" }));
    expect(state().card?.lookup).toBe("thinking");
    expect(state().cards.map((c) => c.at_ms)).toEqual([1000]);
    clock.advance(29_999);
    expect(state().card).not.toBeNull();
    clock.advance(1);
    expect(state().card).toBeNull();
  });

  it("withdraws a thinking card on show and nothing else", () => {
    feed.message(card(1000, { lookup: "thinking" }));
    feed.message({ type: "card_withdrawn", at_ms: 1000 });
    expect(state().card).toBeNull();
    feed.message(card(2000));
    feed.message({ type: "card_withdrawn", at_ms: 2000 });
    expect(state().card?.at_ms).toBe(2000);
  });
});

describe("assist", () => {
  it("asks once while waiting; the wait ends after 15 s, an outcome after 5 s", () => {
    model.assist();
    feed.assistAsked();
    model.assist();
    expect(feed.sent).toEqual([["assist"]]);
    clock.advance(15_000);
    expect(state().assist).toBe("idle");
    feed.assistAsked();
    feed.message({ type: "assist_empty", reason: "no_card" });
    expect(state().assist).toBe("no_card");
    clock.advance(5000);
    expect(state().assist).toBe("idle");
  });

  it("keeps waiting when an assist card only upgrades the known one", () => {
    feed.message(card(1000, { trigger: "assist", lookup: "searching", answer: undefined }));
    feed.assistAsked();
    feed.message(card(1000, { trigger: "assist", source: { url: "https://example.org", title: "Bases" } }));
    expect(state().card?.source?.title).toBe("Bases");
    expect(state().assist).toBe("asking");
    // A card that is no upgrade counts as the answer to the waiting request.
    feed.message(card(2000, { trigger: "assist" }));
    expect(state().assist).toBe("idle");
  });
});

describe("catch-up and suggestions", () => {
  it("takes one request at a time and only the answers it is waiting for", async () => {
    model.catchUp(5);
    model.catchUp(5);
    model.suggest();
    expect(feed.sent).toEqual([["catchUp", 5]]);
    expect(state().markedAt).toBe(clock.now());
    clock.advance(900);
    expect(state().markedAt).toBeNull();
    feed.message({ type: "suggest_empty", reason: "no_answer" });
    expect(state().tool?.status).toBe("asking");
    feed.message({
      type: "catch_up_result",
      window_min: 5,
      from_ms: 0,
      to_ms: 300_000,
      now: null,
      bullets: [{ text: "Bases", anchor_ms: 2, key: "basis" }],
      alerts: [{ text: "Exam on Friday", anchor_ms: 1 }],
    });
    expect(state().tool).toMatchObject({ status: "ready", markedAtMs: 300_000, lines: [{ text: "Exam on Friday", alert: true }, { text: "Bases", alert: false, key: "basis" }] });
    feed.message({ type: "catch_up_empty", window_min: 5, reason: "nothing_heard" });
    expect(state().tool?.status).toBe("ready");
    clock.advance(60_000);
    expect(state().tool).toBeNull();

    feed.failing.add("suggest");
    model.suggest();
    expect(state().tool?.status).toBe("asking");
    await Promise.resolve();
    await Promise.resolve();
    expect(state().tool).toBeNull();
  });
});

describe("mode requests", () => {
  it("go out only with a known, different mode while recording, and not too often", () => {
    expect(model.setMode("discussion")).toBe(false);
    feed.message({ type: "mode", mode: "lecture", reason: "class" });
    expect(model.setMode("lecture")).toBe(false);
    // The first mode counts as an answer, so the next request waits 1.5 s.
    expect(model.setMode("discussion")).toBe(false);
    clock.advance(1500);
    expect(model.setMode("discussion")).toBe(true);
    expect(model.setMode("discussion")).toBe(false);
    feed.message({ type: "mode", mode: "discussion", reason: "student" });
    expect(state().hudHint).toBe(true);
    clock.advance(1499);
    expect(model.setMode("lecture")).toBe(false);
    clock.advance(1);
    expect(model.setMode("lecture")).toBe(true);
    // Unanswered, a request stays in flight for 5 s.
    clock.advance(4999);
    expect(model.setMode("lecture")).toBe(false);
    clock.advance(1);
    expect(model.setMode("lecture")).toBe(true);
  });
});

describe("slide marks", () => {
  it("skip a repeat of the newest slide and keep the newest 200", () => {
    feed.message({ type: "slide_now", deck_id: "d", n: 1, title: null });
    feed.message({ type: "slide_now", deck_id: "d", n: 1, title: null });
    clock.advance(250);
    expect(state().slideMarks).toHaveLength(1);
    for (let n = 2; n <= MAX_SLIDE_MARKS + 1; n++) feed.message({ type: "slide_now", deck_id: "d", n, title: null });
    clock.advance(250);
    expect(state().slideMarks).toHaveLength(MAX_SLIDE_MARKS);
    expect(state().slideMarks[0]!.n).toBe(2);
  });
});

describe("capture state", () => {
  it("keeps ended through the idle report and resets every lecture field on the next start", () => {
    expect(state().startedAt).toBe(98_000);
    feed.message(card(1000));
    feed.message({ type: "class_over", stops_at: 5 });
    let ended = 0;
    model.onEnded(() => ended++);
    feed.message({ type: "ended", reason: "stopped" });
    feed.state({ status: "idle" });
    expect(state()).toMatchObject({ status: "ended", classOver: null });
    expect(ended).toBe(1);
    feed.state({ status: "starting" });
    expect(state()).toMatchObject({ status: "starting", card: null, cards: [], startedAt: null });
  });

  it("reports lost sources only while recording, and an error's detail", () => {
    feed.state({ status: "recording", lost: "microphone", degraded: true });
    expect(state()).toMatchObject({ lost: "microphone", degraded: true });
    feed.state({ status: "stopping", lost: "microphone" });
    expect(state().lost).toBeNull();
    feed.state({ status: "error" });
    expect(state().error).toBe("capture failed");
  });

  it("stops listening on dispose", () => {
    model.dispose();
    expect(feed.listenerCount()).toBe(0);
  });
});
