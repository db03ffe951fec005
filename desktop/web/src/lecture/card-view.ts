import { isThinking } from "./cards";
import type { LectureState } from "./lecture-model";
import type { CardMessage, Trigger } from "./messages";
import { heardWords } from "./names";
import { words, type Paragraph } from "./transcript";

// What views show of the live lecture, derived from the lecture store. Shared by the mascot panel, the freeze
// overlay and the main window's live page.

const pad = (value: number) => String(value).padStart(2, "0");

// A lecture time as m:ss with two-digit minutes, and the hours in front from one hour on.
export function stamp(ms: number): string {
  const seconds = Math.floor(ms / 1000);
  const hours = Math.floor(seconds / 3600);
  const clock = `${pad(Math.floor(seconds / 60) % 60)}:${pad(seconds % 60)}`;
  return hours > 0 ? `${hours}:${clock}` : clock;
}

const trimmed = (text: string | null | undefined) => {
  const value = text?.trim() ?? "";
  return value === "" ? null : value;
};

export const LOOKUP_TEXTS = {
  searching: "Looking it up on the web…",
  not_found: "Nothing found on the web",
  thinking: "Thinking…",
} as const;

export type CardBox = "Know this" | "Steps" | "Why";
export type SpokenAnswer = { state: "listening"; words: string } | { state: "right" } | { state: "other" };

export interface CardPoint {
  text: string;
  key: string | null;
  stamp: string | null;
}
export interface AlsoItem {
  asked: string;
  line: string;
  key: string | null;
  stamp: string;
}
export interface Excerpt {
  text: string;
  stamp: string;
}

export interface CardView {
  trigger: Trigger;
  stamp: string;
  asked: string | null;
  line: string;
  lit: string | null;
  lookup: "searching" | "not_found" | "thinking" | null;
  source: string | null;
  box: CardBox;
  steps: boolean;
  points: CardPoint[];
  also: AlsoItem[];
  said: Excerpt | null;
  heard: string | null;
  answer: SpokenAnswer | null;
  thinking: boolean;
}

export function siteOf(url: string): string | null {
  try {
    return new URL(url).hostname.toLowerCase().replace(/^www\./, "");
  } catch {
    return null;
  }
}

export function cardView(card: CardMessage, state: Pick<LectureState, "transcript" | "cardAnswer">): CardView {
  const answer = trimmed(card.answer);
  const lookupText = !answer && card.lookup ? LOOKUP_TEXTS[card.lookup] : null;
  const asked = trimmed(card.context);
  const firstElsewhere = card.fragments.find((fragment) => fragment.anchor_ms !== card.at_ms);
  const spoken = state.cardAnswer?.atMs === card.at_ms ? state.cardAnswer : null;
  return {
    trigger: card.trigger,
    stamp: stamp(card.at_ms),
    asked,
    line: answer ?? lookupText ?? trimmed(card.concept) ?? asked ?? "",
    lit: lookupText ? null : trimmed(card.key),
    lookup: answer ? null : (card.lookup ?? null),
    source: answer && card.source ? siteOf(card.source.url) : null,
    box: !answer ? "Know this" : card.steps ? "Steps" : "Why",
    steps: card.steps === true,
    points: card.fragments.map((fragment) => ({
      text: fragment.text,
      key: trimmed(fragment.key),
      stamp: fragment.anchor_ms === card.at_ms ? null : stamp(fragment.anchor_ms),
    })),
    also: (card.also ?? []).map((item) => ({ asked: item.context, line: item.answer, key: trimmed(item.key), stamp: stamp(item.at_ms) })),
    said: firstElsewhere
      ? excerpt(state.transcript.paragraphs, firstElsewhere.anchor_ms, "from")
      : excerpt(state.transcript.paragraphs, card.at_ms, "until"),
    heard: card.trigger === "name" && isThinking(card) && card.context.trim() === "" ? heardWords(card, state.transcript) : null,
    answer: spoken ? (spoken.state === "listening" ? { state: "listening", words: spoken.words } : { state: spoken.state }) : null,
    thinking: isThinking(card),
  };
}

// Paragraphs hold a time up to this long after their end.
export const EXCERPT_REACH_MS = 2000;
export const EXCERPT_WORDS = 36;

// The lecture's words starting at a time, or ending at it; "…" marks cut text.
export function excerpt(paragraphs: Paragraph[], time: number, direction: "from" | "until"): Excerpt | null {
  const paragraph = paragraphs.find((item) => item.startMs <= time && time <= item.endMs + EXCERPT_REACH_MS);
  if (!paragraph) return null;
  const list = words(paragraph.text);
  const span = Math.max(1, paragraph.endMs - paragraph.startMs);
  const place = Math.min(Math.round(((time - paragraph.startMs) / span) * list.length), list.length);
  const from = direction === "from" ? Math.min(place, Math.max(0, list.length - 1)) : Math.max(0, Math.max(place, 1) - EXCERPT_WORDS);
  const to = direction === "from" ? Math.min(list.length, from + EXCERPT_WORDS) : Math.max(place, 1);
  const text = `${from > 0 ? "…" : ""}${list.slice(from, to).join(" ")}${to < list.length ? "…" : ""}`;
  return { text, stamp: stamp(time) };
}

// A number and its unit never wrap apart ("3 kHz" keeps a no-break space); the text keeps its length, so a key
// found in it is found at the same place.
const UNIT_SPACE = /(\d) (?=(?:[kMGTmµn]?(?:Hz|s|g|m|L|V|A|W|J|N|Pa|B|b)|min|h|%|°[CF]?|mol|dB|kWh|bpm)(?![\p{L}\d]))/gu;
export const joinUnits = (text: string) => text.replace(UNIT_SPACE, "$1\u00a0");

// The line cut around the first case-insensitive occurrence of its key, numbers joined to their units; no
// occurrence, no highlight.
export function highlight(line: string, key: string | null): [before: string, lit: string, after: string] | null {
  if (!key) return null;
  const [shown, wanted] = [joinUnits(line), joinUnits(key)];
  const at = shown.toLowerCase().indexOf(wanted.toLowerCase());
  if (at === -1) return null;
  return [shown.slice(0, at), shown.slice(at, at + wanted.length), shown.slice(at + wanted.length)];
}

// A quoted text that stops mid-sentence ends in "…" instead of a dangling comma.
export function trailOff(text: string): string {
  if (/[.?!…]$/.test(text)) return text;
  return `${text.replace(/[,;:]$/, "")}…`;
}

export type Cue =
  | { kind: "card"; card: CardMessage }
  | { kind: "note"; request: "assist" | "catch_up" | "suggest"; reason: "nothing_heard" | "no_card" | "no_answer" }
  | { kind: "catch_up" }
  | { kind: "questions" }
  | { kind: "class_over" };

// The one thing the panel shows besides the transcript and buttons. A card that another surface shows, or (in
// the wide discussion view) a card with an answer, is no cue.
export function currentCue(state: LectureState, { wide, elsewhere }: { wide: boolean; elsewhere: (card: CardMessage) => boolean }): Cue | null {
  const card = state.card;
  if (card && !elsewhere(card) && !(wide && trimmed(card.answer))) return { kind: "card", card };
  if (state.assist === "asking") return null;
  if (state.assist !== "idle") return { kind: "note", request: "assist", reason: state.assist };
  const tool = state.tool;
  if (tool) {
    if (tool.status === "asking") return null;
    if (tool.status === "ready") return tool.tool === "catch_up" ? { kind: "catch_up" } : { kind: "questions" };
    return { kind: "note", request: tool.tool, reason: tool.status };
  }
  return state.classOver ? { kind: "class_over" } : null;
}

// One icon per kind of card wherever it shows (the island, the live page, the review's moments); asking the
// professor has its own, apart from the raised hand of a name call.
export const TRIGGER_ICONS = { name: "hand.raised", question: "questionmark.circle", assist: "sparkles" } as const satisfies Record<Trigger, string>;
export const ASK_ICON = "bubble.left";

export const NOTE_TEXTS = {
  assist: { badge: "Help me answer", icon: "sparkles", nothing_heard: "Nothing heard yet", no_card: "Nothing to answer yet", no_answer: "Nothing to answer yet" },
  catch_up: { badge: "Catch me up", icon: "clock", nothing_heard: "Nothing you missed", no_answer: "Marked for after class", no_card: "Nothing you missed" },
  suggest: { badge: "You could ask", icon: ASK_ICON, nothing_heard: "Nothing heard yet", no_answer: "Nothing to ask yet", no_card: "Nothing to ask yet" },
} as const;

// Whole minutes left until the class stops by itself, rounded up, at least 1.
export const minutesLeft = (stopsAt: number, now: number) => Math.max(1, Math.ceil((stopsAt - now) / 60_000));

export interface AnswerEntry {
  id: string;
  asked: string | null;
  line: string;
  key: string | null;
  stamp: string;
  atMs: number;
}

export const MAX_ANSWERS = 3;

// The latest answers of the lecture for the discussion view: each card with an answer and its further items.
export function answersList(cards: CardMessage[]): AnswerEntry[] {
  const entries: AnswerEntry[] = [];
  for (const card of cards) {
    const line = trimmed(card.answer);
    if (!line) continue;
    entries.push({ id: `${card.at_ms}-${card.trigger}`, asked: trimmed(card.context), line, key: trimmed(card.key), stamp: stamp(card.at_ms), atMs: card.at_ms });
    for (const item of card.also ?? [])
      entries.push({ id: `${item.at_ms}-also-${item.context}`, asked: item.context, line: item.answer, key: trimmed(item.key), stamp: stamp(item.at_ms), atMs: item.at_ms });
  }
  const seen = new Set<string>();
  return entries
    .sort((a, b) => b.atMs - a.atMs)
    .filter((entry) => !seen.has(entry.id) && seen.add(entry.id))
    .slice(0, MAX_ANSWERS);
}

// Texts for a live lecture's status.
export function liveStatusText(state: LectureState): string {
  if (state.status === "starting" || state.status === "stopping") return state.status;
  return state.degraded ? "reconnecting" : "recording";
}

export const elapsedMinutes = (startedAt: number | null, now: number) => (startedAt === null ? 0 : Math.max(0, Math.floor((now - startedAt) / 60_000)));

export const LOST_NOTES = {
  microphone: "Lost the microphone. Reopening it…",
  computer_sound: "Lost the call’s sound. Getting it back…",
} as const;
