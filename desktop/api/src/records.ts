import { z } from "zod";
import {
  className,
  cleanTrimmed,
  count,
  day,
  id,
  moment,
  ms,
  oneOfOr,
  positive,
  text,
  textRange,
  timeZone,
  webSource,
  webUrl,
} from "./fields";

// The records of the product service's REST answers. Objects drop keys they do not list; listed defaults fill
// absent keys; a failed check fails the call.

export const CLASS_COLORS = ["blue", "violet", "rose", "orange", "red", "amber", "green", "teal"] as const;
export const CLASS_SYMBOLS = [
  "math",
  "psychology",
  "chemistry",
  "biology",
  "physics",
  "history",
  "literature",
  "economics",
  "code",
  "languages",
  "art",
  "music",
] as const;
export type ClassColor = (typeof CLASS_COLORS)[number];
export type ClassSymbol = (typeof CLASS_SYMBOLS)[number];

export const WEEK_DAYS = ["mon", "tue", "wed", "thu", "fri", "sat", "sun"] as const;
const clock = z.string().regex(/^([01]\d|2[0-3]):[0-5]\d$/, "a time is HH:MM");
const minuteOf = (hh_mm: string) => Number(hh_mm.slice(0, 2)) * 60 + Number(hh_mm.slice(3, 5));

export const venue = z.enum(["room", "video-call"]);
export type Venue = z.infer<typeof venue>;

export const classSchedule = z
  .object({
    days: z
      .array(z.enum(WEEK_DAYS))
      .min(1)
      .max(7)
      .refine((days) => new Set(days).size === days.length, "each day once"),
    start: clock,
    end: clock,
    time_zone: timeZone,
    semester_start: day.nullable(),
    semester_end: day.nullable(),
  })
  .refine((s) => minuteOf(s.end) > minuteOf(s.start), "a class ends after it starts")
  .refine(
    (s) => s.semester_start === null || s.semester_end === null || s.semester_end >= s.semester_start,
    "the semester ends after it starts",
  );
export type ClassSchedule = z.infer<typeof classSchedule>;

export const classRecord = z.object({
  id,
  name: className,
  venue,
  schedule: classSchedule.nullable().default(null),
  color: oneOfOr(CLASS_COLORS, "blue"),
  symbol: oneOfOr(CLASS_SYMBOLS, "math"),
  mode: oneOfOr(["lecture", "discussion"], "lecture"),
  tone: oneOfOr(["natural", "formal", "casual", "simple"], "natural"),
});
export type ClassRecord = z.infer<typeof classRecord>;

export const followup = z.object({
  id: z.string().min(1),
  lecture_id: id,
  class_id: id,
  date: text(),
  index: count,
  text: text(),
  anchor_ms: ms,
  completed: z.boolean(),
});
export type Followup = z.infer<typeof followup>;

const lectureStatus = z.enum(["live", "ended"]);

export const lectureSummary = z.object({
  id,
  date: text(),
  status: lectureStatus,
  duration_ms: ms,
  opening: text().nullable(),
  title: text(200).nullable().optional(),
});
export type LectureSummary = z.infer<typeof lectureSummary>;

export const latestLecture = lectureSummary.extend({
  class_id: id,
  about: text().nullable(),
  idea_count: count.nullable().optional(),
  term_count: count.nullable().optional(),
});
export type LatestLecture = z.infer<typeof latestLecture>;

export const homeData = z.object({
  followups: z.array(followup).max(50),
  followups_has_more: z.boolean(),
  latest: latestLecture.nullable(),
  latest_by_class: z.array(latestLecture).default([]),
});
export type HomeData = z.infer<typeof homeData>;

export const lectureTicket = z.object({
  lecture_id: id,
  session_id: id,
  session_token: z.string().min(1),
  role: z.enum(["source", "listener"]),
  machine: text().optional(),
});
export type LectureTicket = z.infer<typeof lectureTicket>;

export const transcriptSegment = z.object({
  id,
  seq: count,
  start_ms: ms,
  end_ms: ms,
  speaker: text().nullable(),
  role: z.enum(["professor", "student", "video", "unknown"]),
  student_name: text().nullable(),
  text: text(),
  is_final: z.boolean(),
});
export type TranscriptSegment = z.infer<typeof transcriptSegment>;

export const lectureCard = z.object({
  id,
  trigger: z.enum(["name", "question", "assist"]),
  at_ms: ms,
  concept: text(),
  context: text(),
  substance: z.array(z.object({ text: text(), anchor_ms: ms })),
});
export type LectureCard = z.infer<typeof lectureCard>;

export const lectureWrap = z.object({
  about: text(20000),
  owe: z.array(z.object({ text: textRange(1, 4000), anchor_ms: ms })).max(100),
  gaps: z.array(text(4000)).max(100),
});
export type LectureWrap = z.infer<typeof lectureWrap>;

export const noteIdea = z.object({
  title: text(200),
  at_ms: ms.nullable(),
  idea: text(1000),
  rule: text(1000),
  example: text(1000),
  matrix: z.array(z.array(text(40)).max(8)).max(8),
  watch_out: text(1000),
  builds_on: z.array(count).max(8),
});
export type NoteIdea = z.infer<typeof noteIdea>;

export const lectureNotes = z.object({
  title: text(200),
  summary: text(2000),
  ideas: z.array(noteIdea).max(8),
  check: z.array(z.object({ question: text(1000), answer: text(1000) })).max(6),
  terms: z.array(z.object({ term: text(200), definition: text(1000), at_ms: ms.nullable() })).max(40),
  alerts: z
    .array(z.object({ text: textRange(1, 1000), anchor_ms: ms, what: text(200), when: text(200) }))
    .max(20),
});
export type LectureNotes = z.infer<typeof lectureNotes>;

export const lectureMarker = z.object({
  id,
  at_ms: ms,
  provisional: text().nullable(),
  final: text().nullable(),
  anchors_ms: z.array(ms),
});
export type LectureMarker = z.infer<typeof lectureMarker>;

export const lecture = z.object({
  id,
  class_id: id,
  date: text(),
  status: lectureStatus,
  source_user_id: id.nullable(),
  segments: z.array(transcriptSegment),
  notes: lectureNotes.nullable(),
  wrap: lectureWrap.nullable(),
  markers: z.array(lectureMarker),
  cards: z.array(lectureCard),
});
export type Lecture = z.infer<typeof lecture>;

export const searchHits = z.object({
  hits: z.array(z.object({ lecture_id: id, start_ms: ms, text: text(400) })).max(20),
});
export type SearchHits = z.infer<typeof searchHits>;

export const deckId = textRange(1, 160);

export const deck = z.object({
  id: deckId,
  title: text(),
  module: text().nullable(),
  kind: z.enum(["slides", "pdf", "document", "page"]),
  pages: count.nullable(),
  readable: z.boolean(),
  source: z.enum(["canvas", "blackboard", "own"]),
  url: text().nullable(),
  week: positive.optional(),
  lecture: positive.optional(),
});
export type Deck = z.infer<typeof deck>;

export const deckGuess = z.object({
  guess: z
    .object({
      deck_id: deckId,
      why: z.array(z.enum(["next_after_last", "unfinished", "number", "date", "syllabus", "newest"])),
      after: deckId.optional(),
    })
    .nullable(),
  decks: z.array(deck),
});
export type DeckGuess = z.infer<typeof deckGuess>;

const pickedBy = z.enum(["guess", "heard", "student"]);

export const deckPick = z.object({
  decks: z.array(deck),
  picked_by: pickedBy.nullable(),
});
export type DeckPick = z.infer<typeof deckPick>;

export const slidePage = z.object({
  deck_id: deckId,
  n: positive,
  title: text().nullable(),
  text: text(),
  notes: text().nullable(),
  at_ms: ms.nullable(),
  said: z.array(z.object({ at_ms: ms, text: z.string().min(1) })).max(3),
});
export type SlidePage = z.infer<typeof slidePage>;

export const lectureSlides = z.object({
  decks: z.array(z.object({ deck, picked_by: pickedBy })),
  slides: z.array(slidePage),
});
export type LectureSlides = z.infer<typeof lectureSlides>;

export const nameForm = cleanTrimmed(1, 60);

export const nameRecord = z.object({
  name: z
    .object({
      first: nameForm,
      nickname: nameForm.nullable(),
      last: nameForm.nullable(),
      variants: z.array(nameForm).min(1).max(12),
    })
    .nullable(),
});
export type NameRecord = z.infer<typeof nameRecord>;

export const preferences = z.object({ sensitivity: z.enum(["off", "name", "name+questions"]) });
export type Preferences = z.infer<typeof preferences>;

export const chatEvent = z.discriminatedUnion("type", [
  z.object({ type: z.literal("delta"), text: text() }),
  z.object({
    type: z.literal("done"),
    citations_ms: z.array(ms),
    invented_ms: z.array(ms),
    sources: z.array(webSource).max(8).default([]),
    held_back: z.array(z.enum(["thinking", "search"])).default([]),
  }),
  z.object({ type: z.literal("error"), reason: z.enum(["no_transcript", "failed"]) }),
]);
export type ChatEvent = z.infer<typeof chatEvent>;

export const chatTurn = z.object({
  role: z.enum(["student", "assistant"]),
  text: text(20000),
  citations_ms: z.array(ms),
  invented_ms: z.array(ms),
  sources: z.array(webSource).max(8).default([]),
});
export type ChatTurn = z.infer<typeof chatTurn>;

export const chatSummary = z.object({ id, title: text(200), updated_at: text(), turns: count });
export type ChatSummary = z.infer<typeof chatSummary>;

export const chatThread = z.object({
  chat: z.object({ id, title: text(200), updated_at: text(), lecture_id: id, turns: z.array(chatTurn) }),
});
export type ChatThread = z.infer<typeof chatThread>;

export const ownMaterialId = z
  .string()
  .regex(/^own:[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i, "an own file's id is own:<uuid>");

export const ownMaterial = z.object({
  id: ownMaterialId,
  class_id: id,
  class_name: text(),
  pages: positive,
  chars: count,
});
export type OwnMaterial = z.infer<typeof ownMaterial>;

export const termsStatus = z.object({
  current: day,
  agreed: z.object({ version: day, accepted_at: moment, age_at_least: z.number().int() }).nullable(),
});
export type TermsStatus = z.infer<typeof termsStatus>;

const origin = z
  .string()
  .max(200)
  .regex(/^https?:\/\/[^/?#\s@]+$/i, "an origin: scheme and host only")
  .refine((address) => URL.canParse(address), "an origin: scheme and host only");

export const lmsCourse = z.object({
  lms_id: textRange(1, 64),
  name: text(),
  suggested_name: className,
  code: text().nullable(),
  term: text().nullable(),
  teachers: z.array(text()),
  schedule: classSchedule.nullable(),
  current: z.boolean(),
  suggested: z.boolean().optional(),
  also: z.array(textRange(1, 64)).max(10).default([]),
  class_id: id.nullable(),
  match_class_id: id.nullable(),
  upcoming: count,
  items: count,
});
export type LmsCourse = z.infer<typeof lmsCourse>;

export const lmsStatus = z.object({
  paired: z.boolean(),
  lms: z.enum(["canvas", "blackboard"]).nullable(),
  origin: origin.nullable(),
  last_sync_at: moment.nullable(),
  courses: z.array(lmsCourse),
});
export type LmsStatus = z.infer<typeof lmsStatus>;

export const expiringLink = z.object({ url: webUrl, expires_at: moment });
export type LmsLink = z.infer<typeof expiringLink>;
export type AccountExport = z.infer<typeof expiringLink>;

export const connectedApp = z.object({
  client_id: z.string().regex(/^[A-Za-z0-9._~-]{1,128}$/, "an OAuth client id"),
  name: text(),
  uri: text().nullable(),
  logo_uri: text().nullable(),
  granted_at: moment,
});
export type ConnectedApp = z.infer<typeof connectedApp>;

export const usageReceipt = z.object({ accepted: count, dropped: count });
export type UsageReceipt = z.infer<typeof usageReceipt>;

// Envelopes of list answers.
export const notesAnswer = z.object({ notes: lectureNotes });
export const chatList = z.object({ chats: z.array(chatSummary) });
export const classList = z.object({ classes: z.array(classRecord) });
export const lectureList = z.object({ lectures: z.array(lectureSummary) });
export const appList = z.object({ apps: z.array(connectedApp) });
export const lmsUpdate = z.object({ url: webUrl, status: lmsStatus });
