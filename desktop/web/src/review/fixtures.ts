import type { Lecture, LectureNotes, NoteIdea, TranscriptSegment } from "@tarvik/api/records";
import type { ReviewApi } from "./review-model";

// Small lectures for the review's tests.

export const segment = (start_s: number, text: string, more: Partial<TranscriptSegment> = {}): TranscriptSegment => ({
  id: `seg-${start_s}`,
  seq: start_s,
  start_ms: start_s * 1000,
  end_ms: start_s * 1000 + 4000,
  speaker: "A",
  role: "professor",
  student_name: null,
  text,
  is_final: true,
  ...more,
});

export const idea = (title: string, at_s: number | null, more: Partial<NoteIdea> = {}): NoteIdea => ({
  title,
  at_ms: at_s === null ? null : at_s * 1000,
  idea: `${title} in short.`,
  rule: "",
  example: "",
  matrix: [],
  watch_out: "",
  builds_on: [],
  ...more,
});

export const notes = (more: Partial<LectureNotes> = {}): LectureNotes => ({
  title: "Rank and nullity",
  summary: "How rank and nullity add up.",
  ideas: [idea("Span", 0), idea("Rank", 60), idea("Nullity", 150)],
  check: [{ question: "What is rank?", answer: "The dimension of the column space." }],
  terms: [{ term: "Rank", definition: "dim col A", at_ms: 60_000 }],
  alerts: [],
  ...more,
});

export const lecture = (more: Partial<Lecture> = {}): Lecture => ({
  id: "lec-1",
  class_id: "class-1",
  date: "2026-10-03",
  status: "ended",
  source_user_id: null,
  segments: [
    segment(0, "Today we look at span."),
    segment(5, "A span is every combination."),
    segment(30, "Is the zero vector in it?", { speaker: "B", role: "student", student_name: "Ada" }),
    segment(62, "Rank counts pivots. It is the -- dimension of the column space!"),
    segment(150, "Nullity counts free variables."),
    segment(175, "Rank plus nullity is n."),
  ],
  notes: notes(),
  wrap: null,
  markers: [{ id: "m1", at_ms: 70_000, provisional: "lost", final: null, anchors_ms: [] }],
  cards: [],
  ...more,
});

// A service whose lecture reads the test answers one by one.
export function fakeReviewApi() {
  const reads: { id: string; signal: AbortSignal | undefined; answer: (l: Lecture) => void; fail: (e: unknown) => void }[] = [];
  const written: string[] = [];
  let notesAnswer: () => Promise<{ notes: ReturnType<typeof notes> }> = async () => ({ notes: notes() });
  const api: ReviewApi = {
    getLecture: (id, signal) =>
      new Promise((resolve, reject) => {
        reads.push({ id, signal, answer: resolve, fail: reject });
        signal?.addEventListener("abort", () => reject(new DOMException("aborted", "AbortError")));
      }),
    writeNotes: async (id) => {
      written.push(id);
      return notesAnswer();
    },
    getLectureSlides: async () => ({ decks: [], slides: [] }),
    pickLectureSlides: async () => ({ decks: [], picked_by: "student" }),
    getClassSlides: async () => ({ guess: null, decks: [] }),
    chat: async () => undefined,
    listChats: async () => ({ chats: [] }),
    getChat: async () => {
      throw new Error("no chat");
    },
  };
  return { api, reads, written, setNotes: (answer: typeof notesAnswer) => (notesAnswer = answer) };
}
