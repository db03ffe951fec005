import { z } from "zod";
import { readChatStream } from "./chat-stream";
import { apiErrorFrom, isSignInLost, isUnreachable, SignInError } from "./errors";
import * as records from "./records";
import type * as requests from "./requests";
import { CHAT_BOUNDS, LECTURE_BOUNDS, piecesWithin, realSchedule, RECORD_BOUNDS, TimeLimit, UPLOAD_BOUNDS, WORK_BOUNDS, type Bounds, type Schedule } from "./time-limits";

// What the client learns of the service as its calls end, for the one notice the main window shows.
export interface ServiceWatch {
  // An answer came (any status but 401).
  answered(): void;
  // The network failed or an answer did not come within its bound.
  unreachable(): void;
  // The service refused the sign-in (401), or no token could be had.
  signInLost(): void;
}

export interface ApiClientOptions {
  baseUrl: string;
  getToken: () => Promise<string>;
  fetch?: typeof fetch;
  schedule?: Schedule;
  watch?: ServiceWatch;
  // Told of every answer that breaks its record, before the call fails with the schema error: the path without
  // its query (which may hold what the student searched for) and the schema's issues.
  onRejected?: (path: string, error: z.ZodError) => void;
}

type Verb = "GET" | "POST" | "PUT" | "DELETE";

interface RequestParts {
  body?: unknown;
  signal?: AbortSignal;
  bounds?: Bounds;
}

const segment = encodeURIComponent;

// A 2xx answer that is not JSON at all fails like one that breaks its record: with the schema error.
async function answerBody(response: Response): Promise<unknown> {
  const text = await response.text();
  try {
    return JSON.parse(text) as unknown;
  } catch {
    throw new z.ZodError([{ code: "custom", message: "the answer is not JSON", path: [], input: text }]);
  }
}

// The product service's REST API. No cache or retry: callers decide those. Every request has a time limit (Bounds),
// so an answer that never finishes fails like an unreachable service instead of hanging its caller.
export class ApiClient {
  private readonly base: string;
  private readonly getToken: () => Promise<string>;
  private readonly fetchImpl: typeof fetch | undefined;
  private readonly onRejected: ApiClientOptions["onRejected"];
  private readonly schedule: Schedule;
  private readonly watch: ServiceWatch | undefined;
  // Answers heard so far: a call that failed for want of an answer while others were answered says nothing of
  // the service as a whole (one slow endpoint is not an offline service).
  private answers = 0;

  constructor(options: ApiClientOptions) {
    this.base = options.baseUrl.replace(/\/+$/, "") + "/v1";
    this.getToken = options.getToken;
    this.fetchImpl = options.fetch;
    this.onRejected = options.onRejected;
    this.schedule = options.schedule ?? realSchedule;
    this.watch = options.watch;
  }

  getHome = () => this.read("GET", "/home", records.homeData);
  setFollowupCompleted = (lecture_id: string, n: number, body: requests.FollowupChange) =>
    this.send("PUT", `/lectures/${segment(lecture_id)}/followups/${String(n)}`, { body });
  startLecture = (body: requests.LectureStart) => this.read("POST", "/lectures", records.lectureTicket, { body });
  getLecture = (lecture_id: string, signal?: AbortSignal) =>
    this.read("GET", `/lectures/${segment(lecture_id)}`, records.lecture, { signal, bounds: LECTURE_BOUNDS });
  writeNotes = (lecture_id: string) =>
    this.read("POST", `/lectures/${segment(lecture_id)}/notes`, records.notesAnswer, { bounds: WORK_BOUNDS });
  listChats = (lecture_id: string) => this.read("GET", `/lectures/${segment(lecture_id)}/chats`, records.chatList);
  getChat = (chat_id: string) => this.read("GET", `/chats/${segment(chat_id)}`, records.chatThread);
  deleteLecture = (lecture_id: string) => this.send("DELETE", `/lectures/${segment(lecture_id)}`);

  getName = () => this.read("GET", "/me/name", records.nameRecord);
  putName = (body: requests.NameBody) => this.read("PUT", "/me/name", records.nameRecord, { body });
  getPreferences = () => this.read("GET", "/me/preferences", records.preferences);
  putPreferences = (body: requests.PreferencesBody) =>
    this.read("PUT", "/me/preferences", records.preferences, { body });

  listClasses = () => this.read("GET", "/classes", records.classList);
  addClass = (body: requests.ClassCreation) => this.read("POST", "/classes", records.classRecord, { body });
  putClassSchedule = (class_id: string, body: requests.ClassScheduleChange) => this.classChange(class_id, "schedule", body);
  putClassVenue = (class_id: string, body: requests.ClassVenueChange) => this.classChange(class_id, "venue", body);
  putClassMode = (class_id: string, body: requests.ClassModeChange) => this.classChange(class_id, "mode", body);
  putClassTone = (class_id: string, body: requests.ClassToneChange) => this.classChange(class_id, "tone", body);
  putClassName = (class_id: string, body: requests.ClassNameChange) => this.classChange(class_id, "name", body);
  putClassLook = (class_id: string, body: requests.ClassLookChange) => this.classChange(class_id, "look", body);
  deleteClass = (class_id: string) => this.send("DELETE", `/classes/${segment(class_id)}`);
  listClassLectures = (class_id: string) =>
    this.read("GET", `/classes/${segment(class_id)}/lectures`, records.lectureList);
  searchClass = (class_id: string, query: string) =>
    this.read("GET", `/classes/${segment(class_id)}/search?q=${segment(query)}`, records.searchHits);

  getClassSlides = (class_id: string) => this.read("GET", `/classes/${segment(class_id)}/slides`, records.deckGuess);
  pickLectureSlides = (lecture_id: string, body: requests.DeckPickBody) =>
    this.read("PUT", `/lectures/${segment(lecture_id)}/slides`, records.deckPick, { body });
  getLectureSlides = (lecture_id: string) =>
    this.read("GET", `/lectures/${segment(lecture_id)}/slides`, records.lectureSlides);
  addMaterial = (body: requests.MaterialUpload) =>
    this.read("POST", "/materials", records.ownMaterial, { body, bounds: UPLOAD_BOUNDS });
  deleteMaterial = (material_id: string) => this.send("DELETE", `/materials/${segment(material_id)}`);

  deleteAccount = () => this.send("DELETE", "/account");
  exportAccount = () => this.read("POST", "/account/export", records.expiringLink, { bounds: WORK_BOUNDS });
  getTerms = () => this.read("GET", "/account/terms", records.termsStatus);
  agreeToTerms = (body: requests.TermsAgreement) => this.read("POST", "/account/terms", records.termsStatus, { body });

  getLms = () => this.read("GET", "/lms", records.lmsStatus);
  pairLms = () => this.read("POST", "/lms/pairing", records.expiringLink);
  importLms = (body: requests.LmsImport) => this.read("POST", "/lms/import", records.classList, { body, bounds: WORK_BOUNDS });
  updateLms = () => this.read("POST", "/lms/update", records.lmsUpdate, { bounds: WORK_BOUNDS });
  disconnectLms = () => this.send("DELETE", "/lms");
  listConnectedApps = () => this.read("GET", "/connections", records.appList);
  removeConnectedApp = (client_id: string) => this.send("DELETE", `/connections/${segment(client_id)}`);
  sendUsage = (body: requests.UsageReport) => this.read("POST", "/usage", records.usageReceipt, { body });

  // Sends a chat question and delivers the answer's events in order; completes when the stream ends.
  chat(body: requests.ChatRequest, onEvent: (event: records.ChatEvent) => void, signal?: AbortSignal) {
    return this.exchange("POST", "/chat", { body, signal, bounds: CHAT_BOUNDS }, (response, limit) =>
      readChatStream(response.body && piecesWithin(response.body, limit, CHAT_BOUNDS.read_ms), onEvent),
    );
  }

  private classChange(class_id: string, what: string, body: unknown) {
    return this.read("PUT", `/classes/${segment(class_id)}/${what}`, records.classRecord, { body });
  }

  private read<S extends z.ZodType>(verb: Verb, path: string, schema: S, parts: RequestParts = {}) {
    return this.exchange(verb, path, parts, async (response, limit) => {
      limit.set((parts.bounds ?? RECORD_BOUNDS).read_ms);
      try {
        return schema.parse(await limit.within(answerBody(response))) as z.output<S>;
      } catch (failure) {
        if (failure instanceof z.ZodError) this.onRejected?.(path.split("?")[0] ?? path, failure);
        throw failure;
      }
    });
  }

  // A call whose answer has no record: the body is left unread.
  private send(verb: Verb, path: string, parts: RequestParts = {}): Promise<void> {
    return this.exchange(verb, path, parts, async () => undefined);
  }

  // One request under its time limit; `use` reads the answer of a 2xx status. Its outcome is told to the watch.
  private async exchange<T>(verb: Verb, path: string, parts: RequestParts, use: (response: Response, limit: TimeLimit) => Promise<T>): Promise<T> {
    const bounds = parts.bounds ?? RECORD_BOUNDS;
    const limit = new TimeLimit(this.schedule, path, parts.signal);
    const answersBefore = this.answers;
    try {
      const token = await this.token();
      const headers: Record<string, string> = { authorization: `Bearer ${token}` };
      const init: RequestInit = { method: verb, headers, signal: limit.signal };
      if (parts.body !== undefined) {
        headers["content-type"] = "application/json";
        init.body = JSON.stringify(parts.body);
      }
      const fetchImpl = this.fetchImpl ?? globalThis.fetch.bind(globalThis);
      limit.set(bounds.answer_ms);
      const response = await limit.within(fetchImpl(this.base + path, init));
      if (response.status !== 401) {
        this.answers++;
        this.watch?.answered();
      }
      if (!response.ok) {
        limit.set(bounds.read_ms);
        throw await limit.within(apiErrorFrom(response, path));
      }
      return await use(response, limit);
    } catch (failure) {
      if (isSignInLost(failure)) this.watch?.signInLost();
      else if (isUnreachable(failure) && this.answers === answersBefore) this.watch?.unreachable();
      throw failure;
    } finally {
      limit.clear();
    }
  }

  private async token(): Promise<string> {
    try {
      return await this.getToken();
    } catch (failure) {
      // A network failure or a sign-in service that did not answer in time is told apart from a missing sign-in,
      // so callers can say "offline".
      if (isUnreachable(failure)) throw failure;
      throw new SignInError(failure);
    }
  }
}
