import { createStore, type StoreApi } from "zustand/vanilla";
import type { ApiClient } from "@tarvik/api/client";
import { cleanText, cutUtf16 } from "@tarvik/api/clean-text";
import type { ChatEvent, ChatSummary, ChatThread } from "@tarvik/api/records";
import type { ChatRequest } from "@tarvik/api/requests";
import type { WebSource } from "@tarvik/api/fields";
import { plainText } from "./answer-shape";

export type TurnStatus = "streaming" | "done" | "failed";

export interface Turn {
  id: string;
  role: "student" | "assistant";
  text: string;
  status: TurnStatus;
  citationsMs: number[];
  inventedMs: number[];
  web: boolean;
  sources: WebSource[];
}

export interface ChatState {
  lectureId: string | null;
  chatId: string;
  chats: ChatSummary[];
  draft: string;
  turns: Turn[];
  busy: boolean;
}

export type ChatApi = Pick<ApiClient, "chat" | "listChats" | "getChat">;

// The history sent with a question: the newest done turns, each cut to the service's limit.
export const HISTORY_TURNS = 8;
export const HISTORY_TURN_MAX_UNITS = 8000;
export const QUESTION_MAX_UNITS = 2000;

// A question as the service takes it: clean text, at most 2000 code units, trimmed.
export function cleanQuestion(text: string): string {
  return cutUtf16(cleanText(text).trim(), QUESTION_MAX_UNITS).trim();
}

const newTurn = (id: string, role: Turn["role"], text: string, status: TurnStatus): Turn => ({
  id,
  role,
  text,
  status,
  citationsMs: [],
  inventedMs: [],
  web: false,
  sources: [],
});

// The chats of one lecture: the open chat's turns, the streamed answer, the lecture's chat list.
export class ChatModel {
  readonly store: StoreApi<ChatState>;
  private questionCount = 0;
  private running: AbortController | null = null;
  // Raised whenever the open chat changes; answers for an older chat land nowhere.
  private chatGeneration = 0;

  constructor(
    private readonly api: ChatApi,
    private readonly newId: () => string = () => crypto.randomUUID(),
  ) {
    this.store = createStore<ChatState>(() => ({ lectureId: null, chatId: this.newId(), chats: [], draft: "", turns: [], busy: false }));
  }

  get state(): ChatState {
    return this.store.getState();
  }

  open(lectureId: string) {
    if (this.state.lectureId === lectureId) {
      void this.readChats();
      return;
    }
    this.reset(lectureId, []);
    void this.readChats();
  }

  newChat() {
    this.reset(this.state.lectureId, this.state.chats);
  }

  async openChat(id: string) {
    if (id === this.state.chatId) return;
    this.reset(this.state.lectureId, this.state.chats, id);
    const generation = this.chatGeneration;
    let thread: ChatThread;
    try {
      thread = await this.api.getChat(id);
    } catch {
      return; // the chat stays empty
    }
    if (generation !== this.chatGeneration) return;
    const turns = thread.chat.turns.map((turn, index, all): Turn => {
      const answerAfter = turn.role === "student" ? all[index + 1] : undefined;
      return {
        ...newTurn(`${id}:${index}`, turn.role, turn.text, "done"),
        citationsMs: turn.citations_ms,
        inventedMs: turn.invented_ms,
        sources: turn.sources,
        web: turn.role === "student" ? (answerAfter?.role === "assistant" && answerAfter.sources.length > 0) : turn.sources.length > 0,
      };
    });
    this.store.setState({ turns });
  }

  setDraft(text: string) {
    this.store.setState({ draft: text });
  }

  async ask(text?: string) {
    const { lectureId, busy, draft, turns, chatId } = this.state;
    const fromDraft = text === undefined;
    const question = cleanQuestion(text ?? draft);
    if (lectureId === null || busy || question === "") return;
    const history = turns
      .filter((turn) => turn.status === "done")
      .map((turn) => ({ role: turn.role, content: historyText(turn) }))
      .filter((turn) => turn.content !== "")
      .slice(-HISTORY_TURNS);
    const k = this.questionCount;
    this.questionCount += 2;
    const answerId = String(k);
    this.store.setState({
      turns: [...turns, newTurn(`${k}q`, "student", question, "done"), newTurn(answerId, "assistant", "", "streaming")],
      busy: true,
      ...(fromDraft ? { draft: "" } : {}),
    });
    const generation = this.chatGeneration;
    const controller = new AbortController();
    this.running = controller;
    const request: ChatRequest = { lecture_id: lectureId, chat_id: chatId, message: question, history };
    try {
      await this.api.chat(request, (event) => this.take(answerId, generation, event), controller.signal);
    } catch {
      this.update(answerId, generation, (turn) => (turn.status === "streaming" ? { ...turn, status: "failed" } : turn));
    }
    this.update(answerId, generation, (turn) => (turn.status === "streaming" ? { ...turn, status: "failed" } : turn));
    if (this.running === controller) this.running = null;
    if (generation === this.chatGeneration) this.store.setState({ busy: false });
    void this.readChats();
  }

  retry() {
    const { busy, turns } = this.state;
    const failed = turns.at(-1);
    const question = turns.at(-2);
    if (busy || failed?.status !== "failed" || failed.role !== "assistant" || question?.role !== "student") return;
    this.store.setState({ turns: turns.slice(0, -2) });
    void this.ask(question.text);
  }

  private take(id: string, generation: number, event: ChatEvent) {
    this.update(id, generation, (turn) => {
      if (turn.status !== "streaming") return turn;
      switch (event.type) {
        case "delta":
          return { ...turn, text: turn.text + event.text };
        case "done":
          return {
            ...turn,
            status: "done",
            citationsMs: event.citations_ms,
            inventedMs: event.invented_ms,
            sources: event.sources,
            web: event.sources.length > 0,
          };
        case "error":
          return { ...turn, status: "failed" };
      }
    });
  }

  private update(id: string, generation: number, change: (turn: Turn) => Turn) {
    if (generation !== this.chatGeneration) return;
    this.store.setState((state) => ({ turns: state.turns.map((turn) => (turn.id === id ? change(turn) : turn)) }));
  }

  private reset(lectureId: string | null, chats: ChatSummary[], chatId: string = this.newId()) {
    this.running?.abort();
    this.running = null;
    this.chatGeneration++;
    this.store.setState({ lectureId, chatId, chats, draft: lectureId === this.state.lectureId ? this.state.draft : "", turns: [], busy: false });
  }

  private async readChats() {
    const lectureId = this.state.lectureId;
    if (lectureId === null) return;
    try {
      const { chats } = await this.api.listChats(lectureId);
      if (this.state.lectureId === lectureId) this.store.setState({ chats });
    } catch {
      // The list keeps what it showed.
    }
  }
}

function historyText(turn: Turn): string {
  const text = turn.role === "assistant" ? plainText(turn.text) : turn.text;
  return cutUtf16(cleanText(text), HISTORY_TURN_MAX_UNITS);
}
