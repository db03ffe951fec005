import type { LectureNotes, NoteIdea } from "@tarvik/api/records";
import { plainText } from "../chat/answer-shape";
import { stamp } from "../shared/logic/time-texts";
import { lostQuestion, type MarkerMoment } from "./moments";

export type FactKey = "due" | "lost" | "recap" | "quiz";

export interface Fact {
  key: FactKey;
  eyebrow: string;
  value: string;
  detail: string;
  chip: string;
  question: string;
  label: string;
}

const plural = (n: number, word: string) => `${n} ${word}${n === 1 ? "" : "s"}`;

// The idea whose time is the latest at or before `ms`.
export function ideaAt(notes: LectureNotes | null, ms: number): NoteIdea | null {
  let found: NoteIdea | null = null;
  for (const idea of notes?.ideas ?? []) {
    if (idea.at_ms !== null && idea.at_ms <= ms && (found === null || idea.at_ms >= found.at_ms!)) found = idea;
  }
  return found;
}

// The four facts over the Ask view: what is due, where the student got lost, recap, quiz.
export function askFacts(notes: LectureNotes | null, lost: readonly MarkerMoment[]): Fact[] {
  const alerts = notes?.alerts ?? [];
  const alert = alerts.find((item) => item.when.trim() !== "") ?? alerts[0];
  const when = alert?.when.trim() ?? "";
  const what = alert ? plainText(alert.what) : "";
  const due: Fact = alert
    ? {
        key: "due",
        eyebrow: "What’s due",
        value: when !== "" ? when : what,
        detail: when !== "" ? what : `Said at ${stamp(alert.anchor_ms)}`,
        chip: when !== "" ? `Due ${when}` : what,
        question: `What's due for ${what}${when !== "" ? ` on ${when}` : ""}, and what does it cover?`,
        label: "Ask what’s due",
      }
    : {
        key: "due",
        eyebrow: "What’s due",
        value: "Nothing",
        detail: "Nothing was said",
        chip: "Nothing due",
        question: "Was anything said about homework, deadlines or the exam?",
        label: "Ask what’s due",
      };

  const sortedLost = [...lost].sort((a, b) => a.atMs - b.atMs);
  const first = sortedLost[0];
  const firstIdea = first ? ideaAt(notes, first.atMs) : null;
  const lostFact: Fact = first
    ? {
        key: "lost",
        eyebrow: "Got lost",
        value: sortedLost.length === 1 ? stamp(first.atMs) : `${sortedLost.length} times`,
        detail: sortedLost.length === 1 ? (firstIdea ? plainText(firstIdea.title) : "Explain it again") : `First at ${stamp(first.atMs)}`,
        chip: sortedLost.length === 1 ? `Lost at ${stamp(first.atMs)}` : `Lost ${sortedLost.length} times`,
        question: lostQuestion(stamp(first.atMs), firstIdea ? plainText(firstIdea.title) : undefined),
        label: "Ask about where you got lost",
      }
    : {
        key: "lost",
        eyebrow: "Got lost",
        value: "Never",
        detail: "You kept up",
        chip: "Never lost",
        question: "Which part of this lecture do students usually find hardest?",
        label: "Ask about where you got lost",
      };

  const ideas = notes?.ideas.length ?? 0;
  const recap: Fact = {
    key: "recap",
    eyebrow: "Recap",
    value: ideas > 0 ? plural(ideas, "idea") : "Recap",
    detail: "Walk me through it",
    chip: "Recap",
    question: "Walk me through this lecture in two minutes.",
    label: "Ask for a recap",
  };

  const terms = notes?.terms ?? [];
  const checks = notes?.check.length ?? 0;
  const quiz: Fact = {
    key: "quiz",
    eyebrow: "Quiz",
    value: terms.length > 0 ? plural(terms.length, "term") : checks > 0 ? plural(checks, "question") : "Quiz",
    detail:
      terms.length > 0
        ? terms
            .slice(0, 2)
            .map((term) => plainText(term.term))
            .join(", ") + (terms.length > 2 ? "…" : "")
        : "Test yourself",
    chip: "Quiz me",
    question: "Quiz me on this lecture, one question at a time.",
    label: "Ask to be quizzed",
  };
  return [due, lostFact, recap, quiz];
}

export const ideaQuestion = (title: string) => `Explain ${plainText(title)} simply, with the example from class.`;

// Slide questions name the deck only when the lecture has several decks and the label is not empty.
export function slideQuestion(n: number, title: string, deckLabel: string, deckCount: number): string {
  const deck = deckCount > 1 && deckLabel.trim() !== "" ? ` of ${deckLabel.trim()}` : "";
  return `Explain slide ${n}${deck}, “${title}”, with what was said over it in class.`;
}
