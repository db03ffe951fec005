import { createStore, type StoreApi } from "zustand/vanilla";
import type { Clock } from "../shared/logic/clock";
import type { Platform } from "../platform/bridge";
import type { CaptureState } from "../platform/capture-state";
import type { Unsubscribe } from "../platform/events";
import { isThinking, keyOf, placeCard, sameKey, upgrades, type CardKey } from "./cards";
import { readServerMessage, type CardMessage, type DiscussionPoint, type MessageOf, type ServerMessage, type SlideDeck } from "./messages";
import { applyRoster, EMPTY_ARRIVAL, EMPTY_TRANSCRIPT, joinTokens, nextArrival, type Arrival, type Transcript } from "./transcript";
import { logFailure } from "../platform/page-log";

export type LectureStatus = "idle" | "starting" | "recording" | "stopping" | "ended" | "error";
export type AssistState = "idle" | "asking" | "nothing_heard" | "no_card";
export type SessionMode = "lecture" | "discussion";

export interface ToolLine {
  text: string;
  anchorMs: number;
  key?: string | undefined;
}
export type Tool =
  | { tool: "catch_up"; minutes: number; status: "asking" | "nothing_heard" | "no_answer" }
  | { tool: "catch_up"; minutes: number; status: "ready"; markedAtMs: number; now: ToolLine | null; lines: (ToolLine & { alert: boolean })[] }
  | { tool: "suggest"; status: "asking" | "nothing_heard" | "no_answer" }
  | { tool: "suggest"; status: "ready"; questions: (ToolLine & { quote?: string | undefined })[] };

export interface SlideMark {
  deckId: string;
  n: number;
  title: string | null;
  atMs: number;
}
export interface SlideSeen {
  deckId: string;
  n: number;
}

export interface LectureState {
  status: LectureStatus;
  degraded: boolean;
  lost: "microphone" | "computer_sound" | null;
  closed: string | null;
  startedAt: number | null;
  error: string | null;
  transcript: Transcript;
  arrival: Arrival;
  card: CardMessage | null;
  cards: CardMessage[];
  dismissed: CardKey[];
  cardFeedback: boolean | null;
  cardAlertAt: number | null;
  cardAskUseful: boolean;
  cardAnswer: { atMs: number; state: "listening" | "right" | "other"; words: string } | null;
  assist: AssistState;
  tool: Tool | null;
  markedAt: number | null;
  classOver: { stopsAt: number } | null;
  slides: { decks: SlideDeck[] } | null;
  slideMarks: SlideMark[];
  switched: { from: string[]; to: string; slide: SlideSeen | null } | null;
  trouble: { kind: "pick" | "undo"; deckIds: string[] } | null;
  mode: { mode: SessionMode } | null;
  points: { topic: string; items: DiscussionPoint[]; nudge: string | null; atMs: number } | null;
  hudExpanded: boolean;
  pointsSeen: string[];
  hudHint: boolean;
}

const LECTURE_FIELDS = {
  transcript: EMPTY_TRANSCRIPT,
  arrival: EMPTY_ARRIVAL,
  card: null,
  cards: [],
  dismissed: [],
  cardFeedback: null,
  cardAlertAt: null,
  cardAskUseful: false,
  cardAnswer: null,
  assist: "idle",
  tool: null,
  markedAt: null,
  classOver: null,
  startedAt: null,
  slides: null,
  slideMarks: [],
  switched: null,
  trouble: null,
  mode: null,
  points: null,
  hudExpanded: false,
  pointsSeen: [],
  hudHint: false,
} satisfies Partial<LectureState>;

export const initialLectureState = (): LectureState => ({
  status: "idle",
  degraded: false,
  lost: null,
  closed: null,
  error: null,
  ...LECTURE_FIELDS,
});

// Timing of the live lecture, exported so tests name the rules rather than numbers.
export const LECTURE_TIMING = {
  flush_ms: 250,
  alert_ms: 2600,
  askUseful_ms: 15_000,
  lifetime_ms: 45_000,
  lifetimeAfterAnswer_ms: 10_000,
  thinkingName_ms: 30_000,
  thinking_ms: 15_000,
  assistWait_ms: 15_000,
  assistOutcome_ms: 5_000,
  toolAsking_ms: 15_000,
  toolReady_ms: 60_000,
  toolEmpty_ms: 5_000,
  marked_ms: 900,
  modeInFlight_ms: 5000,
  modeAnswerGap_ms: 1500,
} as const;
export const MAX_SLIDE_MARKS = 200;

const IMMEDIATE = new Set<ServerMessage["type"]>(["card", "card_withdrawn", "assist_empty", "class_over", "kept_going", "mode", "ended"]);
const TOOL_MESSAGES = new Set<ServerMessage["type"]>(["catch_up_result", "catch_up_empty", "suggest_result", "suggest_empty"]);

export const hudLive = (state: LectureState) => state.status === "recording" && state.mode?.mode === "discussion";
export const unseenPoints = (state: LectureState) =>
  (state.points?.items ?? []).filter((item) => item.state === "open" && !state.pointsSeen.includes(item.id));
// What the discussion view's expand button glows for: the card's key, the new mode, or nothing.
export function hudGlow(state: LectureState): string | null {
  if (state.card?.answer) return `${state.card.at_ms}-${state.card.trigger}`;
  return state.hudHint ? "discussion" : null;
}

type Timer = () => void;
const noTimer: Timer = () => undefined;

type Capture = Platform["capture"];

// The live lecture as one window knows it: fed by the native events, kept on one clock.
export class LectureModel {
  readonly store: StoreApi<LectureState>;
  private readonly stops: Unsubscribe[] = [];
  private batch: ServerMessage[] = [];
  private flushTimer: Timer | null = null;
  private lastFlushAt = -Infinity;
  private cardTimers: Timer[] = [];
  private lifetime: { deadline: number; timer: Timer } | null = null;
  private pointerOn = false;
  private assistTimer: Timer = noTimer;
  private toolTimer: Timer = noTimer;
  private markTimer: Timer = noTimer;
  private modeInFlightAt: number | null = null;
  private modeAnsweredAt: number | null = null;

  constructor(
    private readonly capture: Capture,
    private readonly clock: Clock,
  ) {
    this.store = createStore<LectureState>()(initialLectureState);
    this.stops.push(
      capture.onSessionMessage((payload) => this.intake(payload)),
      capture.onAssist(() => this.assistAsked()),
      capture.onState((payload) => this.captureState(payload)),
    );
  }

  private get state() {
    return this.store.getState();
  }
  private set(patch: Partial<LectureState>) {
    this.store.setState(patch);
  }

  onEnded(callback: () => void): Unsubscribe {
    return this.store.subscribe((state, previous) => {
      if (state.status === "ended" && previous.status !== "ended") callback();
    });
  }

  dispose() {
    for (const stop of this.stops.splice(0)) stop();
    this.flushTimer?.();
    this.cancelCardTimers();
    this.assistTimer();
    this.toolTimer();
    this.markTimer();
  }

  // ---- capture state

  private captureState(report: CaptureState) {
    const status = report.status;
    const current = this.state;
    if (status === "starting" && ["idle", "ended", "error"].includes(current.status)) {
      this.batch = [];
      this.flushTimer?.();
      this.flushTimer = null;
      this.cancelCardTimers();
      this.assistTimer();
      this.toolTimer();
      this.markTimer();
      this.modeInFlightAt = null;
      this.modeAnsweredAt = null;
      this.set({ ...LECTURE_FIELDS, status: "starting", degraded: false, lost: null, closed: null, error: null });
      return;
    }
    const next: LectureStatus =
      status === "error" ? "error" : current.status === "ended" && status === "idle" ? "ended" : status;
    this.set({
      status: next,
      degraded: report.degraded,
      lost: status === "recording" ? (report.lost ?? null) : null,
      closed: report.closed ?? current.closed,
      error: status === "error" ? (report.detail ?? "capture failed") : null,
      startedAt: status === "recording" ? (current.startedAt ?? this.clock.now() - report.elapsedMs) : current.startedAt,
    });
  }

  // ---- message intake

  private intake(payload: unknown) {
    const message = readServerMessage(payload);
    if (!message) return;
    if (message.type === "card" && this.state.dismissed.some((key) => sameKey(key, message))) return;
    if (TOOL_MESSAGES.has(message.type)) {
      this.toolAnswer(message);
      return;
    }
    const before = this.state;
    const placement = message.type === "card" ? placeCard(before, message) : null;
    const upgrading =
      message.type === "card" &&
      message.trigger === "assist" &&
      upgrades(
        message,
        before.cards.find((card) => sameKey(card, message)),
      );
    this.batch.push(message);
    const immediate = IMMEDIATE.has(message.type) || (message.type === "answer" && message.state !== "listening");
    if (immediate) {
      this.flush();
    } else if (!this.flushTimer) {
      const wait = this.lastFlushAt + LECTURE_TIMING.flush_ms - this.clock.now();
      if (wait <= 0) this.flush();
      else
        this.flushTimer = this.clock.schedule(wait, () => {
          this.flushTimer = null;
          this.flush();
        });
    }
    this.sideEffects(message, before, placement, upgrading);
  }

  private flush() {
    this.flushTimer?.();
    this.flushTimer = null;
    this.lastFlushAt = this.clock.now();
    const messages = this.batch;
    this.batch = [];
    if (messages.length === 0) return;
    let state = this.state;
    const transcriptBefore = state.transcript;
    for (const message of messages) state = { ...state, ...this.applyOne(state, message) };
    if (state.transcript !== transcriptBefore) state = { ...state, arrival: nextArrival(state.arrival, state.transcript) };
    this.store.setState(state, true);
  }

  private applyOne(state: LectureState, message: ServerMessage): Partial<LectureState> {
    switch (message.type) {
      case "tokens":
        return { transcript: joinTokens(state.transcript, message.tokens) };
      case "roster":
        return { transcript: applyRoster(state.transcript, message.roster) };
      case "card":
        return applyCard(state, message);
      case "card_withdrawn":
        return isThinking(state.card) && state.card!.at_ms === message.at_ms ? { card: null } : {};
      case "answer": {
        const concerns = state.card !== null && state.card.at_ms === message.at_ms;
        return { cardAnswer: concerns && message.state !== "done" ? { atMs: message.at_ms, state: message.state, words: message.words ?? "" } : null };
      }
      case "assist_empty":
        return { assist: message.reason };
      case "mode": {
        const was = state.mode?.mode;
        const patch: Partial<LectureState> = { mode: { mode: message.mode } };
        if (message.mode === "discussion" && was !== "discussion") patch.hudHint = true;
        if (message.mode !== "discussion" && was === "discussion")
          Object.assign(patch, { points: null, hudExpanded: false, pointsSeen: [], hudHint: false });
        return patch;
      }
      case "points":
        return applyPoints(state, message);
      case "class_over":
        return { classOver: { stopsAt: message.stops_at } };
      case "kept_going":
        return { classOver: null };
      case "slides":
        return {
          slides: { decks: message.decks },
          switched:
            message.switched_from && message.decks[0] ? { from: message.switched_from, to: message.decks[0].id, slide: null } : null,
        };
      case "slide_now":
        return applySlideNow(state, message);
      case "ended":
        return { status: "ended", assist: "idle", tool: null, classOver: null, points: null, hudExpanded: false, pointsSeen: [], hudHint: false };
      default:
        return {};
    }
  }

  private sideEffects(message: ServerMessage, before: LectureState, placement: string | null, upgrading: boolean) {
    switch (message.type) {
      case "card": {
        if (placement === "new" || placement === "shown") this.startCardTimers(message);
        if (message.trigger === "assist") this.assistSettled(before.assist === "asking" && upgrading);
        return;
      }
      case "card_withdrawn":
        if (isThinking(before.card) && before.card!.at_ms === message.at_ms) this.cancelCardTimers();
        return;
      case "answer": {
        const card = this.state.card;
        if (card && !isThinking(card) && card.at_ms === message.at_ms) this.extendLifetime();
        return;
      }
      case "assist_empty":
        this.assistSettled(false);
        return;
      case "mode": {
        const now = this.clock.now();
        const inFlight = this.modeInFlightAt !== null && now - this.modeInFlightAt < LECTURE_TIMING.modeInFlight_ms;
        this.modeInFlightAt = null;
        if (inFlight || before.mode?.mode !== message.mode) this.modeAnsweredAt = now;
        return;
      }
      case "ended":
        this.assistTimer();
        this.toolTimer();
        return;
    }
  }

  // ---- card timers

  private cancelCardTimers() {
    for (const cancel of this.cardTimers.splice(0)) cancel();
    this.lifetime?.timer();
    this.lifetime = null;
  }

  private startCardTimers(card: CardMessage) {
    this.cancelCardTimers();
    const later = (delay_ms: number, action: () => void) => this.cardTimers.push(this.clock.schedule(delay_ms, action));
    if (isThinking(card)) {
      this.set({ cardAlertAt: null, cardAskUseful: false });
      const wait = card.trigger === "name" ? LECTURE_TIMING.thinkingName_ms : LECTURE_TIMING.thinking_ms;
      later(wait, () => {
        const shown = this.state.card;
        if (isThinking(shown) && sameKey(shown, card)) this.set({ card: null });
      });
      return;
    }
    this.set({ cardAlertAt: this.clock.now(), cardAskUseful: false });
    later(LECTURE_TIMING.alert_ms, () => this.set({ cardAlertAt: null }));
    later(LECTURE_TIMING.askUseful_ms, () => this.set({ cardAskUseful: true }));
    this.armLifetime(this.clock.now() + LECTURE_TIMING.lifetime_ms);
  }

  private armLifetime(deadline: number) {
    this.lifetime?.timer();
    this.lifetime = { deadline, timer: noTimer };
    if (this.pointerOn) return;
    this.lifetime.timer = this.clock.schedule(Math.max(0, deadline - this.clock.now()), () => {
      this.lifetime = null;
      this.set({ card: null });
    });
  }

  // At least this long remains after an answer, or after the pointer leaves the card.
  private extendLifetime() {
    if (!this.lifetime) return;
    this.armLifetime(Math.max(this.lifetime.deadline, this.clock.now() + LECTURE_TIMING.lifetimeAfterAnswer_ms));
  }

  pointerOnCard(on: boolean) {
    if (on === this.pointerOn) return;
    this.pointerOn = on;
    if (!this.lifetime) return;
    if (on) {
      this.lifetime.timer();
      this.lifetime.timer = noTimer;
    } else {
      this.extendLifetime();
    }
  }

  answerCard(useful: boolean) {
    const { card, cardFeedback } = this.state;
    if (!card || cardFeedback !== null) return;
    this.set({ cardFeedback: useful });
    this.capture.cardFeedback(card.at_ms, useful).catch(logFailure("send a card's feedback"));
  }

  dismissCard() {
    this.cancelCardTimers();
    const { card, dismissed, assist } = this.state;
    const patch: Partial<LectureState> = { card: null, cardAlertAt: null };
    if (card && !dismissed.some((key) => sameKey(key, card))) {
      patch.dismissed = [...dismissed, keyOf(card)];
      this.capture.cardDismissed(card.at_ms, card.trigger).catch(logFailure("send a card's dismissal"));
    }
    if (assist !== "asking" && assist !== "idle") {
      this.assistTimer();
      patch.assist = "idle";
    }
    this.set(patch);
  }

  // ---- assist

  assist() {
    if (this.state.assist === "asking") return;
    this.capture.assist().catch(logFailure("ask for help"));
  }

  private assistAsked() {
    this.assistTimer();
    this.set({ assist: "asking", dismissed: this.state.dismissed.filter((key) => key.trigger !== "assist") });
    this.assistTimer = this.clock.schedule(LECTURE_TIMING.assistWait_ms, () => this.set({ assist: "idle" }));
  }

  private assistSettled(upgradingWhileAsking: boolean) {
    if (upgradingWhileAsking) return;
    this.assistTimer();
    this.assistTimer = noTimer;
    if (this.state.assist !== "idle")
      this.assistTimer = this.clock.schedule(LECTURE_TIMING.assistOutcome_ms, () => this.set({ assist: "idle" }));
  }

  // ---- catch-up and suggestions

  private setTool(tool: Tool | null, expiry_ms = 0) {
    this.toolTimer();
    this.toolTimer = noTimer;
    this.set({ tool });
    if (tool) this.toolTimer = this.clock.schedule(expiry_ms, () => this.set({ tool: null }));
  }

  catchUp(minutes: number) {
    if (this.state.tool?.status === "asking") return;
    const tool: Tool = { tool: "catch_up", minutes, status: "asking" };
    this.setTool(tool, LECTURE_TIMING.toolAsking_ms);
    this.markTimer();
    this.set({ markedAt: this.clock.now() });
    this.markTimer = this.clock.schedule(LECTURE_TIMING.marked_ms, () => this.set({ markedAt: null }));
    this.capture.catchUp(minutes).catch(() => this.state.tool === tool && this.setTool(null));
  }

  suggest() {
    if (this.state.tool?.status === "asking") return;
    const tool: Tool = { tool: "suggest", status: "asking" };
    this.setTool(tool, LECTURE_TIMING.toolAsking_ms);
    this.capture.suggest().catch(() => this.state.tool === tool && this.setTool(null));
  }

  dismissTool() {
    this.setTool(null);
  }

  private toolAnswer(message: ServerMessage) {
    const tool = this.state.tool;
    const line = (item: { text: string; anchor_ms: number; key?: string | null | undefined }): ToolLine => ({
      text: item.text,
      anchorMs: item.anchor_ms,
      ...(item.key != null ? { key: item.key } : {}),
    });
    switch (message.type) {
      case "catch_up_result":
        if (tool?.tool !== "catch_up") return;
        this.setTool(
          {
            tool: "catch_up",
            minutes: tool.minutes,
            status: "ready",
            markedAtMs: message.to_ms,
            now: message.now ? line(message.now) : null,
            lines: [...message.alerts.map((alert) => ({ ...line(alert), alert: true })), ...message.bullets.map((bullet) => ({ ...line(bullet), alert: false }))],
          },
          LECTURE_TIMING.toolReady_ms,
        );
        return;
      case "catch_up_empty":
        if (tool?.tool !== "catch_up" || tool.status !== "asking") return;
        this.setTool({ tool: "catch_up", minutes: tool.minutes, status: message.reason }, LECTURE_TIMING.toolEmpty_ms);
        return;
      case "suggest_result":
        if (tool?.tool !== "suggest") return;
        this.setTool(
          {
            tool: "suggest",
            status: "ready",
            questions: message.questions.map((question) => ({ ...line(question), ...(question.quote != null ? { quote: question.quote } : {}) })),
          },
          LECTURE_TIMING.toolReady_ms,
        );
        return;
      case "suggest_empty":
        if (tool?.tool !== "suggest" || tool.status !== "asking") return;
        this.setTool({ tool: "suggest", status: message.reason }, LECTURE_TIMING.toolEmpty_ms);
        return;
    }
  }

  // ---- class over, mode, points, slides

  keepGoing() {
    if (!this.state.classOver) return;
    this.set({ classOver: null });
    this.capture.keepGoing().catch(logFailure("ask to keep recording"));
  }

  setMode(mode: SessionMode): boolean {
    const { mode: current, status } = this.state;
    if (!current || current.mode === mode || status !== "recording") return false;
    const now = this.clock.now();
    if (this.modeInFlightAt !== null && now - this.modeInFlightAt < LECTURE_TIMING.modeInFlight_ms) return false;
    if (this.modeAnsweredAt !== null && now - this.modeAnsweredAt < LECTURE_TIMING.modeAnswerGap_ms) return false;
    this.modeInFlightAt = now;
    this.capture.setMode(mode).catch(() => (this.modeInFlightAt = null));
    return true;
  }

  pinProfessor(segmentId: string) {
    this.capture.pinProfessor(segmentId).catch(logFailure("pin the professor's voice"));
  }

  expandHud() {
    if (!hudLive(this.state) || this.state.hudExpanded) return;
    this.set({ hudExpanded: true, pointsSeen: this.allPointIds(), hudHint: false });
  }

  collapseHud() {
    if (!this.state.hudExpanded) return;
    this.set({ hudExpanded: false, pointsSeen: this.allPointIds(), hudHint: false });
  }

  private allPointIds() {
    return (this.state.points?.items ?? []).map((item) => item.id);
  }

  slidesPicked(response: { decks: SlideDeck[] }) {
    this.set({ slides: { decks: response.decks }, switched: null, trouble: null });
  }

  slidesFailed(trouble: { kind: "pick" | "undo"; deckIds: string[] }) {
    this.set({ trouble });
  }

  dismissSwitch() {
    this.set({ switched: null, trouble: null });
  }
}

function applyCard(state: LectureState, card: CardMessage): Partial<LectureState> {
  const placement = placeCard(state, card);
  if (isThinking(card)) return placement === "new" ? { card, cardFeedback: null, cardAnswer: null } : {};
  const index = state.cards.findIndex((known) => sameKey(known, card));
  const cards = index === -1 ? [...state.cards, card] : state.cards.map((known, at) => (at === index ? card : known));
  if (placement === "new") return { cards, card, cardFeedback: null, cardAnswer: null, ...(card.trigger === "assist" ? { assist: "idle" as const } : {}) };
  if (placement === "shown") return { cards, card };
  return { cards };
}

function applyPoints(state: LectureState, message: MessageOf<"points">): Partial<LectureState> {
  if (state.mode?.mode !== "discussion") return { points: null, pointsSeen: [] };
  const ids = message.items.map((item) => item.id);
  const points = message.items.length === 0 && message.topic === "" ? null : { topic: message.topic, items: message.items, nudge: message.nudge, atMs: message.at_ms };
  return { points, pointsSeen: state.hudExpanded ? ids : state.pointsSeen.filter((id) => ids.includes(id)) };
}

function applySlideNow(state: LectureState, message: MessageOf<"slide_now">): Partial<LectureState> {
  const newest = state.slideMarks.at(-1);
  const patch: Partial<LectureState> = {};
  if (!newest || newest.deckId !== message.deck_id || newest.n !== message.n) {
    const atMs = state.transcript.paragraphs.at(-1)?.startMs ?? 0;
    patch.slideMarks = [...state.slideMarks, { deckId: message.deck_id, n: message.n, title: message.title, atMs }].slice(-MAX_SLIDE_MARKS);
  }
  const switched = state.switched;
  if (switched) {
    const seen = { deckId: message.deck_id, n: message.n };
    if (!switched.slide) patch.switched = { ...switched, slide: seen };
    else if (switched.slide.deckId !== seen.deckId || switched.slide.n !== seen.n) patch.switched = null;
  }
  return patch;
}
