import type { MessageOf, SpeakerRole, SttToken } from "./messages";

export interface Paragraph {
  startMs: number;
  endMs: number;
  speaker: string | null;
  text: string;
  segmentId: string | null;
  role: SpeakerRole;
  name: string | null;
}

export interface Transcript {
  paragraphs: Paragraph[];
  // Words not yet final, run together.
  tail: string;
}

export interface ArrivalWord {
  key: string;
  text: string;
  tail: boolean;
}

// The newest line's words under keys that stay the same while a word stays in place, so only new words animate.
export interface Arrival {
  lineId: string | null;
  words: ArrivalWord[];
  next: number;
}

export const EMPTY_TRANSCRIPT: Transcript = { paragraphs: [], tail: "" };
export const EMPTY_ARRIVAL: Arrival = { lineId: null, words: [], next: 0 };

// A final token joins the last paragraph when it follows within this gap and the paragraph stays this short.
export const JOIN_GAP_MS = 15_000;
export const JOIN_SPAN_MS = 60_000;

export const paragraphId = (paragraph: Paragraph) => `${paragraph.startMs}-${paragraph.speaker ?? ""}`;

export function joinTokens(transcript: Transcript, tokens: SttToken[]): Transcript {
  const paragraphs = [...transcript.paragraphs];
  let anyFinal = false;
  const tentative: string[] = [];
  for (const token of tokens) {
    if (!token.is_final) {
      tentative.push(token.text);
      continue;
    }
    anyFinal = true;
    const text = token.text.trim();
    if (text === "") continue;
    const role = token.role ?? "unknown";
    const speaker = token.speaker ?? null;
    const last = paragraphs.at(-1);
    if (
      last &&
      last.speaker === speaker &&
      last.role === role &&
      token.start_ms < last.endMs + JOIN_GAP_MS &&
      token.end_ms < last.startMs + JOIN_SPAN_MS
    ) {
      paragraphs[paragraphs.length - 1] = { ...last, text: `${last.text} ${text}`, endMs: token.end_ms };
    } else {
      paragraphs.push({
        startMs: token.start_ms,
        endMs: token.end_ms,
        speaker,
        text,
        segmentId: token.segment_id ?? null,
        role,
        name: token.name ?? null,
      });
    }
  }
  const tail = tentative.length > 0 ? tentative.join("").trim() : anyFinal ? "" : transcript.tail;
  return { paragraphs, tail };
}

export function applyRoster(transcript: Transcript, roster: MessageOf<"roster">["roster"]): Transcript {
  let changed = false;
  const paragraphs = transcript.paragraphs.map((paragraph) => {
    const entry = paragraph.speaker === null ? undefined : roster[paragraph.speaker];
    if (!entry || paragraph.role === "video") return paragraph;
    const name = entry.role === "student" ? entry.name : null;
    if (paragraph.role === entry.role && paragraph.name === name) return paragraph;
    changed = true;
    return { ...paragraph, role: entry.role, name };
  });
  return changed ? { ...transcript, paragraphs } : transcript;
}

export const words = (text: string) => text.split(/\s+/).filter((word) => word !== "");
const letters = (word: string) => word.toLowerCase().replace(/[^\p{L}\p{N}]/gu, "");

export function nextArrival(previous: Arrival, transcript: Transcript): Arrival {
  const { paragraphs } = transcript;
  const last = paragraphs.at(-1);
  const lineId = last ? paragraphId(last) : null;
  // Places count from the start of the paragraph that was newest last time.
  const from = previous.lineId === null ? 0 : paragraphs.findIndex((paragraph) => paragraphId(paragraph) === previous.lineId);
  const tailWords = words(transcript.tail);
  const lineStart = Math.max(paragraphs.length - 1, 0);
  let next = previous.next;
  const fresh = (text: string, tail: boolean): ArrivalWord => ({ key: `w${next++}`, text, tail });
  const lineWords = [...(last ? words(last.text) : []).map((text) => ({ text, tail: false })), ...tailWords.map((text) => ({ text, tail: true }))];
  if (from === -1) return { lineId, words: lineWords.map((word) => fresh(word.text, word.tail)), next };

  let offset = 0;
  for (let index = from; index < lineStart; index++) offset += words(paragraphs[index]!.text).length;
  const lastOld = previous.words.length - 1;
  const result = lineWords.map((word, index) => {
    const place = offset + index;
    const old = previous.words[place];
    if (old) {
      const was = letters(old.text);
      const now = letters(word.text);
      if (was === now || (place === lastOld && now.startsWith(was))) return { key: old.key, text: word.text, tail: word.tail };
    }
    return fresh(word.text, word.tail);
  });
  return { lineId, words: result, next };
}
