// Finding the passages of a transcript that bear on a question, by plain word overlap: the stand-in quotes what
// was said, it does not make anything up, and the same question always finds the same passages.
import type { TranscriptSegment } from "@tarvik/api/records";

const STOP_WORDS = new Set(
  ("the and for are but not you your with this that what when where which who why how was were has have had " +
   "does did can could would should will its it's from into about there their them they then than been being " +
   "said say says just also any all some one our out over more most very like me my i we us is be of to in on " +
   "at as an a or so if do it by up no yes let lets now here get got give tell explain again asked ask help " +
   "answer lecture class professor students student").split(" "),
);

// The words of a text that carry meaning, lower-cased, with a plural or past "s"/"ed"/"ing" ending cut so that
// "sampled" meets "sampling".
export function keyWords(text: string): string[] {
  return (text.toLowerCase().match(/[\p{L}\p{N}]+/gu) ?? [])
    .filter((word) => word.length > 2 && !STOP_WORDS.has(word))
    .map((word) => word.replace(/(ing|ed|es|s)$/u, "") || word);
}

// A text's sentences: a sentence ends at ".", "?" or "!" before white space or the end.
export function sentences(text: string): string[] {
  return (text.match(/[^.?!]+(?:[.?!]+["”’)\]]*|$)/gu) ?? []).map((sentence) => sentence.trim()).filter(Boolean);
}

export const stamp = (ms: number) => {
  const seconds = Math.floor(ms / 1000);
  return `${String(Math.floor(seconds / 60)).padStart(2, "0")}:${String(seconds % 60).padStart(2, "0")}`;
};

// A time named in a question ("at 12:05"), in ms, or null.
export function namedTime(question: string): number | null {
  const found = /\b(\d{1,3}):([0-5]\d)\b/.exec(question);
  return found ? (Number(found[1]) * 60 + Number(found[2])) * 1000 : null;
}

// The segment being said at a time: the last one that starts at or before it (the first when none does).
export function segmentAt(segments: readonly TranscriptSegment[], ms: number): number {
  let index = 0;
  segments.forEach((segment, i) => {
    if (segment.start_ms <= ms) index = i;
  });
  return index;
}

// Up to `limit` segments that share the most key words with the question, in time order; ties go to the earlier.
export function matchingSegments(segments: readonly TranscriptSegment[], question: string, limit = 2): TranscriptSegment[] {
  const wanted = new Set(keyWords(question));
  if (wanted.size === 0) return [];
  return segments
    .map((segment, index) => ({ segment, index, score: new Set(keyWords(segment.text).filter((word) => wanted.has(word))).size }))
    .filter((scored) => scored.score > 0)
    .sort((a, b) => b.score - a.score || a.index - b.index)
    .slice(0, limit)
    .sort((a, b) => a.index - b.index)
    .map((scored) => scored.segment);
}

// Sentences that speak of something due: homework, a deadline, an exam or a quiz.
export const DUE_WORDS = /\b(due|deadline|homework|assignment|exam|quiz|midterm|final|submit|hand in|problem set)\b/i;
