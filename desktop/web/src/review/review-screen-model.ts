import type { ApiClient } from "@tarvik/api/client";
import { plainText } from "../chat/answer-shape";
import { lectureLengthText } from "../shared/logic/time-texts";
import type { Platform } from "../platform/bridge";
import { logFailure } from "../platform/page-log";
import { SlidesPicker } from "../slides/slides-picker";
import { appById, type AppId } from "../your-ai/apps";
import { pasteText } from "../your-ai/lecture-text";
import { buildRequest, LANDING_QUESTION, type LectureFacts, type YourAiModel, type YourAiState } from "../your-ai/your-ai-model";
import { askFacts, type Fact } from "./asks";
import { lectureMoments, type Moment } from "./moments";
import type { ReviewModel, ReviewState, ReviewView } from "./review-model";
import { exportText, lectureParts, transcriptSections, type Part, type Section } from "./transcript";

const plural = (n: number, word: string) => `${n} ${word}${n === 1 ? "" : "s"}`;

export interface ReviewHeading {
  // The back button's text: the class's name.
  back: string;
  // The lecture's own name, and the title shown (its notes' title once written).
  lectureTitle: string;
  title: string;
  // The line under the title: loading, why it did not load, or its day and length.
  meta: string;
  // Each view's count beside its tab, or null for none.
  counts: Record<ReviewView, string | null>;
  // The outside app's landing line: the lecture, its length and its cards.
  landingLine: string;
}

// The lecture's name as the review writes it, also before it has one.
export const lectureTitleOf = (state: Pick<ReviewState, "title">) => (state.title.trim() !== "" ? state.title : "Your recorded lecture");

// The review's sidebar texts. `chats`: the lecture's chats; `handedCards`: the cards the request brought.
export function reviewHeading(state: ReviewState, ai: Pick<YourAiState, "tarvik">, chats: number, handedCards: number): ReviewHeading {
  const ready = state.status === "ready";
  const lectureTitle = lectureTitleOf(state);
  // Written as home and the class page write a lecture's length.
  const length = lectureLengthText(state.minutes * 60_000);
  const meta =
    state.status === "loading" || state.status === "idle"
      ? "Loading the transcript…"
      : state.status === "unavailable"
        ? state.failure?.reason === "offline"
          ? "Saved. You’re offline."
          : "Saved. It didn’t load."
        : `${state.day} · ${length}`;
  const cardCount = (ready ? state.cardMoments.length : 0) || handedCards;
  return {
    back: state.title.trim() !== "" ? state.title : "Your class",
    lectureTitle,
    title: state.notes?.title.trim() ? plainText(state.notes.title) : lectureTitle,
    meta,
    counts: {
      ask: ai.tarvik && chats > 0 ? String(chats) : null,
      notes: state.notes && state.notes.ideas.length > 0 ? plural(state.notes.ideas.length, "idea") : null,
      slides: state.slides.status === "ready" ? String(state.slides.items.length) : null,
      transcript: length,
    },
    landingLine: [lectureTitle, ready ? length : null, cardCount > 0 ? plural(cardCount, "card") : null].filter(Boolean).join(" · "),
  };
}

// What the review's main area draws: the lecture's notice when it did not load, a wait, the outside app's landing
// in place of the chat when the student uses their own AI, else the chosen view.
export type ReviewPane = "unavailable" | "loading" | "your-ai" | ReviewView;

export function reviewPane(state: ReviewState, tarvik: boolean): ReviewPane {
  if (state.status === "unavailable") return "unavailable";
  if (state.view === "ask") return tarvik ? "ask" : "your-ai";
  return state.status === "ready" ? state.view : "loading";
}

// What the sidebar draws under the tabs for the chosen view: the chats, the notes' ideas, the slides, the
// transcript's search and parts; null for nothing.
export type ReviewSide = "chats" | "notes" | "slides" | "transcript" | null;

export function reviewSide(state: ReviewState, tarvik: boolean): ReviewSide {
  if (state.status === "unavailable") return null;
  const ready = state.status === "ready";
  switch (state.view) {
    case "ask":
      return tarvik ? "chats" : null;
    case "notes":
      return ready ? "notes" : null;
    case "slides":
      return "slides";
    case "transcript":
      return ready ? "transcript" : null;
  }
}

// The Ask tab's outside app when the student uses their own AI (null: "Your AI", none chosen yet).
export const askTabApp = (ai: YourAiModel): AppId | null => ai.connectedApp() ?? ai.state.app;

export const switchLinkText = (app: AppId | null) => (app ? `use ${appById(app).name} instead` : "use your own AI");

// The lecture's parts, moments and ready-made questions, worked out again only when what they come from changed.
export interface LectureDerived {
  parts: Part[];
  moments: Moment[];
  facts: Fact[];
}

export interface ReviewScreenDeps {
  review: ReviewModel;
  yourAi: YourAiModel;
  api: Pick<ApiClient, "getClassSlides" | "addMaterial">;
  platform: Pick<Platform, "links" | "clipboard">;
  tap(action: string): void;
}

// The review screen's actions over its models: each counts its tap where the student's action is counted, and the
// texts the lecture is copied and sent as.
export class ReviewScreenModel {
  readonly review: ReviewModel;
  readonly yourAi: YourAiModel;
  // Today's slides for this lecture: the picker opens on its decks and a changed choice is sent when it closes.
  readonly picker: SlidesPicker;
  private cache: { from: [ReviewState["notes"], ReviewState["moments"], ReviewState["cardMoments"]]; derived: LectureDerived } | null = null;

  constructor(private readonly deps: ReviewScreenDeps) {
    this.review = deps.review;
    this.yourAi = deps.yourAi;
    this.picker = new SlidesPicker(deps.api);
  }

  private get state(): ReviewState {
    return this.review.state;
  }

  derived(state: ReviewState = this.state): LectureDerived {
    const from: [ReviewState["notes"], ReviewState["moments"], ReviewState["cardMoments"]] = [state.notes, state.moments, state.cardMoments];
    if (this.cache && this.cache.from.every((input, index) => input === from[index])) return this.cache.derived;
    const derived = { parts: lectureParts(state.notes), moments: lectureMoments(state.moments, state.cardMoments, state.notes), facts: askFacts(state.notes, state.moments) };
    this.cache = { from, derived };
    return derived;
  }

  // The transcript's sections for a search and a focus; `names` false leaves the students' names out.
  sections(query: string, focusMs: number | null, names = true, state: ReviewState = this.state): Section[] {
    const { parts, moments } = this.derived(state);
    return transcriptSections({ paragraphs: state.paragraphs, parts, moments, query, focusMs, names });
  }

  transcriptText(): string {
    const state = this.state;
    return exportText({ title: lectureTitleOf(state), notesTitle: state.notes?.title.trim() || null, day: state.day, minutes: state.minutes, sections: this.sections("", null) });
  }

  // The lecture as an outside app is given it: the notes and the transcript, without the students' names.
  lectureFacts(): LectureFacts {
    const state = this.state;
    const transcript = exportText({ title: lectureTitleOf(state), notesTitle: state.notes?.title.trim() || null, day: state.date, minutes: state.minutes, sections: this.sections("", null, false) });
    return { className: state.title, date: state.date, lectureId: state.lectureId ?? "", text: pasteText(state.notes, transcript) };
  }

  openPicker(): void {
    const { slides, classId } = this.state;
    const picks = slides.decks.map((deck) => deck.id);
    if (classId !== null) this.picker.openFor(classId, { picks, first: picks.length > 0 ? picks : null, send: (ids) => void this.review.changeSlides(ids) });
  }

  // Copies the whole transcript; resolves true once it is on the clipboard.
  async copyTranscript(): Promise<boolean> {
    this.deps.tap("transcript_copy");
    return this.deps.platform.clipboard.writeText(this.transcriptText()).then(
      () => true,
      (failure: unknown) => {
        logFailure("copy the transcript")(failure);
        return false;
      },
    );
  }

  copy(text: string): Promise<void> {
    return this.deps.platform.clipboard.writeText(text);
  }

  openSource(url: string): void {
    this.deps.tap("source_open");
    void this.deps.platform.links.open(url).catch(logFailure("open a link"));
  }

  openCited(ms: number): void {
    this.deps.tap("cited_open");
    this.review.openCited(ms);
  }

  // The self-check, counted when opened from the notes themselves.
  openCheck(counted: boolean): void {
    if (counted) this.deps.tap("check_yourself");
    this.review.openCheck();
  }

  newChat(): void {
    this.deps.tap("new_chat");
    this.review.chat.newChat();
  }

  openChat(id: string): void {
    this.deps.tap("chat_reopen");
    void this.review.chat.openChat(id);
  }

  // The outside app's landing: the lecture sent with the landing question, or its transcript copied.
  sendToYourAi(): void {
    this.yourAi.send(buildRequest(LANDING_QUESTION, this.lectureFacts()));
  }

  copyForYourAi(): void {
    this.yourAi.copyTranscript(this.transcriptText());
  }

  // The connected app asked the student's last question (else the landing one) about this lecture; null without one.
  elsewhere(): { name: string; ask(): void } | null {
    const connected = this.yourAi.connectedApp();
    if (connected === null) return null;
    return { name: appById(connected).name, ask: () => this.yourAi.open(buildRequest(this.lastQuestion(), this.lectureFacts())) };
  }

  private lastQuestion(): string {
    return this.review.chat.state.turns.findLast((turn) => turn.role === "student")?.text ?? LANDING_QUESTION;
  }

  // The window is back in focus or online: a lecture that did not load is read again, and the outside apps too.
  back(): void {
    this.review.reload();
    this.yourAi.settle();
    void this.yourAi.load();
  }
}
