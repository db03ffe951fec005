import { describe, expect, it } from "vitest";
import type { Deck, DeckGuess } from "@tarvik/api/records";
import { deckLabel, displayTitle, shortTitle } from "./deck-label";
import { deckGroups, deckRow, matchesQuery, whyText } from "./deck-texts";
import type { AddOutcome } from "../files/course-file";
import { MAX_PICKS, SlidesPicker, type AddFile } from "./slides-picker";

const deck = (id: string, over: Partial<Deck> = {}): Deck => ({
  id,
  title: `Deck ${id}`,
  module: null,
  kind: "slides",
  pages: 10,
  readable: true,
  source: "canvas",
  url: null,
  ...over,
});
const DECKS = Array.from({ length: 10 }, (_, i) => deck(`d${i}`));

const noFiles: AddFile = () => Promise.reject(new Error("no files here"));

function picker(answers: (DeckGuess | Error)[], addFile = noFiles) {
  const asked: string[] = [];
  const model = new SlidesPicker(
    {
      getClassSlides: async (classId) => {
        asked.push(classId);
        const answer = answers.shift() ?? { guess: null, decks: DECKS };
        if (answer instanceof Error) throw answer;
        return answer;
      },
      addMaterial: () => Promise.reject(new Error("unused")),
    },
    addFile,
  );
  return { model, asked, state: () => model.store.getState() };
}
const guessing = (deckId: string): DeckGuess => ({ guess: { deck_id: deckId, why: ["newest"] }, decks: DECKS });

describe("the picker", () => {
  it("picks the guess on load; a failure reads as unavailable", async () => {
    const { model, state } = picker([guessing("d1"), new Error("offline")]);
    await model.load("c1");
    expect(state()).toMatchObject({ status: "ready", picked: ["d1"], changed: false });
    await model.load("c2");
    expect(state()).toMatchObject({ classId: "c2", status: "unavailable", picked: [] });
  });

  it("only the newest load counts", async () => {
    let release!: () => void;
    const slow = new Promise<void>((resolve) => (release = resolve));
    const model = new SlidesPicker({
      getClassSlides: async (classId) => {
        if (classId === "old") await slow;
        return guessing(classId === "old" ? "d1" : "d2");
      },
      addMaterial: () => Promise.reject(new Error("unused")),
    });
    const first = model.load("old");
    await model.load("new");
    release();
    await first;
    expect(model.store.getState()).toMatchObject({ classId: "new", picked: ["d2"] });
  });

  it("never picks more than 8; removing a pick works", async () => {
    const { model, state } = picker([{ guess: null, decks: DECKS }]);
    await model.load("c1");
    for (const item of DECKS.slice(0, 9)) model.toggle(item.id);
    expect(state().picked).toHaveLength(MAX_PICKS);
    model.toggle("d0");
    expect(state().picked).not.toContain("d0");
  });

  it.each([
    ["unchanged picks send nothing", [] as string[], undefined],
    ["picks changed back to the guess send nothing", ["d2", "d2"], undefined],
    ["changed picks are sent", ["d3"], ["d1", "d3"]],
  ])("%s", async (_name, toggles, sent) => {
    const { model } = picker([guessing("d1")]);
    await model.load("c1");
    for (const id of toggles) model.toggle(id);
    expect(model.startPick("c1")).toEqual(sent);
    expect(model.startPick("other")).toBeUndefined();
  });

  it("keeps changed picks over a reload with the same guess, until they were used for a start or the guess moved", async () => {
    const { model, state } = picker([guessing("d1"), guessing("d1"), guessing("d1"), guessing("d1"), guessing("d5")]);
    await model.load("c1");
    model.toggle("d3");
    await model.load("c1");
    expect(state().picked).toEqual(["d1", "d3"]);
    model.startPick("c1");
    await model.load("c1");
    expect(state().picked).toEqual(["d1"]);
    model.toggle("d4");
    await model.load("c1");
    expect(state().picked).toEqual(["d1", "d4"]);
    await model.load("c1");
    expect(state().picked).toEqual(["d5"]);
  });

  it("for a live lecture, opens with its picks and sends them on close only when they changed", async () => {
    const { model, state } = picker([guessing("d1"), guessing("d1")]);
    const sent: string[][] = [];
    model.openFor("c1", { picks: ["d7"], first: ["d7"], send: (ids) => sent.push(ids) });
    await Promise.resolve();
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(state()).toMatchObject({ open: true, picked: ["d7"], first: ["d7"] });
    model.close();
    expect(sent).toEqual([]);
    model.openFor("c1", { picks: ["d7"], first: ["d7"], send: (ids) => sent.push(ids) });
    model.toggle("d2");
    model.close();
    expect(sent).toEqual([["d7", "d2"]]);
  });
});

describe("adding a course file", () => {
  const added = (deckId: string): AddOutcome => ({ added: true, deckId, title: deckId, kind: "pdf", pages: 3 });
  const file = new File(["x"], "week 3.pdf", { type: "application/pdf" });

  it("reads one file at a time, then reloads the class and picks the new deck", async () => {
    let finish!: (outcome: AddOutcome) => void;
    const { model, state, asked } = picker([guessing("d1"), { guess: { deck_id: "d1", why: [] }, decks: [...DECKS, deck("new", { source: "own" })] }], () => new Promise((resolve) => (finish = resolve)));
    await model.load("c1");
    const adding = model.addFile(file);
    expect(state().reading).toBe("Reading week 3.pdf…");
    await model.addFile(file);
    finish(added("new"));
    await adding;
    expect(asked).toEqual(["c1", "c1"]);
    expect(state()).toMatchObject({ reading: null, picked: ["d1", "new"], changed: true });
  });

  it.each([
    ["the reader's problem", async () => ({ added: false, reason: "locked" }) as AddOutcome, "It has a password"],
    ["a failure", () => Promise.reject(new Error("no bundle")), "Couldn’t add it. Try again."],
  ])("%s becomes the note", async (_name, addFile, note) => {
    const { model, state } = picker([guessing("d1")], addFile as AddFile);
    await model.load("c1");
    await model.addFile(file);
    expect(state()).toMatchObject({ reading: null, note, picked: ["d1"] });
  });

  it("a file that finishes after a live lecture's picker closed is sent with the picks it closed with", async () => {
    let finish!: (outcome: AddOutcome) => void;
    const { model } = picker([guessing("d1")], () => new Promise((resolve) => (finish = resolve)));
    const sent: string[][] = [];
    model.openFor("c1", { picks: ["d7"], first: ["d7"], send: (ids) => sent.push(ids) });
    await new Promise((resolve) => setTimeout(resolve, 0));
    const adding = model.addFile(file);
    model.close();
    finish(added("d7"));
    await adding;
    expect(sent).toEqual([["d7"]]);
  });
});

describe("deck texts", () => {
  it.each([
    ["Lecture 5 - Eigenvalues", "Lecture 5 · Eigenvalues", "Lecture 5 · Eigenvalues"],
    ["  Week 12: Spectral theorem and its uses ", "Week 12 · Spectral theorem and its uses", "Week 12 · Spectral theorem"],
    ["Eigenvalues, eigenvectors and diagonalisation", "Eigenvalues, eigenvectors and diagonalisation", "Eigenvalues"],
    ["An introduction to the theory of vector spaces over fields", "An introduction to the theory of vector spaces over fields", "An introduction to the theory…"],
  ])("%s displays as %s and shortens to %s", (title, shown, short) => {
    expect(displayTitle(title)).toBe(shown);
    expect(shortTitle(title)).toBe(short);
  });

  it("labels by lecture number, else head, else short title", () => {
    expect(deckLabel({ title: "Week 3 - Bases", lecture: 7 })).toBe("Lecture 7");
    expect(deckLabel({ title: "Week 3 - Bases" })).toBe("Week 3");
    expect(deckLabel({ title: "Bases and dimension" })).toBe("Bases");
  });

  it.each([
    [{ deck_id: "d1", why: ["next_after_last"], after: "d0" }, "Next after Lecture 4"],
    [{ deck_id: "d1", why: ["next_after_last"] }, "Next after last class"],
    [{ deck_id: "d1", why: ["number"] }, "Today is lecture 5"],
    [{ deck_id: "d0", why: ["unfinished", "newest"] }, "Where you left off"],
    [{ deck_id: "d9", why: ["number"] }, "This week’s"],
    [{ deck_id: "d1", why: [] }, "Today’s best guess"],
  ] as const)("why %o reads %s", (guess, text) => {
    const decks = [deck("d0", { lecture: 4 }), deck("d1", { lecture: 5 }), deck("d9")];
    expect(whyText({ ...guess, why: [...guess.why] }, decks)).toBe(text);
  });

  it("rows say when a deck has no words or was not read yet", () => {
    expect(deckRow(deck("a", { readable: false, week: 3 }))).toMatchObject({ week: "Week 3", disabled: true, note: "No words to read", hint: null });
    expect(deckRow(deck("b", { pages: null }))).toMatchObject({ disabled: false, note: "Not read yet", hint: expect.stringContaining("drop the file") });
  });

  it("groups by source in first-order, and searches without accents", () => {
    const decks = [deck("c1"), deck("o1", { source: "own", title: "Résumé of bases" }), deck("b1", { source: "blackboard" }), deck("c2")];
    expect(deckGroups(decks, null).map((group) => [group.label, group.decks.map((item) => item.id)])).toEqual([
      ["On Canvas", ["c1", "c2"]],
      ["Your files", ["o1"]],
      ["On Blackboard", ["b1"]],
    ]);
    expect(deckGroups(decks, ["c2", "o1"]).map((group) => group.decks.map((item) => item.id))).toEqual([["c2", "c1"], ["o1"], ["b1"]]);
    expect(matchesQuery(decks[1]!, "  resume   BASES ")).toBe(true);
    expect(matchesQuery(decks[1]!, "resume vectors")).toBe(false);
  });
});
