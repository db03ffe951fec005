import type { LectureCard } from "@tarvik/api/records";
import type { CardMessage, Trigger } from "./messages";

// Two cards are the same card when their time and trigger agree.
export interface CardKey {
  at_ms: number;
  trigger: Trigger;
}

export const keyOf = (card: CardKey): CardKey => ({ at_ms: card.at_ms, trigger: card.trigger });
export const sameKey = (a: CardKey | null | undefined, b: CardKey | null | undefined) =>
  !!a && !!b && a.at_ms === b.at_ms && a.trigger === b.trigger;

export const isThinking = (card: CardMessage | null | undefined) => card?.lookup === "thinking";
export const isPending = (card: CardMessage) => card.lookup === "thinking" || card.lookup === "searching";
export const isEmptyCard = (card: CardMessage) => card.concept === "" && card.fragments.length === 0 && card.lookup == null;

// Whether a fresh card improves on the one known under its key.
export function upgrades(fresh: CardMessage, known: CardMessage | undefined): boolean {
  if (!known || isPending(fresh)) return false;
  if (known.lookup === "searching" && (!isEmptyCard(fresh) || fresh.source != null)) return true;
  return isEmptyCard(known) && !isEmptyCard(fresh);
}

export interface CardSituation {
  card: CardMessage | null;
  cards: CardMessage[];
  assist: string;
}

// Where an arriving card stands: shown as a new card, refreshing the one on show, kept away in the list, or (a
// thinking card) not shown at all.
export type Placement = "new" | "shown" | "away" | "hidden";

export function placeCard(situation: CardSituation, fresh: CardMessage): Placement {
  const known = situation.cards.find((card) => sameKey(card, fresh));
  if (isThinking(fresh)) {
    const free = situation.card === null || isThinking(situation.card);
    return (!known || situation.assist === "asking") && free ? "new" : "hidden";
  }
  if (!known) return "new";
  if (fresh.trigger === "assist" && situation.assist === "asking" && !upgrades(fresh, known)) return "new";
  return sameKey(situation.card, fresh) ? "shown" : "away";
}

// The live cards as the review takes them over, in the lecture record's form.
export function handedOverCards(cards: readonly CardMessage[]): LectureCard[] {
  return cards.map((card) => ({
    id: `${card.trigger}-${card.at_ms}`,
    trigger: card.trigger,
    at_ms: card.at_ms,
    concept: card.concept,
    context: card.context,
    substance: card.fragments.map((fragment) => ({ text: fragment.text, anchor_ms: fragment.anchor_ms })),
  }));
}
