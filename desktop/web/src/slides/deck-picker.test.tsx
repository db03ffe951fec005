// @vitest-environment jsdom
import { act } from "react";
import { expect, it } from "vitest";
import type { Deck, DeckGuess } from "@tarvik/api/records";
import { rootPerTest } from "../shared/logic/test-root";
import { DeckPicker } from "./deck-picker";
import { SlidesPicker } from "./slides-picker";

const view = rootPerTest();

const deck = (id: string, title: string, over: Partial<Deck> = {}): Deck => ({ id, title, module: null, kind: "slides", pages: 10, readable: true, source: "canvas", url: null, ...over });
const DECKS = [deck("a", "Week 1 - Vectors"), deck("b", "Scanned handout", { readable: false }), deck("c", "Week 2 - Spans"), deck("d", "Résumé sheet", { source: "own" })];

async function openPicker(answer: DeckGuess | Error) {
  const picker = new SlidesPicker({
    getClassSlides: async () => {
      if (answer instanceof Error) throw answer;
      return answer;
    },
    addMaterial: () => Promise.reject(new Error("unused")),
  });
  await act(() => picker.load("class-1"));
  act(() => view.root.render(<DeckPicker picker={picker} place={{ on: "class" }} onOpen={() => picker.openFor("class-1")} />));
  await act(async () => picker.openFor("class-1"));
  const dialog = document.querySelector<HTMLElement>('[role="dialog"]')!;
  const press = (key: string) => act(() => void document.activeElement!.dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true })));
  return { picker, dialog, press, focused: () => document.activeElement?.textContent ?? document.activeElement?.getAttribute("aria-label") };
}

it("walks the enabled rows by keys: Up from the first goes back to the search, Home and End jump", async () => {
  const { dialog, press, focused } = await openPicker({ guess: null, decks: DECKS });
  const search = dialog.querySelector<HTMLInputElement>('input[type="search"]')!;
  act(() => search.focus());
  press("ArrowDown");
  expect(focused()).toContain("Week 1 · Vectors");
  press("ArrowDown");
  expect(focused()).toContain("Week 2 · Spans");
  press("End");
  expect(focused()).toContain("Résumé sheet");
  press("Home");
  press("ArrowUp");
  expect(document.activeElement).toBe(search);
});

it.each([
  ["an unreachable service", new Error("offline"), "Couldn’t reach Tarvik. Try again."],
  ["a class without decks", { guess: null, decks: [] }, "No slides found for this class yet."],
])("says so for %s", async (_name, answer, text) => {
  const { dialog } = await openPicker(answer as DeckGuess | Error);
  expect(dialog.textContent).toContain(text);
});

it("searches titles and weeks without accents; a search that hides everything says what it looked for", async () => {
  const { dialog } = await openPicker({ guess: { deck_id: "a", why: ["newest"] }, decks: DECKS });
  expect(dialog.textContent).toContain("Newest upload");
  const search = dialog.querySelector<HTMLInputElement>('input[type="search"]')!;
  const type = (text: string) =>
    act(() => {
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!.call(search, text);
      search.dispatchEvent(new Event("input", { bubbles: true }));
    });
  type("resume");
  expect([...dialog.querySelectorAll('[role="checkbox"]')].map((row) => row.textContent)).toEqual(["Résumé sheet"]);
  type("eigen");
  expect(dialog.textContent).toContain("Nothing matches “eigen”");
});
