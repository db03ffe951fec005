// Notes written from a lecture's transcript by a fixed method: each slide shown and each card is an idea, told
// with the sentences said at its time; cards give the terms and the self-check, sentences about homework or an
// exam the alerts. Nothing is made up, so the same lecture always gives the same notes.
import type { LectureCard, LectureNotes, NoteIdea, TranscriptSegment } from "@tarvik/api/records";
import type { SlideMark } from "./heard.ts";
import { DUE_WORDS, segmentAt, sentences } from "./passages.ts";

const cut = (text: string, max: number) => (text.length <= max ? text : `${text.slice(0, max - 1).trimEnd()}…`);
const firstWords = (text: string, n: number) => {
  const words = text.split(/\s+/).filter(Boolean);
  return words.length <= n ? text.replace(/[.?!]+$/, "") : `${words.slice(0, n).join(" ")}…`;
};
const capital = (text: string) => text.charAt(0).toUpperCase() + text.slice(1);
const WHEN = /\b(next (?:week|class|lecture|time|monday|tuesday|wednesday|thursday|friday)|tomorrow|tonight|(?:on|by|before) (?:monday|tuesday|wednesday|thursday|friday|saturday|sunday)|end of (?:the )?(?:week|month|term))\b/i;

interface Anchor {
  title: string;
  at_ms: number;
  card?: LectureCard;
}

// What was said from a time on: the sentence being said then and the one after it.
function saidAt(segments: readonly TranscriptSegment[], ms: number): [string, string] {
  const from = segmentAt(segments, ms);
  const said = segments.slice(from).flatMap((segment) => sentences(segment.text));
  return [said[0] ?? "", said[1] ?? ""];
}

function anchorsOf(segments: readonly TranscriptSegment[], marks: readonly SlideMark[], cards: readonly LectureCard[]): Anchor[] {
  const anchors: Anchor[] = [
    ...marks.map((mark) => ({ title: mark.title?.trim() || `Slide ${mark.n}`, at_ms: mark.at_ms })),
    ...cards.filter((card) => card.concept.trim() !== "").map((card) => ({ title: card.concept.trim(), at_ms: card.at_ms, card })),
  ].sort((a, b) => a.at_ms - b.at_ms);
  const seen = new Set<string>();
  const distinct = anchors.filter((anchor) => !seen.has(anchor.title.toLowerCase()) && seen.add(anchor.title.toLowerCase()));
  if (distinct.length > 0) return distinct.slice(0, 8);
  // Without slides or cards, the lecture in up to three even parts, each named by its opening words.
  const parts = Math.min(3, segments.length);
  return Array.from({ length: parts }, (_, i) => segments[Math.floor((i * segments.length) / parts)]!)
    .map((segment) => ({ title: firstWords(sentences(segment.text)[0] ?? segment.text, 6), at_ms: segment.start_ms }));
}

export function writeNotes(segments: readonly TranscriptSegment[], marks: readonly SlideMark[], cards: readonly LectureCard[]): LectureNotes | null {
  if (segments.length === 0) return null;
  const anchors = anchorsOf(segments, marks, cards);
  const ideas: NoteIdea[] = anchors.map((anchor) => {
    const [said, next] = saidAt(segments, anchor.at_ms);
    const answer = anchor.card?.substance.at(-1)?.text;
    return {
      title: cut(anchor.title, 200),
      at_ms: anchor.at_ms,
      idea: cut(answer ?? said, 1000),
      rule: "",
      example: cut(anchor.card ? anchor.card.context : next, 1000),
      matrix: [],
      watch_out: "",
      builds_on: [],
    };
  });
  const timed = segments.flatMap((segment) => sentences(segment.text).map((text) => ({ text, at_ms: segment.start_ms })));
  const terms = anchors.map((anchor, i) => ({ term: cut(anchor.title, 200), definition: ideas[i]!.idea, at_ms: anchor.at_ms }))
    .filter((term) => term.definition !== "");
  const check = [
    ...cards.filter((card) => card.context !== "" && card.substance.length > 0)
      .map((card) => ({ question: cut(capital(card.context), 1000), answer: cut(card.substance.at(-1)!.text, 1000) })),
    ...ideas.filter((idea) => idea.idea !== "" && !idea.title.endsWith("…"))
      .map((idea) => ({ question: cut(`What was said about “${idea.title}”?`, 1000), answer: idea.idea })),
  ].slice(0, 6);
  const alerts = timed.filter((sentence) => DUE_WORDS.test(sentence.text)).slice(0, 20).map((sentence) => ({
    text: cut(sentence.text, 1000),
    anchor_ms: sentence.at_ms,
    what: capital(DUE_WORDS.exec(sentence.text)![1]!.toLowerCase()),
    when: WHEN.exec(sentence.text)?.[1] ?? "",
  }));
  return {
    title: cut(anchors[0]?.title ?? firstWords(timed[0]!.text, 6), 200),
    summary: cut(timed.slice(0, 3).map((sentence) => sentence.text).join(" "), 2000),
    ideas,
    check,
    terms,
    alerts,
  };
}
