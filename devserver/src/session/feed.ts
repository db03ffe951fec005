// The lecture feed that the development server plays when no test script names one, as a service sends it: the
// transcript in segments (one utterance each, its words as tokens with their own times, sent as each is heard),
// the roster, the lecture's slides and each slide put on screen, and a question to the room, all placed on the
// audio timeline.
import type { FeedItem } from "./script.ts";

const WORD_MS = 280;

interface Utterance {
  id: string;
  speaker: "S1" | "S2";
  startMs: number;
  text: string;
}

// Each token carries its speaker's role, as the roster gives it, so a speaker's words stay in one paragraph.
const ROLES = { S1: "professor", S2: "student" } as const;

// Within the 18 s recording that the browser tests stream.
const UTTERANCES: Utterance[] = [
  { id: "seg-1", speaker: "S1", startMs: 800, text: "Today we look at how a signal is sampled." },
  { id: "seg-2", speaker: "S1", startMs: 3600, text: "Why must the sampling rate be at least twice the highest frequency we keep?" },
  { id: "seg-3", speaker: "S2", startMs: 7900, text: "Because a slower rate cannot tell a fast wave from a slow one?" },
  { id: "seg-4", speaker: "S1", startMs: 11_700, text: "Yes. Higher frequencies fold back and we hear aliasing." },
  { id: "seg-5", speaker: "S1", startMs: 14_400, text: "For homework, read chapter three before next week." },
];

function tokensOf(utterance: Utterance): FeedItem[] {
  return utterance.text.split(" ").map((text, i) => {
    const startMs = utterance.startMs + i * WORD_MS;
    return {
      atMs: startMs + WORD_MS,
      message: {
        type: "tokens",
        tokens: [{ text, start_ms: startMs, end_ms: startMs + WORD_MS - 40, speaker: utterance.speaker, role: ROLES[utterance.speaker],
                   is_final: true, segment_id: utterance.id }],
      },
    };
  });
}

export function defaultLectureFeed(): FeedItem[] {
  const feed: FeedItem[] = UTTERANCES.flatMap(tokensOf);
  feed.push({
    atMs: 2000,
    message: {
      type: "slides",
      decks: [{ id: "deck-sampling", title: "Lecture 4 - Sampling and aliasing", module: "Signals", kind: "slides", pages: 24,
                readable: true, source: "canvas", url: null, week: 2, lecture: 4 }],
      picked_by: "guess",
    },
  });
  feed.push({ atMs: 3600, message: { type: "slide_now", deck_id: "deck-sampling", n: 3, title: "The sampling rate" } });
  feed.push({ atMs: 12_000, message: { type: "slide_now", deck_id: "deck-sampling", n: 5, title: "Aliasing" } });
  feed.push({
    atMs: 6000,
    message: { type: "roster", roster: { S1: { role: "professor", name: null }, S2: { role: "student", name: null } } },
  });
  feed.push({
    atMs: 7500,
    message: {
      type: "card",
      trigger: "question",
      at_ms: 7200,
      concept: "Nyquist rate",
      context: "why must the sampling rate be at least twice the highest frequency?",
      fragments: [{ text: "Why must the sampling rate be at least twice the highest frequency we keep?", anchor_ms: 3600 }],
      answer: "Because frequencies above half the sampling rate fold back and become indistinguishable.",
    },
  });
  // Played in time order.
  return feed.sort((a, b) => a.atMs - b.atMs);
}
