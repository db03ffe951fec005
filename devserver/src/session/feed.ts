// The lecture feed that the development server plays when no test script names one: transcript tokens, the
// lecture's slides and the slide on screen, and a card, placed on the audio timeline.
import type { FeedItem } from "./script.ts";

const WORDS =
  "today we look at how a signal is sampled and why the sampling rate must be at least twice the highest " +
  "frequency we want to keep otherwise the frequencies fold back and we hear aliasing";

export function defaultLectureFeed(): FeedItem[] {
  const feed: FeedItem[] = [];
  const words = WORDS.split(" ");
  words.forEach((text, i) => {
    const startMs = 1000 + i * 400;
    feed.push({
      atMs: startMs + 400,
      message: {
        type: "tokens",
        tokens: [{ text, start_ms: startMs, end_ms: startMs + 350, speaker: "S1", is_final: true, segment_id: `seg-${Math.floor(i / 8)}` }],
      },
    });
  });
  feed.push({
    atMs: 2000,
    message: {
      type: "slides",
      decks: [{ id: "deck-sampling", title: "Lecture 4 - Sampling and aliasing", module: "Signals", kind: "slides", pages: 24,
                readable: true, source: "canvas", url: null, week: 2, lecture: 4 }],
      picked_by: "guess",
    },
  });
  feed.push({ atMs: 2500, message: { type: "slide_now", deck_id: "deck-sampling", n: 3, title: "The sampling rate" } });
  feed.push({
    atMs: 6000,
    message: { type: "roster", roster: { S1: { role: "professor", name: null } } },
  });
  feed.push({
    atMs: 12000,
    message: {
      type: "card",
      trigger: "question",
      at_ms: 11500,
      concept: "Nyquist rate",
      context: "why must the sampling rate be at least twice the highest frequency?",
      fragments: [{ text: "Sampling below twice the highest frequency folds it back as aliasing.", anchor_ms: 9000 }],
      answer: "Because frequencies above half the sampling rate fold back and become indistinguishable.",
    },
  });
  // Played in time order.
  return feed.sort((a, b) => a.atMs - b.atMs);
}
