// Transcript paragraphs: consecutive final pieces of one speaker run together while they follow closely.

export type SpeakerRole = "professor" | "student" | "video" | "unknown";

export interface SpokenPiece {
  startMs: number;
  endMs: number;
  speaker: string | null;
  role?: SpeakerRole | null;
  text: string;
  segmentId: string | null;
  name: string | null;
}

export interface Paragraph {
  startMs: number;
  endMs: number;
  speaker: string | null;
  role: SpeakerRole;
  text: string;
  segmentId: string | null;
  name: string | null;
}

// A piece joins the last paragraph when it starts within this long after the paragraph's end…
export const JOIN_GAP_MS = 15_000;
// …and ends within this long after the paragraph's start.
export const JOIN_SPAN_MS = 60_000;

export function appendPiece(paragraphs: Paragraph[], piece: SpokenPiece): void {
  const text = piece.text.trim();
  if (text === "") return;
  const role = piece.role ?? "unknown";
  const last = paragraphs.at(-1);
  if (
    last &&
    last.speaker === piece.speaker &&
    last.role === role &&
    piece.startMs - last.endMs < JOIN_GAP_MS &&
    piece.endMs - last.startMs < JOIN_SPAN_MS
  ) {
    last.text += " " + text;
    last.endMs = piece.endMs;
    return;
  }
  paragraphs.push({ startMs: piece.startMs, endMs: piece.endMs, speaker: piece.speaker, role, text, segmentId: piece.segmentId, name: piece.name });
}

export function paragraphsOf(pieces: Iterable<SpokenPiece>): Paragraph[] {
  const paragraphs: Paragraph[] = [];
  for (const piece of pieces) appendPiece(paragraphs, piece);
  return paragraphs;
}
