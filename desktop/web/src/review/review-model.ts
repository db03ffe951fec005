import { createStore, type StoreApi } from "zustand/vanilla";
import type { ApiClient } from "@tarvik/api/client";
import { ApiError, SignInError, TimeoutError } from "@tarvik/api/errors";
import type { Deck, Lecture, LectureCard, LectureNotes, SlidePage } from "@tarvik/api/records";
import { ChatModel } from "../chat/chat-model";
import type { Clock } from "../shared/logic/clock";
import { dayLabel } from "../shared/logic/time-texts";
import { cardMoments, lostIn, markerMoments, type CardMoment, type MarkerMoment } from "./moments";
import { reviewParagraphs, type ReviewParagraph } from "./transcript";

export type ReviewView = "ask" | "notes" | "slides" | "transcript";
export type FailureReason = "offline" | "timeout" | "auth" | "http" | "parse" | "other";
export type NotesStatus = "idle" | "writing" | "ready" | "empty" | "unavailable";
export type Shortcut = "recap" | "quiz";

export interface SlidesState {
  status: "idle" | "loading" | "ready" | "unavailable";
  decks: Deck[];
  items: SlidePage[];
  current: number;
  failed: string[] | null;
}

export interface ReviewState {
  status: "idle" | "loading" | "ready" | "unavailable";
  failure: { reason: FailureReason; status: number | null } | null;
  lectureId: string | null;
  classId: string | null;
  title: string;
  day: string;
  date: string;
  minutes: number;
  paragraphs: ReviewParagraph[];
  cards: LectureCard[];
  cardMoments: CardMoment[];
  moments: MarkerMoment[];
  notesStatus: NotesStatus;
  notes: LectureNotes | null;
  view: ReviewView;
  idea: number;
  checking: boolean;
  query: string;
  focusMs: number | null;
  jump: number;
  sheetMs: number | null;
  slides: SlidesState;
}

export interface OpenRequest {
  lectureId: string;
  title: string;
  cards: LectureCard[];
  anchorMs?: number | null;
  part?: Shortcut | null;
  ended?: boolean;
}

export type ReviewApi = Pick<
  ApiClient,
  "getLecture" | "writeNotes" | "getLectureSlides" | "pickLectureSlides" | "getClassSlides" | "chat" | "listChats" | "getChat"
>;

export const LECTURE_READ_TIMEOUT_MS = 20_000;
export const LECTURE_RETRY_DELAY_MS = 2_000;

const freshSlides = (): SlidesState => ({ status: "idle", decks: [], items: [], current: 0, failed: null });

const freshState = (): ReviewState => ({
  status: "idle",
  failure: null,
  lectureId: null,
  classId: null,
  title: "",
  day: "",
  date: "",
  minutes: 1,
  paragraphs: [],
  cards: [],
  cardMoments: [],
  moments: [],
  notesStatus: "idle",
  notes: null,
  view: "notes",
  idea: 0,
  checking: false,
  query: "",
  focusMs: null,
  jump: 0,
  sheetMs: null,
  slides: freshSlides(),
});

export interface ReviewDeps {
  api: ReviewApi;
  clock: Clock;
  // Whether the browser reports the window online.
  online?: () => boolean;
  chat?: ChatModel;
}

export function classifyFailure(failure: unknown, online: boolean): { reason: FailureReason; status: number | null } {
  if (!online) return { reason: "offline", status: null };
  if (failure instanceof TimeoutError || (failure instanceof DOMException && failure.name === "AbortError")) return { reason: "timeout", status: null };
  if (failure instanceof TypeError) return { reason: "offline", status: null };
  if (failure instanceof SignInError) return { reason: "auth", status: null };
  if (failure instanceof ApiError) return { reason: failure.status === 401 || failure.status === 403 ? "auth" : "http", status: failure.status };
  if (failure instanceof SyntaxError || (failure instanceof Error && failure.name === "ZodError")) return { reason: "parse", status: null };
  return { reason: "other", status: null };
}

// One lecture under review: its transcript, notes, slides and moments, and the chat about it.
export class ReviewModel {
  readonly store: StoreApi<ReviewState>;
  readonly chat: ChatModel;
  private readonly api: ReviewApi;
  private readonly clock: Clock;
  private readonly online: () => boolean;
  private generation = 0;
  private request: OpenRequest | null = null;
  private lecture: Lecture | null = null;

  constructor(deps: ReviewDeps) {
    this.api = deps.api;
    this.clock = deps.clock;
    this.online = deps.online ?? (() => typeof navigator === "undefined" || navigator.onLine !== false);
    this.chat = deps.chat ?? new ChatModel(deps.api);
    this.store = createStore<ReviewState>(freshState);
  }

  get state(): ReviewState {
    return this.store.getState();
  }

  private set(patch: Partial<ReviewState> | ((state: ReviewState) => Partial<ReviewState>)) {
    this.store.setState(patch);
  }

  open(request: OpenRequest) {
    this.generation++;
    this.request = request;
    this.lecture = null;
    this.chat.open(request.lectureId);
    const start: Partial<ReviewState> =
      request.anchorMs !== undefined && request.anchorMs !== null
        ? { view: "transcript", focusMs: request.anchorMs }
        : request.ended
          ? { view: "ask", notesStatus: "writing" }
          : { view: "notes", checking: request.part === "quiz" };
    this.set({ ...freshState(), status: "loading", lectureId: request.lectureId, title: request.title, cards: request.cards, ...start });
    void this.load(this.generation);
  }

  reload() {
    if (this.state.status !== "unavailable" || this.request === null) return;
    this.generation++;
    this.set({ status: "loading", failure: null });
    void this.load(this.generation);
  }

  private async load(generation: number) {
    const request = this.request!;
    let lecture: Lecture;
    try {
      lecture = await this.readLecture(request.lectureId, generation);
    } catch (failure) {
      if (generation !== this.generation) return;
      this.set({ status: "unavailable", failure: classifyFailure(failure, this.online()) });
      return;
    }
    if (generation !== this.generation) return;
    try {
      this.lecture = lecture;
      const segments = lecture.segments;
      const span = segments.length > 0 ? Math.max(...segments.map((s) => s.end_ms)) - segments[0]!.start_ms : 0;
      this.set((state) => ({
        status: "ready",
        failure: null,
        classId: lecture.class_id,
        date: lecture.date,
        day: dayLabel(lecture.date, this.clock.now()),
        minutes: Math.max(1, Math.round(span / 60_000)),
        paragraphs: reviewParagraphs(segments),
        moments: markerMoments(lecture.markers),
        cardMoments: cardMoments(lecture.cards, request.cards),
        jump: state.jump + 1,
      }));
    } catch {
      this.set({ status: "unavailable", failure: { reason: "other", status: null } });
      return;
    }
    await this.settleNotes(generation);
  }

  // One read under the time limit; a failed first read is tried once more 2000 ms later.
  private async readLecture(lectureId: string, generation: number): Promise<Lecture> {
    try {
      return await this.readOnce(lectureId);
    } catch (failure) {
      if (!this.online() || generation !== this.generation) throw failure;
      await new Promise<void>((resolve) => this.clock.schedule(LECTURE_RETRY_DELAY_MS, resolve));
      if (generation !== this.generation) throw failure;
      return this.readOnce(lectureId);
    }
  }

  private async readOnce(lectureId: string): Promise<Lecture> {
    const controller = new AbortController();
    let timedOut = false;
    const cancel = this.clock.schedule(LECTURE_READ_TIMEOUT_MS, () => {
      timedOut = true;
      controller.abort();
    });
    try {
      return await this.api.getLecture(lectureId, controller.signal);
    } catch (failure) {
      throw timedOut ? new TimeoutError(`/lectures/${lectureId}`, LECTURE_READ_TIMEOUT_MS) : failure;
    } finally {
      cancel();
    }
  }

  private async settleNotes(generation: number) {
    const lecture = this.lecture!;
    const recap = this.request?.part === "recap";
    try {
      if (lecture.notes) {
        this.showNotes(lecture.notes, recap);
        return;
      }
      if (lecture.status !== "ended" || lecture.segments.length === 0) {
        this.set({ notesStatus: "empty" });
        return;
      }
      this.set({ notesStatus: "writing" });
      try {
        const { notes } = await this.api.writeNotes(lecture.id);
        if (generation !== this.generation) return;
        lecture.notes = notes;
        this.showNotes(notes, recap);
      } catch (failure) {
        if (generation !== this.generation) return;
        this.set({ notesStatus: failure instanceof ApiError && failure.status === 422 ? "empty" : "unavailable" });
      }
    } catch {
      if (generation === this.generation) this.set({ notesStatus: "unavailable" });
    }
  }

  private showNotes(notes: LectureNotes, recap: boolean) {
    const firstLost = recap ? -1 : notes.ideas.findIndex((_, index) => lostIn(notes, index, this.state.moments));
    const idea = Math.max(0, firstLost);
    this.set({ notesStatus: "ready", notes, idea });
  }

  retryNotes() {
    if (this.lecture && this.state.notesStatus === "unavailable") void this.settleNotes(this.generation);
  }

  setView(view: ReviewView) {
    this.set({ view, focusMs: null, sheetMs: null });
    if (view === "slides") void this.loadSlides();
  }

  selectIdea(idea: number) {
    this.set({ idea, checking: false });
  }

  openCheck() {
    this.set({ checking: true });
  }

  setQuery(query: string) {
    this.set({ query });
  }

  jumpTo(ms: number) {
    this.set((state) => ({ view: "transcript", focusMs: ms, jump: state.jump + 1, query: "" }));
  }

  openCited(ms: number) {
    this.set((state) => ({ sheetMs: ms, focusMs: ms, jump: state.jump + 1, query: "" }));
  }

  closeCited() {
    this.set({ sheetMs: null });
  }

  askAbout(text: string) {
    this.set({ view: "ask", sheetMs: null });
    void this.chat.ask(text);
  }

  async loadSlides() {
    const { lectureId, slides } = this.state;
    if (lectureId === null || slides.status === "ready" || slides.status === "loading") return;
    this.setSlides({ status: "loading" });
    try {
      const answer = await this.api.getLectureSlides(lectureId);
      if (this.state.lectureId !== lectureId) return;
      const current = Math.max(0, answer.slides.findIndex((slide) => slide.at_ms !== null));
      this.setSlides({ status: "ready", decks: answer.decks.map((item) => item.deck), items: answer.slides, current });
    } catch {
      if (this.state.lectureId === lectureId) this.setSlides({ status: "unavailable" });
    }
  }

  selectSlide(index: number) {
    this.setSlides({ current: index });
  }

  // The student's choice of decks for this lecture; a failure keeps it for retrySlides().
  async changeSlides(deckIds: string[]) {
    const lectureId = this.state.lectureId;
    if (lectureId === null) return;
    try {
      await this.api.pickLectureSlides(lectureId, { deck_ids: deckIds });
      if (this.state.lectureId !== lectureId) return;
      this.setSlides({ failed: null, status: "idle" });
      await this.loadSlides();
    } catch {
      if (this.state.lectureId === lectureId) this.setSlides({ failed: deckIds });
    }
  }

  retrySlides() {
    const failed = this.state.slides.failed;
    if (failed) void this.changeSlides(failed);
  }

  private setSlides(patch: Partial<SlidesState>) {
    this.set((state) => ({ slides: { ...state.slides, ...patch } }));
  }
}
