import type {
  ChatThread,
  ClassRecord,
  ConnectedApp,
  Deck,
  Followup,
  Lecture,
  LectureSlides,
  LmsStatus,
  NameRecord,
  OwnMaterial,
  Preferences,
  TermsStatus,
} from "@tarvik/api/records";

// What the development server knows about one lecture beyond the Lecture record itself.
export interface StoredLecture {
  lecture: Lecture;
  duration_ms: number;
  title: string | null;
  opening: string | null;
  about: string | null;
  chats: ChatThread["chat"][];
  slides: LectureSlides;
  session_token: string | null;
}

export interface DevData {
  classes: ClassRecord[];
  lectures: StoredLecture[];
  followups: Followup[];
  decks: Record<string, Deck[]>;
  name: NameRecord["name"];
  preferences: Preferences;
  terms: TermsStatus;
  lms: LmsStatus;
  apps: ConnectedApp[];
  materials: OwnMaterial[];
  next_id: number;
}

export const CURRENT_TERMS = "2026-10-12";

const algebraDeck: Deck = {
  id: "deck-linalg-3",
  title: "Week 3: Subspaces",
  module: "Linear Algebra",
  kind: "slides",
  pages: 3,
  readable: true,
  source: "own",
  url: null,
  week: 3,
  lecture: 1,
};

const endedLecture: Lecture = {
  id: "lec-linalg-1",
  class_id: "class-linalg",
  date: "2026-10-05",
  status: "ended",
  source_user_id: "phase-0-student",
  segments: [
    { id: "seg-1", seq: 0, start_ms: 0, end_ms: 4200, speaker: "S1", role: "professor", student_name: null, text: "Today we look at subspaces.", is_final: true },
    { id: "seg-2", seq: 1, start_ms: 4200, end_ms: 9800, speaker: "S1", role: "professor", student_name: null, text: "A subspace must contain the zero vector and stay closed under adding and scaling.", is_final: true },
    { id: "seg-3", seq: 2, start_ms: 9800, end_ms: 12100, speaker: "S2", role: "student", student_name: "Ada", text: "Is a line through the origin a subspace?", is_final: true },
  ],
  notes: {
    title: "Subspaces",
    summary: "What makes a set of vectors a subspace, with examples in the plane.",
    ideas: [
      {
        title: "The subspace test",
        at_ms: 4200,
        idea: "A subspace contains 0 and is closed under addition and scalar multiplication.",
        rule: "0 ∈ W; u, v ∈ W ⇒ u + v ∈ W; c ∈ ℝ ⇒ cu ∈ W",
        example: "A line through the origin in ℝ².",
        matrix: [
          ["set", "subspace?"],
          ["line through 0", "yes"],
          ["line off 0", "no"],
        ],
        watch_out: "A line that misses the origin is not a subspace.",
        builds_on: [],
      },
    ],
    check: [{ question: "Is {(x, 1)} a subspace of ℝ²?", answer: "No: it does not contain the zero vector." }],
    terms: [{ term: "subspace", definition: "A subset closed under the vector operations that contains 0.", at_ms: 4200 }],
    alerts: [{ text: "Quiz on subspaces next week", anchor_ms: 9000, what: "quiz", when: "next week" }],
  },
  wrap: { about: "Subspaces and the subspace test.", owe: [{ text: "Read section 4.1", anchor_ms: 9500 }], gaps: [] },
  markers: [{ id: "mark-1", at_ms: 4200, provisional: "Subspace test", final: "The subspace test", anchors_ms: [4200, 9800] }],
  cards: [
    {
      id: "card-1",
      trigger: "question",
      at_ms: 9800,
      concept: "subspace",
      context: "Is a line through the origin a subspace?",
      substance: [{ text: "Yes: it contains 0 and is closed under both operations.", anchor_ms: 4200 }],
    },
  ],
};

export function seedData(): DevData {
  return {
    classes: [
      {
        id: "class-linalg",
        name: "Linear Algebra",
        venue: "room",
        schedule: {
          days: ["mon", "wed"],
          start: "09:00",
          end: "10:30",
          time_zone: "Europe/Berlin",
          semester_start: "2026-09-01",
          semester_end: "2027-01-31",
        },
        color: "violet",
        symbol: "math",
        mode: "lecture",
        tone: "natural",
      },
      {
        id: "class-psych",
        name: "Intro to Psychology",
        venue: "video-call",
        schedule: null,
        color: "teal",
        symbol: "psychology",
        mode: "discussion",
        tone: "casual",
      },
    ],
    lectures: [
      {
        lecture: endedLecture,
        duration_ms: 12100,
        title: "Subspaces",
        opening: "Today we look at subspaces.",
        about: "Subspaces and the subspace test.",
        chats: [
          {
            id: "chat-1",
            title: "Lines through the origin",
            updated_at: "2026-10-05T10:40:00Z",
            lecture_id: "lec-linalg-1",
            turns: [
              { role: "student", text: "Why must a subspace contain 0?", citations_ms: [], invented_ms: [], sources: [] },
              { role: "assistant", text: "Because scaling any vector by 0 must stay inside it.", citations_ms: [4200], invented_ms: [], sources: [] },
            ],
          },
        ],
        slides: {
          decks: [{ deck: algebraDeck, picked_by: "student" }],
          slides: [
            { deck_id: algebraDeck.id, n: 1, title: "Subspaces", text: "Definition and test", notes: null, at_ms: 0, said: [{ at_ms: 0, text: "Today we look at subspaces." }] },
            { deck_id: algebraDeck.id, n: 2, title: "The test", text: "0 ∈ W, closed under + and ·", notes: "Stress the zero vector", at_ms: 4200, said: [] },
            { deck_id: algebraDeck.id, n: 3, title: "Examples", text: "Lines through the origin", notes: null, at_ms: null, said: [] },
          ],
        },
        session_token: null,
      },
    ],
    followups: [
      { id: "fu-1", lecture_id: "lec-linalg-1", class_id: "class-linalg", date: "2026-10-05", index: 0, text: "Read section 4.1", anchor_ms: 9500, completed: false },
    ],
    decks: { "class-linalg": [algebraDeck], "class-psych": [] },
    name: { first: "Ada", nickname: null, last: "Lovelace", variants: ["Ada", "Ada Lovelace"] },
    preferences: { sensitivity: "name+questions" },
    terms: {
      current: CURRENT_TERMS,
      agreed: { version: CURRENT_TERMS, accepted_at: "2026-10-12T08:00:00Z", age_at_least: 18 },
    },
    lms: { paired: false, lms: null, origin: null, last_sync_at: null, courses: [] },
    apps: [
      { client_id: "notes-app.example", name: "Example Notes", uri: "https://notes.example.org", logo_uri: null, granted_at: "2026-10-01T12:00:00Z" },
    ],
    materials: [],
    next_id: 1,
  };
}
