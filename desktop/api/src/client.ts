import { z } from "zod";
import { readChatStream } from "./chat-stream";
import { apiErrorFrom, SignInError } from "./errors";
import * as records from "./records";
import type * as requests from "./requests";

export interface ApiClientOptions {
  baseUrl: string;
  getToken: () => Promise<string>;
  fetch?: typeof fetch;
  // Told of every answer that breaks its record, before the call fails with the schema error: the path without
  // its query (which may hold what the student searched for) and the schema's issues.
  onRejected?: (path: string, error: z.ZodError) => void;
}

type Verb = "GET" | "POST" | "PUT" | "DELETE";

interface RequestParts {
  body?: unknown;
  signal?: AbortSignal;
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

// The product service's REST API. No cache, retry or time-out: callers decide those.
export class ApiClient {
  private readonly base: string;
  private readonly getToken: () => Promise<string>;
  private readonly fetchImpl: typeof fetch | undefined;
  private readonly onRejected: ApiClientOptions["onRejected"];

  constructor(options: ApiClientOptions) {
    this.base = options.baseUrl.replace(/\/+$/, "") + "/v1";
    this.getToken = options.getToken;
    this.fetchImpl = options.fetch;
    this.onRejected = options.onRejected;
  }

  getHome = () => this.read("GET", "/home", records.homeData);
  setFollowupCompleted = (lecture_id: string, n: number, body: requests.FollowupChange) =>
    this.send("PUT", `/lectures/${segment(lecture_id)}/followups/${String(n)}`, { body });
  startLecture = (body: requests.LectureStart) => this.read("POST", "/lectures", records.lectureTicket, { body });
  getLecture = (lecture_id: string, signal?: AbortSignal) =>
    this.read("GET", `/lectures/${segment(lecture_id)}`, records.lecture, { signal });
  writeNotes = (lecture_id: string) => this.read("POST", `/lectures/${segment(lecture_id)}/notes`, records.notesAnswer);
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
  addMaterial = (body: requests.MaterialUpload) => this.read("POST", "/materials", records.ownMaterial, { body });
  deleteMaterial = (material_id: string) => this.send("DELETE", `/materials/${segment(material_id)}`);

  deleteAccount = () => this.send("DELETE", "/account");
  exportAccount = () => this.read("POST", "/account/export", records.expiringLink);
  getTerms = () => this.read("GET", "/account/terms", records.termsStatus);
  agreeToTerms = (body: requests.TermsAgreement) => this.read("POST", "/account/terms", records.termsStatus, { body });

  getLms = () => this.read("GET", "/lms", records.lmsStatus);
  pairLms = () => this.read("POST", "/lms/pairing", records.expiringLink);
  importLms = (body: requests.LmsImport) => this.read("POST", "/lms/import", records.classList, { body });
  updateLms = () => this.read("POST", "/lms/update", records.lmsUpdate);
  disconnectLms = () => this.send("DELETE", "/lms");
  listConnectedApps = () => this.read("GET", "/connections", records.appList);
  removeConnectedApp = (client_id: string) => this.send("DELETE", `/connections/${segment(client_id)}`);
  sendUsage = (body: requests.UsageReport) => this.read("POST", "/usage", records.usageReceipt, { body });

  // Sends a chat question and delivers the answer's events in order; completes when the stream ends.
  async chat(body: requests.ChatRequest, onEvent: (event: records.ChatEvent) => void, signal?: AbortSignal) {
    const response = await this.request("POST", "/chat", { body, signal });
    await readChatStream(response.body, onEvent);
  }

  private classChange(class_id: string, what: string, body: unknown) {
    return this.read("PUT", `/classes/${segment(class_id)}/${what}`, records.classRecord, { body });
  }

  private async read<S extends z.ZodType>(verb: Verb, path: string, schema: S, parts: RequestParts = {}) {
    const response = await this.request(verb, path, parts);
    try {
      return schema.parse(await answerBody(response)) as z.output<S>;
    } catch (failure) {
      if (failure instanceof z.ZodError) this.onRejected?.(path.split("?")[0] ?? path, failure);
      throw failure;
    }
  }

  // A call whose answer has no record: the body is left unread.
  private async send(verb: Verb, path: string, parts: RequestParts = {}): Promise<void> {
    await this.request(verb, path, parts);
  }

  private async request(verb: Verb, path: string, parts: RequestParts): Promise<Response> {
    const token = await this.token();
    const headers: Record<string, string> = { authorization: `Bearer ${token}` };
    const init: RequestInit = { method: verb, headers };
    if (parts.body !== undefined) {
      headers["content-type"] = "application/json";
      init.body = JSON.stringify(parts.body);
    }
    if (parts.signal) init.signal = parts.signal;
    const fetchImpl = this.fetchImpl ?? globalThis.fetch.bind(globalThis);
    const response = await fetchImpl(this.base + path, init);
    if (!response.ok) throw await apiErrorFrom(response, path);
    return response;
  }

  private async token(): Promise<string> {
    try {
      return await this.getToken();
    } catch (failure) {
      // A network failure is told apart from a missing sign-in, so callers can say "offline".
      if (failure instanceof TypeError) throw failure;
      throw new SignInError(failure);
    }
  }
}
