import type { LectureNotes, TranscriptSegment } from "@tarvik/api/records";
import { plainText } from "../chat/answer-shape";
import { joinTokens } from "../lecture/transcript";
import type { SpeakerRole } from "../lecture/messages";
import { readStamp, stamp } from "../shared/logic/time-texts";
import type { Moment } from "./moments";

export interface ReviewParagraph {
  text: string;
  stamp: string;
  role: SpeakerRole;
  name: string | null;
}

export interface Part {
  id: string;
  number: number;
  title: string;
  timeMs: number;
  stamp: string;
  gist: string;
}

export interface ChunkPiece {
  text: string;
  match: boolean;
}

export interface Line {
  index: number;
  stamp: string;
  timeMs: number;
  speaker: string | null;
  text: string;
  chunks: ChunkPiece[][];
  moments: Moment[];
  focused: boolean;
}

export interface Section {
  key: string;
  number: number | null;
  title: string;
  span: string;
  gist: string | null;
  lines: Line[];
}

export const CHUNK_MAX_CHARS = 240;

// The lecture's segments joined into paragraphs by the same rule as the live transcript.
export function reviewParagraphs(segments: readonly TranscriptSegment[]): ReviewParagraph[] {
  const tokens = segments.map((segment) => ({
    text: segment.text,
    start_ms: segment.start_ms,
    end_ms: segment.end_ms,
    speaker: segment.speaker,
    is_final: true,
    segment_id: segment.id,
    role: segment.role,
    name: segment.student_name,
  }));
  const { paragraphs } = joinTokens({ paragraphs: [], tail: "" }, tokens);
  return paragraphs.map((paragraph) => ({ text: paragraph.text, stamp: stamp(paragraph.startMs), role: paragraph.role, name: paragraph.name }));
}

// The timed ideas of the notes, in time order, numbered from 1.
export function lectureParts(notes: LectureNotes | null): Part[] {
  return (notes?.ideas ?? [])
    .map((idea, index) => ({ idea, index }))
    .filter(({ idea }) => idea.at_ms !== null)
    .sort((a, b) => a.idea.at_ms! - b.idea.at_ms!)
    .map(({ idea, index }, order) => ({
      id: `idea:${index}`,
      number: order + 1,
      title: plainText(idea.title),
      timeMs: idea.at_ms!,
      stamp: stamp(idea.at_ms!),
      gist: plainText(idea.idea),
    }));
}

// "Student" or "Video" in place of a student's own name when `names` is off.
export function speakerOf(paragraph: ReviewParagraph, names = true): string | null {
  if (paragraph.role === "professor") return null;
  const byRole = paragraph.role === "student" ? "Student" : paragraph.role === "video" ? "Video" : null;
  if (!names) return byRole;
  return paragraph.name ?? byRole;
}

export const paragraphText = (text: string) => plainText(text).replace(/\s--\s?/g, " — ");

// Sentences end at runs of ".", "?" or "!", with closing quotes or brackets, before white space or the end.
export function sentencesOf(text: string): string[] {
  const sentences: string[] = [];
  let from = 0;
  let i = 0;
  while (i < text.length) {
    if (".?!".includes(text[i]!)) {
      let j = i;
      while (j < text.length && ".?!".includes(text[j]!)) j++;
      while (j < text.length && "\"'”’)]»".includes(text[j]!)) j++;
      if (j === text.length || /\s/.test(text[j]!)) {
        const sentence = text.slice(from, j).trim();
        if (sentence !== "") sentences.push(sentence);
        from = j;
      }
      i = j;
      continue;
    }
    i++;
  }
  const rest = text.slice(from).trim();
  if (rest !== "") sentences.push(rest);
  return sentences;
}

export function chunksOf(text: string): string[] {
  const chunks: string[] = [];
  let chunk = "";
  for (const sentence of sentencesOf(text)) {
    const joined = chunk === "" ? sentence : `${chunk} ${sentence}`;
    if (chunk !== "" && joined.length > CHUNK_MAX_CHARS) {
      chunks.push(chunk);
      chunk = sentence;
    } else {
      chunk = joined;
    }
  }
  if (chunk !== "") chunks.push(chunk);
  return chunks;
}

export function markMatches(text: string, query: string): ChunkPiece[] {
  if (query === "") return [{ text, match: false }];
  const lower = text.toLowerCase();
  const needle = query.toLowerCase();
  const pieces: ChunkPiece[] = [];
  let from = 0;
  for (let at = lower.indexOf(needle); at !== -1; at = lower.indexOf(needle, at + needle.length)) {
    if (at > from) pieces.push({ text: text.slice(from, at), match: false });
    pieces.push({ text: text.slice(at, at + needle.length), match: true });
    from = at + needle.length;
  }
  if (from < text.length) pieces.push({ text: text.slice(from), match: false });
  return pieces;
}

export interface SectionInput {
  paragraphs: readonly ReviewParagraph[];
  parts: readonly Part[];
  moments: readonly Moment[];
  query: string;
  focusMs: number | null;
  names?: boolean;
}

export function transcriptSections({ paragraphs, parts, moments, query, focusMs, names = true }: SectionInput): Section[] {
  const times = paragraphs.map((paragraph) => readStamp(paragraph.stamp) ?? 0);
  let focusIndex = 0;
  if (focusMs !== null) times.forEach((time, index) => time <= focusMs && (focusIndex = index));
  const needle = query.trim().toLowerCase();
  const sections: (Section & { part: Part | null; all: number })[] = [];
  paragraphs.forEach((paragraph, index) => {
    const time = times[index]!;
    const next = times[index + 1] ?? Number.POSITIVE_INFINITY;
    let part: Part | null = null;
    for (const candidate of parts) if (candidate.timeMs < next) part = candidate;
    let section = sections.at(-1);
    if (!section || section.part !== part) {
      section = {
        key: part?.id ?? `opening:${index}`,
        part,
        number: part?.number ?? null,
        title: part?.title ?? "Opening",
        span: "",
        gist: part?.gist ?? null,
        lines: [],
        all: index,
      };
      sections.push(section);
    }
    const text = paragraphText(paragraph.text);
    if (needle !== "" && !text.toLowerCase().includes(needle)) return;
    section.lines.push({
      index,
      stamp: paragraph.stamp,
      timeMs: time,
      speaker: speakerOf(paragraph, names),
      text,
      chunks: chunksOf(text).map((chunk) => markMatches(chunk, needle)),
      moments: moments.filter((moment) => moment.atMs < next && (index === 0 || moment.atMs >= time)),
      focused: index === focusIndex,
    });
  });
  return sections
    .map((section, order) => {
      const after = sections[order + 1];
      const end = after ? paragraphs[after.all]!.stamp : paragraphs.at(-1)!.stamp;
      return { key: section.key, number: section.number, title: section.title, span: `${paragraphs[section.all]!.stamp} – ${end}`, gist: section.gist, lines: section.lines };
    })
    .filter((section) => section.lines.length > 0);
}

export interface ExportInput {
  title: string;
  notesTitle: string | null;
  day: string;
  minutes: number;
  sections: readonly Section[];
}

// The transcript as text: for Copy transcript and for pasting into an outside AI app.
export function exportText({ title, notesTitle, day, minutes, sections }: ExportInput): string {
  const header = [notesTitle ?? title, `${title} · ${day} · ${minutes} min`].join("\n");
  const blocks = sections.map((section) => {
    const heading = section.number === null ? `${section.title} (${section.span})` : `${section.number}. ${section.title} (${section.span})`;
    const lines = section.lines.map((line) => `${line.stamp}  ${line.speaker ? `${line.speaker}: ` : ""}${line.text}`);
    return [heading, ...lines].join("\n\n");
  });
  return [header, ...blocks].join("\n\n\n") + "\n";
}
