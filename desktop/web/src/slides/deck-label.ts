import type { Deck } from "@tarvik/api/records";

// Deck titles as the slide views show them: "Lecture 5 - Eigenvalues" reads "Lecture 5 · Eigenvalues".

const SHORT_MAX = 30;

export function displayTitle(title: string): string {
  const trimmed = title.trim();
  const match = /^(.{0,29}\d)\s*[-–—:|] /.exec(trimmed.slice(0, 40));
  return match ? `${match[1]} · ${trimmed.slice(match[0].length).trim()}` : trimmed;
}

function headAndTopic(title: string): { head: string | null; topic: string } {
  const shown = displayTitle(title);
  const cut = shown.indexOf(" · ");
  return cut === -1 ? { head: null, topic: shown } : { head: shown.slice(0, cut), topic: shown.slice(cut + 3) };
}

function shorten(text: string, max: number): string {
  if (text.length <= max) return text;
  const cut = text.slice(0, max - 1);
  // A cut right before a space already ends on a whole word.
  const space = text[max - 1] === " " ? cut.length : cut.lastIndexOf(" ");
  return (space > 0 ? cut.slice(0, space) : cut).trimEnd() + "…";
}

export function shortTitle(title: string): string {
  const { head, topic } = headAndTopic(title);
  const stops = [" and ", " & ", " - ", " – ", " — ", ",", ":", ";", "("]
    .map((stop) => topic.indexOf(stop))
    .filter((at) => at > 0);
  const core = stops.length > 0 ? topic.slice(0, Math.min(...stops)) : topic;
  if (head === null) return shorten(core, SHORT_MAX);
  return `${head} · ${shorten(core, Math.max(8, SHORT_MAX - head.length - 3))}`;
}

export function deckLabel(deck: Pick<Deck, "title" | "lecture">): string {
  if (deck.lecture !== undefined) return `Lecture ${deck.lecture}`;
  const { head } = headAndTopic(deck.title);
  return head ?? shortTitle(deck.title);
}
