import * as Dialog from "@radix-ui/react-dialog";
import clsx from "clsx";
import { useEffect, useState } from "react";
import type { Deck } from "@tarvik/api/records";
import { Icon } from "../ui/icon";
import { button } from "./buttons";
import { displayTitle } from "./deck-label";

export const DECKS_MAX = 8;

interface DeckChoiceProps {
  onClose(): void;
  picked: string[];
  load(): Promise<Deck[]>;
  onChoose(deckIds: string[]): void;
}

// Which of the class's decks go with this lecture; shown while mounted.
export function DeckChoice({ onClose, picked, load, onChoose }: DeckChoiceProps) {
  const [decks, setDecks] = useState<Deck[] | "loading" | "failed">("loading");
  const [chosen, setChosen] = useState<string[]>(picked);
  useEffect(() => {
    let current = true;
    load().then(
      (found) => current && setDecks(found),
      () => current && setDecks("failed"),
    );
    return () => {
      current = false;
    };
  }, [load]);
  const toggle = (id: string) =>
    setChosen((ids) => (ids.includes(id) ? ids.filter((other) => other !== id) : ids.length < DECKS_MAX ? [...ids, id] : ids));
  return (
    <Dialog.Root open onOpenChange={(open) => !open && onClose()}>
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 z-40 bg-stone-900/35" />
        <Dialog.Content
          aria-describedby={undefined}
          className="fixed top-1/2 left-1/2 z-50 flex max-h-[min(34rem,calc(100vh-3rem))] w-[min(28rem,calc(100vw-3rem))] -translate-x-1/2 -translate-y-1/2 flex-col gap-4 rounded-2xl bg-white p-6 shadow-2xl ring-1 ring-stone-900/10 focus:outline-none"
        >
          <Dialog.Title className="text-lg font-semibold text-stone-900">Slides for this lecture</Dialog.Title>
          <div className="min-h-0 flex-1 overflow-y-auto">
            {decks === "loading" && <p className="text-sm text-stone-500">Finding this class’s slides…</p>}
            {decks === "failed" && <p className="text-sm text-stone-500">Couldn’t reach Tarvik. Try again.</p>}
            {Array.isArray(decks) && decks.length === 0 && <p className="text-sm text-stone-500">No slides found for this class yet.</p>}
            {Array.isArray(decks) && decks.length > 0 && (
              <ul className="flex flex-col gap-1">
                {decks.map((deck) => {
                  const on = chosen.includes(deck.id);
                  return (
                    <li key={deck.id}>
                      <button
                        type="button"
                        role="checkbox"
                        aria-checked={on}
                        disabled={!deck.readable}
                        onClick={() => toggle(deck.id)}
                        className="flex w-full items-center gap-3 rounded-xl px-3 py-2 text-left hover:bg-stone-100 disabled:opacity-50"
                      >
                        <span className={clsx("grid size-5 shrink-0 place-items-center rounded-md border", on ? "border-stone-900 bg-stone-900 text-white" : "border-stone-300")}>
                          {on && <Icon name="checkmark" size={13} strokeWidth={2.4} />}
                        </span>
                        <span className="min-w-0 flex-1">
                          <span className="block truncate text-sm font-medium text-stone-900">{displayTitle(deck.title)}</span>
                          <span className="block text-xs text-stone-500">
                            {deck.readable ? (deck.week !== undefined ? `Week ${deck.week}` : deck.kind === "slides" ? "Slides" : "Document") : "No words to read"}
                          </span>
                        </span>
                      </button>
                    </li>
                  );
                })}
              </ul>
            )}
          </div>
          <div className="flex justify-end gap-2">
            <Dialog.Close className={button()}>Cancel</Dialog.Close>
            <button
              type="button"
              className={button({ kind: "primary" })}
              disabled={!Array.isArray(decks)}
              onClick={() => {
                onChoose(chosen);
                onClose();
              }}
            >
              Use these slides
            </button>
          </div>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
