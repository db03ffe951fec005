import { deckLabel } from "../slides/deck-label";
import { stamp } from "../shared/logic/time-texts";
import { LOST_NOTES } from "../lecture/card-view";
import type { LectureState } from "../lecture/lecture-model";
import type { CardMessage, Trigger } from "../lecture/messages";
import { paragraphId, type Paragraph } from "../lecture/transcript";

export interface Moment {
  id: string;
  kind: Trigger;
  label: string;
}

export interface SlidePill {
  text: string;
  current: boolean;
}

export interface LiveLine {
  id: string;
  startMs: number;
  stamp: string;
  speaker: string | null;
  text: string;
  segmentId: string | null;
  moments: Moment[];
  // The slide change drawn before this line.
  slide: SlidePill | null;
  // The words not yet final, on the last line only.
  tail: string;
}

const MOMENT_LABELS: Record<Trigger, string> = { question: "Question to the room", name: "Your name", assist: "Help me answer" };

function speakerLabel(paragraph: Paragraph): string | null {
  if (paragraph.role === "student") return paragraph.name ?? "Student";
  if (paragraph.role === "video") return "Video";
  return null;
}

// The index of the last paragraph started at or before `ms`, or -1.
function lineAt(paragraphs: readonly Paragraph[], ms: number): number {
  let found = -1;
  for (let i = 0; i < paragraphs.length && paragraphs[i]!.startMs <= ms; i++) found = i;
  return found;
}

const sameMoments = (a: readonly Moment[], b: readonly Moment[]) => a.length === b.length && a.every((moment, i) => moment.id === b[i]!.id);
const sameLine = (a: LiveLine, b: LiveLine) =>
  a.stamp === b.stamp &&
  a.speaker === b.speaker &&
  a.text === b.text &&
  a.tail === b.tail &&
  a.segmentId === b.segmentId &&
  a.slide?.text === b.slide?.text &&
  a.slide?.current === b.slide?.current &&
  sameMoments(a.moments, b.moments);

type Source = Pick<LectureState, "transcript" | "cards" | "slideMarks" | "slides">;

// The live page's transcript lines, with cards as moments and slide changes as pills. An unchanged line keeps its
// previous object so it does not redraw.
export function liveLines(state: Source, previous: readonly LiveLine[] = []): LiveLine[] {
  const { paragraphs, tail } = state.transcript;
  const lines: LiveLine[] = paragraphs.map((paragraph) => ({
    id: paragraphId(paragraph),
    startMs: paragraph.startMs,
    stamp: stamp(paragraph.startMs),
    speaker: speakerLabel(paragraph),
    text: paragraph.text,
    segmentId: paragraph.segmentId,
    moments: [],
    slide: null,
    tail: "",
  }));
  if (lines.length === 0 && tail !== "") {
    lines.push({ id: "tail", startMs: 0, stamp: stamp(0), speaker: null, text: "", segmentId: null, moments: [], slide: null, tail });
  } else if (lines.length > 0) lines[lines.length - 1]!.tail = tail;

  for (const card of state.cards) {
    const at = lineAt(paragraphs, card.at_ms);
    if (at >= 0) lines[at]!.moments.push(momentOf(card));
  }
  if (lines.length > 0) {
    const decks = state.slides?.decks ?? [];
    state.slideMarks.forEach((mark, index) => {
      const deck = decks.find((candidate) => candidate.id === mark.deckId);
      const title = mark.title ?? (deck ? deckLabel({ title: deck.title, lecture: deck.lecture ?? undefined }) : null);
      const line = lines[Math.max(0, lineAt(paragraphs, mark.atMs))]!;
      line.slide = { text: title ? `Slide ${mark.n} · ${title}` : `Slide ${mark.n}`, current: index === state.slideMarks.length - 1 };
    });
  }
  const before = new Map(previous.map((line) => [line.id, line]));
  return lines.map((line) => {
    const old = before.get(line.id);
    return old && sameLine(old, line) ? old : line;
  });
}

// The line a citation at `ms` jumps to: the last one started at or before it; a time before every line opens the
// first, so a citation always lands in the transcript. Null only without lines.
export function citedLine(lines: readonly LiveLine[], ms: number): LiveLine | null {
  return lines.filter((line) => line.startMs <= ms).at(-1) ?? lines[0] ?? null;
}

// What a screen reader hears when a card comes: the newest card's label and its time, or "" before any.
export function cardNews(cards: readonly CardMessage[]): string {
  const newest = cards.reduce<CardMessage | null>((latest, card) => (latest === null || card.at_ms >= latest.at_ms ? card : latest), null);
  return newest ? `${MOMENT_LABELS[newest.trigger]} at ${stamp(newest.at_ms)}` : "";
}

const momentOf = (card: CardMessage): Moment => ({ id: `${card.trigger}-${card.at_ms}`, kind: card.trigger, label: MOMENT_LABELS[card.trigger] });

export interface AskChip {
  key: "help" | "catch_up" | "due";
  label: string;
  fact: string;
  message: string;
  icon: "sparkles" | "bolt" | "calendar";
}

// The ready-made questions, in the order the page shows them.
export function askChips(cards: readonly CardMessage[]): AskChip[] {
  const question = cards.filter((card) => card.trigger === "question").at(-1);
  const at = question ? stamp(question.at_ms) : null;
  return [
    {
      key: "help",
      label: "Help me answer",
      fact: at ? `Question at ${at}` : "What was just asked",
      message: at ? `Help me answer the question asked at ${at}.` : "Help me answer what the professor just asked.",
      icon: "sparkles",
    },
    {
      key: "catch_up",
      label: "Catch me up",
      fact: "The last 5 minutes",
      message: "Catch me up: what did the last 5 minutes cover, and where is the class now?",
      icon: "bolt",
    },
    {
      key: "due",
      label: "What’s due",
      fact: "Anything said so far",
      message: "Has anything been said to be due, or about an exam? When, and what is it?",
      icon: "calendar",
    },
  ];
}

// The note under the transcript: the lecture's error, else which source was lost (the same words as the island's).
export function liveNote(state: Pick<LectureState, "error" | "lost">): string | null {
  return state.error ?? (state.lost ? LOST_NOTES[state.lost] : null);
}

// The status bar's text: starting, reconnecting, or the minutes recorded so far.
export function statusText(state: Pick<LectureState, "status" | "degraded" | "startedAt">, now: number): string {
  if (state.status === "starting" || state.startedAt === null) return "Starting…";
  if (state.degraded) return "Reconnecting…";
  return `${Math.max(0, Math.floor((now - state.startedAt) / 60_000))} min`;
}
