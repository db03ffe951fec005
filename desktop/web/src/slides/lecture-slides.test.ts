import { expect, it } from "vitest";
import type { DeckPick } from "@tarvik/api/records";
import { fakeCapture } from "../lecture/fake-capture";
import { LectureModel } from "../lecture/lecture-model";
import { realClock } from "../shared/logic/clock";
import { LectureSlides, slidesToast } from "./lecture-slides";

const deck = (id: string, lecture?: number) => ({ id, title: `Deck ${id}`, module: null, kind: "slides" as const, pages: 3, readable: true, source: "canvas" as const, url: null, ...(lecture ? { lecture } : {}) });

function setup() {
  const feed = fakeCapture();
  const lecture = new LectureModel(feed.capture, realClock);
  feed.state({ status: "starting" });
  feed.state({ status: "recording" });
  const pending: { deckIds: string[]; settle(answer: DeckPick | Error): void }[] = [];
  const slides = new LectureSlides(
    {
      getClassSlides: async () => ({ guess: null, decks: [] }),
      addMaterial: () => Promise.reject(new Error("not in these tests")),
      pickLectureSlides: (_lectureId, body) =>
        new Promise<DeckPick>((resolve, reject) =>
          pending.push({ deckIds: [...body.deck_ids], settle: (answer) => (answer instanceof Error ? reject(answer) : resolve(answer)) }),
        ),
    },
    lecture,
  );
  return { feed, lecture, slides, pending, state: () => lecture.store.getState() };
}
const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

it("a service switch offers undo; a failing undo says so and its button retries the undo", async () => {
  const { feed, slides, pending, state } = setup();
  feed.message({ type: "slides", decks: [deck("new", 6), deck("old", 5)], picked_by: "heard", switched_from: ["old"] });
  await flush();
  expect(slidesToast(state())).toEqual({ text: "Switched to Lecture 6", button: { text: "Undo", label: "Undo the switch to Lecture 6", act: "undo" } });

  slides.undo("lec-1");
  pending.shift()!.settle(new Error("offline"));
  await flush();
  expect(slidesToast(state())).toMatchObject({ text: "Couldn’t undo", button: { act: "retry" } });

  slides.retry("lec-1");
  expect(pending[0]!.deckIds).toEqual(["old"]);
  pending.shift()!.settle({ decks: [deck("old", 5)], picked_by: "student" });
  await flush();
  expect(slidesToast(state())).toBeNull();
  expect(state().slides?.decks.map((item) => item.id)).toEqual(["old"]);
});

it("a pick answered after a new lecture started, or overtaken by a newer pick, is ignored", async () => {
  const { feed, slides, pending, state } = setup();
  void slides.send("lec-1", ["a"], "pick");
  feed.state({ status: "idle" });
  feed.state({ status: "starting" });
  pending.shift()!.settle({ decks: [deck("a")], picked_by: "student" });
  await flush();
  expect(state().slides).toBeNull();

  void slides.send("lec-2", ["b"], "pick");
  void slides.send("lec-2", ["c"], "pick");
  pending[1]!.settle({ decks: [deck("c")], picked_by: "student" });
  pending[0]!.settle(new Error("late"));
  await flush();
  expect(state().slides?.decks.map((item) => item.id)).toEqual(["c"]);
  expect(state().trouble).toBeNull();
});

it("a failed pick offers to try again with the same decks", async () => {
  const { slides, pending, state } = setup();
  void slides.send("lec-1", ["x", "y"], "pick");
  pending.shift()!.settle(new Error("500"));
  await flush();
  expect(slidesToast(state())).toEqual({ text: "Couldn’t change the slides", button: { text: "Try again", label: "Try again: Couldn’t change the slides", act: "retry" } });
  slides.retry("lec-1");
  expect(pending[0]!.deckIds).toEqual(["x", "y"]);
});
