import type { LectureNotes } from "@tarvik/api/records";
import { cutUtf16 } from "@tarvik/api/clean-text";
import { plainText } from "../chat/answer-shape";

// The lecture as text to paste into an outside AI app: its notes, then as much of the transcript as fits.

export const PASTE_MAX_CHARS = 40_000;
export const PASTE_CUT_NOTE = "[The transcript goes on; this is as much as fits.]";
// Room kept for the blank lines and the cut note around a cut transcript.
const CUT_ROOM = 54;

const labelled = (label: string, text: string) => (text.trim() === "" ? null : `${label}${text.trim()}`);
const lines = (...items: (string | null)[]) => items.filter((item): item is string => item !== null && item !== "").join("\n");

export function notesText(notes: LectureNotes): string {
  const blocks: string[] = [lines(labelled("Notes: ", plainText(notes.title)), plainText(notes.summary).trim())];
  notes.ideas.forEach((idea, index) => {
    blocks.push(
      lines(
        `${index + 1}. ${plainText(idea.title)}`,
        plainText(idea.idea).trim(),
        labelled("Rule: ", plainText(idea.rule)),
        labelled("From class: ", plainText(idea.example)),
        labelled("Watch out: ", plainText(idea.watch_out)),
      ),
    );
  });
  if (notes.terms.length > 0) blocks.push(lines("Terms", ...notes.terms.map((term) => `- ${plainText(term.term)}: ${plainText(term.definition)}`)));
  if (notes.alerts.length > 0) {
    blocks.push(
      lines(
        "What the professor flagged",
        ...notes.alerts.map((alert) => `- ${alert.what}${alert.when.trim() !== "" ? ` (${alert.when})` : ""}: "${alert.text.trim()}"`),
      ),
    );
  }
  if (notes.check.length > 0) blocks.push(lines("Check yourself", ...notes.check.map((item) => `- ${item.question} Answer: ${item.answer}`)));
  return blocks.filter((block) => block !== "").join("\n\n");
}

export function pasteText(notes: LectureNotes | null, transcript: string): string {
  const header = notes ? "The notes, then the transcript:" : "The transcript:";
  const head = notes ? `${header}\n\n${notesText(notes)}` : header;
  if (transcript === "") return head;
  if (transcript.length <= PASTE_MAX_CHARS - head.length - 2) return `${head}\n\n${transcript}`;
  const room = PASTE_MAX_CHARS - head.length - CUT_ROOM;
  if (room <= 0) return head;
  let cut = cutUtf16(transcript, room);
  const lineEnd = cut.lastIndexOf("\n");
  if (lineEnd > 0) cut = cut.slice(0, lineEnd);
  return `${head}\n\n${cut.trimEnd()}\n\n${PASTE_CUT_NOTE}`;
}
