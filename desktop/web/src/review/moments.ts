import type { LectureCard, LectureMarker, LectureNotes } from "@tarvik/api/records";
import { stamp } from "../shared/logic/time-texts";

export type MomentKind = "lost" | "question" | "name" | "assist" | "due";

export interface Moment {
  id: string;
  kind: MomentKind;
  atMs: number;
  label: string;
  ask: string;
  question: string;
}

export interface CardMoment {
  id: string;
  trigger: LectureCard["trigger"];
  atMs: number;
  concept: string;
}

export interface MarkerMoment {
  id: string;
  atMs: number;
  text: string;
  anchorsMs: number[];
}

export const markerMoments = (markers: readonly LectureMarker[]): MarkerMoment[] =>
  markers.map((marker) => ({ id: marker.id, atMs: marker.at_ms, text: marker.final ?? marker.provisional ?? "", anchorsMs: marker.anchors_ms }));

// The record's own cards; without any, the cards handed over from the live lecture.
export function cardMoments(recorded: readonly LectureCard[], handed: readonly LectureCard[]): CardMoment[] {
  if (recorded.length > 0) return recorded.map((card) => ({ id: card.id, trigger: card.trigger, atMs: card.at_ms, concept: card.concept }));
  return handed.map((card) => ({ id: `card:${card.at_ms}`, trigger: card.trigger, atMs: card.at_ms, concept: card.concept }));
}

export const lostQuestion = (at: string, ideaTitle?: string) =>
  `Explain again what was said around ${at}, where I got lost${ideaTitle ? ` (${ideaTitle})` : ""}.`;

// Every moment of the lecture, sorted by time.
export function lectureMoments(markers: readonly MarkerMoment[], cards: readonly CardMoment[], notes: LectureNotes | null): Moment[] {
  const moments: Moment[] = [];
  for (const marker of markers) {
    moments.push({ id: marker.id, kind: "lost", atMs: marker.atMs, label: "You got lost", ask: "Explain it again", question: lostQuestion(stamp(marker.atMs)) });
  }
  for (const card of cards) {
    const at = stamp(card.atMs);
    const base = { id: card.id, kind: card.trigger, atMs: card.atMs };
    if (card.trigger === "question") {
      moments.push({ ...base, label: "Question to the room", ask: "Help me answer", question: `Help me answer the question put to the room at ${at}.` });
    } else if (card.trigger === "name") {
      moments.push({ ...base, label: "Your name", ask: "How to answer", question: `I was called on at ${at}. What was I asked, and how could I answer?` });
    } else {
      moments.push({
        ...base,
        label: `Help me answer: ${card.concept}`,
        ask: "Explain it again",
        question: `Explain again what came up at ${at}: ${card.concept}.`,
      });
    }
  }
  (notes?.alerts ?? []).forEach((alert, index) => {
    // The service names what is due in lower case ("quiz"); a label beside "Question to the room" starts upper.
    const what = alert.what.trim();
    const label = what !== "" ? what.charAt(0).toUpperCase() + what.slice(1) : "Deadline";
    moments.push({ id: `due:${index}`, kind: "due", atMs: alert.anchor_ms, label, ask: "What’s on it?", question: `What's due for ${what || label}, and what does it cover?` });
  });
  return moments.sort((a, b) => a.atMs - b.atMs);
}

// Whether a lost moment falls in idea `index`: at or after its time, before the next timed idea's.
export function lostIn(notes: LectureNotes, index: number, lost: readonly MarkerMoment[]): boolean {
  const at = notes.ideas[index]?.at_ms;
  if (at === null || at === undefined) return false;
  const next = notes.ideas.slice(index + 1).find((idea) => idea.at_ms !== null)?.at_ms ?? Number.POSITIVE_INFINITY;
  return lost.some((moment) => moment.atMs >= at && moment.atMs < next);
}
