// The lecture record written from what the session stand-in sent: while the lecture runs its transcript, cards
// and slides (so questions can be answered from it), and when it ends its length, notes and headline texts.
import type { Deck, SlidePage } from "@tarvik/api/records";
import type { StoredLecture } from "../seed.ts";
import type { HeardLecture } from "./heard.ts";
import { writeNotes } from "./notes.ts";
import { sentences } from "./passages.ts";

const MAX_SAID = 3;
const MAX_PAGES = 400;

// The pages of the lecture's decks: each reached in class at the first time it was up, with what was said while it
// was; the others not reached.
function slidePages(heard: HeardLecture): SlidePage[] {
  const pages = new Map<string, SlidePage>();
  for (const deck of heard.decks) {
    for (let n = 1; n <= Math.min(deck.pages ?? 0, MAX_PAGES); n++)
      pages.set(`${deck.id}#${n}`, { deck_id: deck.id, n, title: null, text: "", notes: null, at_ms: null, said: [] });
  }
  heard.marks.forEach((mark, i) => {
    const key = `${mark.deck_id}#${mark.n}`;
    const until = heard.marks[i + 1]?.at_ms ?? Infinity;
    const page = pages.get(key) ?? { deck_id: mark.deck_id, n: mark.n, title: null, text: "", notes: null, at_ms: null, said: [] };
    pages.set(key, page);
    page.title ??= mark.title;
    page.at_ms ??= mark.at_ms;
    for (const segment of heard.segments) {
      const during = segment.end_ms > mark.at_ms && segment.start_ms < until;
      if (during && page.said.length < MAX_SAID && !page.said.some((said) => said.at_ms === segment.start_ms))
        page.said.push({ at_ms: segment.start_ms, text: segment.text });
    }
  });
  return [...pages.values()].sort((a, b) => a.deck_id.localeCompare(b.deck_id) || a.n - b.n);
}

export function recordHeard(entry: StoredLecture, heard: HeardLecture, classDecks: Deck[]): void {
  const lecture = entry.lecture;
  lecture.segments = structuredClone(heard.segments);
  lecture.cards = structuredClone(heard.cards);
  if (heard.decks.length > 0) {
    entry.slides.decks = heard.decks.map((deck) => ({ deck, picked_by: heard.decksPickedBy ?? "guess" }));
    // The class's deck list offers what the lecture used, so changing the lecture's slides can pick it again.
    for (const deck of heard.decks) if (!classDecks.some((known) => known.id === deck.id)) classDecks.push(deck);
  }
  entry.slides.slides = slidePages(heard);
}

// At the lecture's end: its length from the audio, and the texts written from its transcript. A lecture in which
// nothing was said keeps no notes and no headline.
export function finishLecture(entry: StoredLecture, heard: HeardLecture, duration_ms: number, classDecks: Deck[]): void {
  recordHeard(entry, heard, classDecks);
  const notes = writeNotes(heard.segments, heard.marks, heard.cards);
  entry.lecture.notes = notes;
  entry.duration_ms = duration_ms;
  entry.title = notes?.title ?? null;
  entry.about = notes?.summary ?? null;
  const first = heard.segments[0];
  entry.opening = first ? (sentences(first.text)[0] ?? first.text) : null;
}
