// The stand-in's answers, quoted from what the lecture's transcript holds so far: the chat's answer to a
// question, and the live requests' answers (assist, catch-up, suggest). Each answer is the same every time for
// the same transcript and question.
import type { TranscriptSegment } from "@tarvik/api/records";
import type { SlideMark } from "./heard.ts";
import { DUE_WORDS, keyWords, matchingSegments, namedTime, segmentAt, sentences, stamp } from "./passages.ts";

export interface QuotedAnswer {
  text: string;
  citations_ms: number[];
}

const NOT_SAID = "That isn't in the transcript of this lecture.";
const CATCH_UP = /\b(catch me up|last \d+ minutes?|where is the class)\b/i;
const RECAP = /\b(recap|walk me through|summar|quiz me)/i;
const lastSentence = (segment: TranscriptSegment) => sentences(segment.text).at(-1) ?? segment.text;

function around(segments: readonly TranscriptSegment[], ms: number): TranscriptSegment[] {
  const at = segmentAt(segments, ms);
  return segments.slice(Math.max(0, at - 1), at + 1);
}

// Spread over the lecture: its first segment, its middle one and its last.
function spread(segments: readonly TranscriptSegment[]): TranscriptSegment[] {
  const picks = new Set([0, Math.floor((segments.length - 1) / 2), segments.length - 1]);
  return [...picks].map((index) => segments[index]!);
}

// The segments a question is about, in time order.
function citedFor(segments: readonly TranscriptSegment[], question: string): TranscriptSegment[] {
  const time = namedTime(question);
  if (time !== null) return around(segments, time);
  if (CATCH_UP.test(question)) return segments.slice(-3);
  if (DUE_WORDS.test(question)) return segments.filter((segment) => DUE_WORDS.test(segment.text)).slice(0, 3);
  if (RECAP.test(question)) return spread(segments);
  return matchingSegments(segments, question);
}

// The chat's answer: the cited passages quoted one by one with the time each was said.
export function quotedAnswer(segments: readonly TranscriptSegment[], question: string): QuotedAnswer {
  const cited = citedFor(segments, question);
  if (cited.length === 0) return { text: NOT_SAID, citations_ms: [] };
  const quotes = cited.map((segment) => `“${segment.text}”`).join("\n\n");
  const lead = cited.length === 1 ? "This is what was said in class:" : "This is what was said in class, in order:";
  return { text: `${lead}\n\n${quotes}`, citations_ms: cited.map((segment) => segment.start_ms) };
}

// A live request's answer message, or null for a request that gets none from the stand-in.
export function liveAnswer(request: Record<string, unknown>, segments: readonly TranscriptSegment[], marks: readonly SlideMark[]): unknown {
  const heardTo = segments.at(-1)?.end_ms ?? 0;
  switch (request.type) {
    case "assist": {
      const last = segments.at(-1);
      if (!last) return { type: "assist_empty", reason: "nothing_heard" };
      const asked = lastSentence(last);
      const related = matchingSegments(segments.slice(0, -1), asked, 1)[0] ?? last;
      const slide = marks.at(-1)?.title;
      return {
        type: "card",
        trigger: "assist",
        at_ms: last.end_ms,
        concept: slide || keyWords(asked).sort((a, b) => b.length - a.length)[0] || "What was just said",
        context: asked,
        fragments: [{ text: related.text, anchor_ms: related.start_ms }],
        answer: `Said at ${stamp(related.start_ms)}: ${related.text}`,
      };
    }
    case "catch_up": {
      const windowMin = Number(request.window_min);
      const fromMs = Math.max(0, heardTo - windowMin * 60_000);
      const recent = segments.filter((segment) => segment.end_ms > fromMs);
      if (recent.length === 0) return { type: "catch_up_empty", window_min: windowMin, reason: "nothing_heard" };
      const last = recent.at(-1)!;
      const earlier = recent.slice(0, -1);
      return {
        type: "catch_up_result",
        window_min: windowMin,
        from_ms: fromMs,
        to_ms: heardTo,
        now: { text: lastSentence(last), anchor_ms: last.start_ms },
        bullets: (earlier.length > 0 ? spread(earlier) : []).map((segment) => ({
          text: sentences(segment.text)[0] ?? segment.text,
          anchor_ms: segment.start_ms,
        })),
        alerts: recent.filter((segment) => DUE_WORDS.test(segment.text)).map((segment) => ({ text: segment.text, anchor_ms: segment.start_ms })),
      };
    }
    case "suggest": {
      const recent = segments.slice(-3).reverse();
      if (recent.length === 0) return { type: "suggest_empty", reason: "nothing_heard" };
      const slide = marks.at(-1);
      const questions = [
        ...(slide?.title ? [{ text: `Could you go over “${slide.title}” once more?`, anchor_ms: slide.at_ms }] : []),
        ...recent.map((segment) => {
          const said = lastSentence(segment);
          const words = said.split(/\s+/);
          const quote = words.length > 8 ? `${words.slice(0, 8).join(" ")}…` : said.replace(/[.?!]+$/, "");
          return { text: `What did you mean by “${quote}”?`, anchor_ms: segment.start_ms, quote: said };
        }),
      ].slice(0, 3);
      return { type: "suggest_result", from_ms: recent.at(-1)!.start_ms, to_ms: heardTo, questions };
    }
    default:
      return null;
  }
}
