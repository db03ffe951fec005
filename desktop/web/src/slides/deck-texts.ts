import type { Deck, DeckGuess } from "@tarvik/api/records";
import { deckLabel, displayTitle } from "./deck-label";
import { browserPlace } from "../platform/browser-words";

// The picker's texts for a deck: why the service guessed it, its row, its group, and whether a search finds it.

type Guess = NonNullable<DeckGuess["guess"]>;

export function whyText(guess: Guess, decks: readonly Deck[]): string {
  const after = guess.after === undefined ? undefined : decks.find((deck) => deck.id === guess.after);
  const guessed = decks.find((deck) => deck.id === guess.deck_id);
  for (const why of guess.why) {
    switch (why) {
      case "next_after_last":
        return after ? `Next after ${deckLabel(after)}` : "Next after last class";
      case "unfinished":
        return "Where you left off";
      case "syllabus":
        return "On the syllabus for today";
      case "date":
        return "Dated today";
      case "number":
        return guessed?.lecture === undefined ? "This week’s" : `Today is lecture ${guessed.lecture}`;
      case "newest":
        return "Newest upload";
    }
  }
  return "Today’s best guess";
}

export interface DeckRow {
  title: string;
  week: string | null;
  disabled: boolean;
  note: string | null;
  hint: string | null;
}

// `browser` is the default browser's name, when known.
export function deckRow(deck: Deck, browser: string | null = null): DeckRow {
  const unread = deck.readable && deck.pages === null;
  return {
    title: displayTitle(deck.title),
    week: deck.week === undefined ? null : `Week ${deck.week}`,
    disabled: !deck.readable,
    note: !deck.readable ? "No words to read" : unread ? "Not read yet" : null,
    hint: unread ? `Open its course in ${browserPlace(browser)} with Tarvik’s extension, or drop the file here` : null,
  };
}

const GROUPS = [
  { source: "blackboard", label: "On Blackboard" },
  { source: "canvas", label: "On Canvas" },
  { source: "own", label: "Your files" },
] as const;

// Decks by source, each group in the first-order (others after, in service order), groups by their earliest deck.
export function deckGroups(decks: readonly Deck[], first: readonly string[] | null): { label: string; decks: Deck[] }[] {
  const rank = (deck: Deck) => {
    const at = first?.indexOf(deck.id) ?? -1;
    return at === -1 ? (first?.length ?? 0) + decks.indexOf(deck) : at;
  };
  return GROUPS.map(({ source, label }) => ({ label, decks: decks.filter((deck) => deck.source === source).sort((a, b) => rank(a) - rank(b)) }))
    .filter((group) => group.decks.length > 0)
    .sort((a, b) => rank(a.decks[0]!) - rank(b.decks[0]!));
}

const fold = (text: string) =>
  text
    .normalize("NFD")
    .replace(/\p{Mn}/gu, "")
    .toLowerCase()
    .replace(/\s+/g, " ")
    .trim();

export function matchesQuery(deck: Deck, query: string): boolean {
  const haystack = fold(`${deck.title} ${deck.week ?? ""}`);
  return fold(query)
    .split(" ")
    .filter((word) => word !== "")
    .every((word) => haystack.includes(word));
}
