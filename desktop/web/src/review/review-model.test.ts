import { describe, expect, it } from "vitest";
import { ApiError } from "@tarvik/api/errors";
import { ManualClock } from "../shared/logic/manual-clock";
import { fakeReviewApi, lecture, notes } from "./fixtures";
import { LECTURE_READ_TIMEOUT_MS, LECTURE_RETRY_DELAY_MS, ReviewModel } from "./review-model";

const settle = async () => {
  for (let i = 0; i < 5; i++) await new Promise((resolve) => setTimeout(resolve, 0));
};

const build = (online = () => true) => {
  const fake = fakeReviewApi();
  const clock = new ManualClock();
  const review = new ReviewModel({ api: fake.api, clock, online });
  return { ...fake, clock, review };
};

describe("ReviewModel opening a lecture", () => {
  it.each([
    ["from its class: notes at the first idea where the student got lost", {}, "notes", 1, false],
    ["through Recap: notes at the first idea", { part: "recap" as const }, "notes", 0, false],
    ["through Quiz: the self-check", { part: "quiz" as const }, "notes", 1, true],
    ["at a search hit: the transcript there", { anchorMs: 150_000 }, "transcript", 1, false],
    ["just ended: the chat", { ended: true }, "ask", 1, false],
  ])("%s", async (_, request, view, idea, checking) => {
    const { review, reads } = build();
    review.open({ lectureId: "lec-1", title: "Linear algebra", cards: [], ...request });
    expect(review.state.status).toBe("loading");
    reads[0]!.answer(lecture());
    await settle();
    expect(review.state).toMatchObject({ status: "ready", view, idea, checking, notesStatus: "ready", day: "Oct 3", minutes: 3 });
  });

  it("shows only the second lecture when a second open overtakes the first", async () => {
    const { review, reads } = build();
    review.open({ lectureId: "lec-1", title: "First", cards: [] });
    review.open({ lectureId: "lec-2", title: "Second", cards: [] });
    reads[1]!.answer(lecture({ id: "lec-2", date: "2026-10-04" }));
    reads[0]!.answer(lecture());
    await settle();
    expect(review.state).toMatchObject({ lectureId: "lec-2", title: "Second", date: "2026-10-04" });
  });

  it("times a stalled read out at 20 s and reads once more 2 s later", async () => {
    const { review, reads, clock } = build();
    review.open({ lectureId: "lec-1", title: "Linear algebra", cards: [] });
    clock.advance(LECTURE_READ_TIMEOUT_MS);
    expect(reads[0]!.signal?.aborted).toBe(true);
    await settle();
    clock.advance(LECTURE_RETRY_DELAY_MS - 1);
    await settle();
    expect(reads).toHaveLength(1);
    clock.advance(1);
    await settle();
    expect(reads).toHaveLength(2);
    clock.advance(LECTURE_READ_TIMEOUT_MS);
    await settle();
    expect(review.state).toMatchObject({ status: "unavailable", failure: { reason: "timeout", status: null } });
  });

  it.each([
    ["offline: no second read", () => false, new TypeError("fetch failed"), 1, { reason: "offline", status: null }],
    ["a refusal", () => true, new ApiError(403, "/lectures/lec-1", null), 2, { reason: "auth", status: 403 }],
    ["a missing lecture", () => true, new ApiError(404, "/lectures/lec-1", null), 2, { reason: "http", status: 404 }],
  ])("classifies a failed read, %s", async (_, online, failure, readCount, expected) => {
    const { review, reads, clock } = build(online);
    review.open({ lectureId: "lec-1", title: "Linear algebra", cards: [] });
    reads[0]!.fail(failure);
    await settle();
    clock.advance(LECTURE_RETRY_DELAY_MS);
    await settle();
    reads[1]?.fail(failure);
    await settle();
    expect(reads).toHaveLength(readCount);
    expect(review.state.failure).toEqual(expected);
    // Reload works only while unavailable, and a good read makes the lecture ready.
    review.reload();
    reads.at(-1)!.answer(lecture());
    await settle();
    expect(review.state.status).toBe("ready");
  });

  it.each([
    ["writes missing notes", async () => ({ notes: notes() }), "ready"],
    ["an unwritable transcript (422) has no notes", async () => Promise.reject(new ApiError(422, "/n", null)), "empty"],
    ["another failure leaves them to try again", async () => Promise.reject(new TypeError("network")), "unavailable"],
  ])("%s", async (_, answer, status) => {
    const { review, reads, written, setNotes } = build();
    setNotes(answer as never);
    review.open({ lectureId: "lec-1", title: "Linear algebra", cards: [], ended: true });
    expect(review.state.notesStatus).toBe("writing");
    reads[0]!.answer(lecture({ notes: null }));
    await settle();
    expect(written).toEqual(["lec-1"]);
    expect(review.state.notesStatus).toBe(status);
    if (status === "unavailable") {
      setNotes(async () => ({ notes: notes() }));
      review.retryNotes();
      await settle();
      expect(review.state.notesStatus).toBe("ready");
    }
  });

  it("takes card moments from the record, else from the handed-over cards", async () => {
    const { review, reads } = build();
    const card = { id: "c1", trigger: "question" as const, at_ms: 40_000, concept: "Span", context: "", substance: [] };
    review.open({ lectureId: "lec-1", title: "Linear algebra", cards: [card] });
    reads[0]!.answer(lecture());
    await settle();
    expect(review.state.cardMoments).toEqual([{ id: "card:40000", trigger: "question", atMs: 40_000, concept: "Span" }]);
  });
});
