import assert from "node:assert/strict";
import { once } from "node:events";
import { readFileSync } from "node:fs";
import { after, before, describe, it } from "node:test";
import { WebSocket } from "ws";
import { ApiClient } from "@tarvik/api/client";
import type { ChatEvent, TranscriptSegment } from "@tarvik/api/records";
import { readServerMessage } from "../../../desktop/web/src/lecture/messages.ts";
import { startDevServer } from "../test-server.ts";
import { liveAnswer, quotedAnswer } from "./answers.ts";

// A real 18 s Ogg Opus recording, sent page by page as the program's encoder sends it.
function oggPages(bytes: Uint8Array): Uint8Array[] {
  const pages: Uint8Array[] = [];
  for (let at = 0; at + 27 <= bytes.length;) {
    const lacing = bytes.subarray(at + 27, at + 27 + bytes[at + 26]!);
    const length = 27 + lacing.length + lacing.reduce((sum, value) => sum + value, 0);
    pages.push(bytes.subarray(at, at + length));
    at += length;
  }
  return pages;
}
const RECORDING = oggPages(new Uint8Array(readFileSync(new URL("../../../desktop/web/e2e/fixtures/lecture-18s.opus", import.meta.url))));

// A lecture through the session stand-in with the default feed: what it was told, as the web UI reads it.
describe("a lecture on the development server keeps what its session told the student", () => {
  let dev: Awaited<ReturnType<typeof startDevServer>>;
  let api: ApiClient;
  before(async () => {
    dev = await startDevServer({ sessions: true });
    api = new ApiClient({ baseUrl: dev.base + "/", getToken: async () => "dev:phase-0-student" });
  });
  const sockets: WebSocket[] = [];
  after(() => {
    for (const socket of sockets) socket.terminate();
    return dev.close();
  });

  async function lecture(speaking: boolean) {
    const ticket = await api.startLecture({ class_id: "class-linalg", venue: "room" });
    const socket = new WebSocket(`${dev.base.replace(/^http/, "ws")}/v1/session?session=${ticket.session_id}`);
    sockets.push(socket);
    const received: Record<string, unknown>[] = [];
    socket.on("message", (data) => received.push(JSON.parse(String(data)) as Record<string, unknown>));
    await once(socket, "open");
    socket.send(JSON.stringify({ type: "hello", lecture_id: ticket.lecture_id, token: ticket.session_token }));
    await until(() => received.some((message) => message.type === "state"));
    socket.send(JSON.stringify({ type: "vad", speaking, at_ms: 0 }));
    for (const page of RECORDING) socket.send(page);
    // Each request's answer, once everything sent before it was answered.
    const ask = async (request: Record<string, unknown>) => {
      const before = received.length;
      socket.send(JSON.stringify(request));
      socket.send(JSON.stringify({ type: "keep_going" }));
      await until(() => received.slice(before).some((message) => message.type === "kept_going"));
      return received.slice(before).filter((message) => message.type !== "ack" && message.type !== "kept_going");
    };
    const stop = async () => {
      socket.send(JSON.stringify({ type: "stop" }));
      await until(() => received.some((message) => message.type === "ended"));
      socket.close();
      return api.getLecture(ticket.lecture_id);
    };
    return { ticket, received, ask, stop };
  }

  async function until(condition: () => boolean) {
    for (let waited = 0; !condition(); waited += 20) {
      if (waited > 10_000) throw new Error("no answer in 10 s");
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
  }

  async function chat(lecture_id: string, message: string) {
    const events: ChatEvent[] = [];
    await api.chat({ lecture_id, chat_id: `chat-${message.length}`, message, history: [] }, (event) => events.push(event));
    const done = events.at(-1);
    return { text: events.map((event) => (event.type === "delta" ? event.text : "")).join(""), done };
  }

  it("answers live requests and questions from the transcript, and writes the review's record at the stop", async () => {
    const { ticket, received, ask, stop } = await lecture(true);
    await until(() => received.some((message) => JSON.stringify(message).includes('"text":"week."')));
    for (const message of received) assert.notEqual(readServerMessage(message), null, `the program takes ${JSON.stringify(message)}`);

    const [assist] = await ask({ type: "assist" });
    assert.equal(assist!.type, "card");
    assert.equal(assist!.trigger, "assist");
    assert.match(String(assist!.answer), /^Said at \d\d:\d\d: /);
    const [catchUp] = await ask({ type: "catch_up", window_min: 5 });
    assert.equal(catchUp!.type, "catch_up_result");
    assert.match(JSON.stringify(catchUp), /homework/i, "what is due is among the catch-up's alerts");
    const [suggest] = await ask({ type: "suggest" });
    assert.equal(suggest!.type, "suggest_result");
    for (const answer of [assist, catchUp, suggest]) assert.notEqual(readServerMessage(answer), null);

    // While the lecture runs, and the same answer for the same question every time.
    const live = await chat(ticket.lecture_id, "Why twice the highest frequency?");
    assert.match(live.text, /twice the highest frequency/);
    assert.deepEqual(live.done, { type: "done", citations_ms: [3600], invented_ms: [], sources: [], held_back: [] });
    assert.deepEqual(await chat(ticket.lecture_id, "Why twice the highest frequency?"), live);

    const record = await stop();
    assert.deepEqual(record.segments.map((segment) => [segment.start_ms, segment.role, segment.text]), [
      [800, "professor", "Today we look at how a signal is sampled."],
      [3600, "professor", "Why must the sampling rate be at least twice the highest frequency we keep?"],
      [7900, "student", "Because a slower rate cannot tell a fast wave from a slow one?"],
      [11700, "professor", "Yes. Higher frequencies fold back and we hear aliasing."],
      [14400, "professor", "For homework, read chapter three before next week."],
    ]);
    assert.deepEqual(record.cards.map((card) => [card.trigger, card.concept]), [["question", "Nyquist rate"], ["assist", "Aliasing"]]);
    const notes = record.notes!;
    assert.deepEqual(notes.ideas.map((idea) => [idea.title, idea.at_ms]), [
      ["The sampling rate", 3600], ["Nyquist rate", 7200], ["Aliasing", 12000],
    ]);
    assert.equal(notes.ideas[0]!.idea, "Why must the sampling rate be at least twice the highest frequency we keep?");
    assert.deepEqual(notes.alerts, [{ text: "For homework, read chapter three before next week.", anchor_ms: 14400, what: "Homework", when: "next week" }]);
    const slides = await api.getLectureSlides(ticket.lecture_id);
    assert.deepEqual(slides.decks.map((entry) => entry.deck.id), ["deck-sampling"]);
    const reached = slides.slides.filter((slide) => slide.at_ms !== null);
    assert.equal(slides.slides.length, 24, "every page of the deck, reached or not");
    assert.deepEqual(reached.map((slide) => [slide.n, slide.title, slide.at_ms, slide.said.map((said) => said.at_ms)]), [
      [3, "The sampling rate", 3600, [3600, 7900, 11700]],
      [5, "Aliasing", 12000, [11700, 14400]],
    ]);
    const [summary] = (await api.listClassLectures("class-linalg")).lectures.filter((entry) => entry.id === ticket.lecture_id);
    assert.equal(summary!.title, "The sampling rate");
    assert.equal(summary!.opening, "Today we look at how a signal is sampled.");
    assert.ok(Math.abs(summary!.duration_ms - 18_000) < 1000, `lasts the recording's 18 s, not ${summary!.duration_ms} ms`);
  });

  it("keeps a lecture whose audio held no speech empty", async () => {
    const { ticket, ask, stop } = await lecture(false);
    assert.deepEqual(await ask({ type: "assist" }), [{ type: "assist_empty", reason: "nothing_heard" }]);
    const record = await stop();
    assert.deepEqual([record.segments, record.notes, record.cards], [[], null, []]);
    assert.deepEqual((await chat(ticket.lecture_id, "What was said?")).done, { type: "error", reason: "no_transcript" });
  });
});

describe("answers quoted from a transcript", () => {
  const said = (start_ms: number, text: string): TranscriptSegment =>
    ({ id: `s${start_ms}`, seq: 0, start_ms, end_ms: start_ms + 2000, speaker: "S1", role: "professor", student_name: null, text, is_final: true });
  const transcript = [
    said(0, "Today we look at eigenvalues."),
    said(60_000, "An eigenvector keeps its direction under the map."),
    said(120_000, "The problem set is due on Friday."),
    said(180_000, "Next we diagonalise a matrix."),
  ];

  it("cites the passages a question is about, or says the point is not in the transcript", () => {
    const cases: [string, number[]][] = [
      ["What is an eigenvector?", [60_000]],
      ["Explain again what was said around 02:05, where I got lost.", [60_000, 120_000]],
      ["Has anything been said to be due, or about an exam?", [120_000]],
      ["Catch me up: what did the last 5 minutes cover?", [60_000, 120_000, 180_000]],
      ["Walk me through this lecture in two minutes.", [0, 60_000, 180_000]],
      ["Who won the football?", []],
    ];
    assert.deepEqual(cases.map(([question]) => [question, quotedAnswer(transcript, question).citations_ms]), cases);
    assert.equal(quotedAnswer(transcript, "Who won the football?").text, "That isn't in the transcript of this lecture.");
    assert.equal(quotedAnswer(transcript, "What is an eigenvector?").text,
      "This is what was said in class:\n\n“An eigenvector keeps its direction under the map.”");
  });

  it("answers a live request with nothing heard as empty", () => {
    assert.deepEqual(["assist", "catch_up", "suggest"].map((type) => liveAnswer({ type, window_min: 2 }, [], [])), [
      { type: "assist_empty", reason: "nothing_heard" },
      { type: "catch_up_empty", window_min: 2, reason: "nothing_heard" },
      { type: "suggest_empty", reason: "nothing_heard" },
    ]);
  });
});
