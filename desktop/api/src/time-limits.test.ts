import { describe, expect, it } from "vitest";
import { ApiClient, type ServiceWatch } from "./client";
import { ApiError, SignInError, TimeoutError } from "./errors";
import type { ChatEvent } from "./records";
import { fetchWithin, RECORD_BOUNDS, type Schedule } from "./time-limits";

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

// A clock moved by the test; every step lets the request's promises run before the next timer.
function fakeClock() {
  let now = 0;
  let timers: { at: number; action: () => void }[] = [];
  const schedule: Schedule = (delay_ms, action) => {
    const timer = { at: now + delay_ms, action };
    timers.push(timer);
    return () => (timers = timers.filter((other) => other !== timer));
  };
  const advanceTo = async (end: number) => {
    for (;;) {
      await settle();
      const due = timers.filter((timer) => timer.at <= end).sort((a, b) => a.at - b.at)[0];
      if (!due) break;
      timers = timers.filter((timer) => timer !== due);
      now = due.at;
      due.action();
    }
    now = end;
    await settle();
  };
  return { schedule, advanceTo, pending: () => timers.length };
}

const json = (body: unknown, status = 200) => new Response(JSON.stringify(body), { status });
// Headers at once, then these bytes and nothing more.
const stalledBody = (text: string) =>
  new Response(new ReadableStream<Uint8Array>({ start: (controller) => controller.enqueue(new TextEncoder().encode(text)) }), { status: 200 });
const never = () => new Promise<Response>(() => undefined);

interface Run {
  outcome: () => unknown;
  signals: AbortSignal[];
}

// Starts one call on a client whose fetch answers with `answer` (at the clock's time `answer_at_ms` when given).
function start(call: (api: ApiClient) => Promise<unknown>, answer: () => Promise<Response> | Response, clock = fakeClock(), watch?: ServiceWatch): Run {
  const signals: AbortSignal[] = [];
  const fetch = (async (_url: string, init?: RequestInit) => {
    signals.push(init!.signal!);
    return answer();
  }) as unknown as typeof globalThis.fetch;
  const api = new ApiClient({ baseUrl: "http://svc.test", getToken: async () => "tok", fetch, schedule: clock.schedule, ...(watch ? { watch } : {}) });
  let result: unknown = "pending";
  call(api).then(
    (value) => (result = { value }),
    (failure: unknown) => (result = failure),
  );
  return { outcome: () => result, signals };
}

describe("every request has a time limit", () => {
  it.each([
    ["a read whose headers never come", (api: ApiClient) => api.getHome(), never, 10_000, "/home"],
    ["a read whose body stalls", (api: ApiClient) => api.listClasses(), () => stalledBody('{"classes":['), 20_000, "/classes"],
    ["a refusal whose body stalls", (api: ApiClient) => api.getTerms(), () => new Response(stalledBody("{").body, { status: 503 }), 20_000, "/account/terms"],
    ["a change without a record whose headers never come", (api: ApiClient) => api.deleteClass("c1"), never, 10_000, "/classes/c1"],
    ["a whole lecture, past the review's own 20 s limit", (api: ApiClient) => api.getLecture("l1"), never, 25_000, "/lectures/l1"],
    ["notes being written", (api: ApiClient) => api.writeNotes("l1"), never, 90_000, "/lectures/l1/notes"],
    ["a course file being uploaded", (api: ApiClient) => api.addMaterial({ class_id: "c1", title: "Week 1", kind: "pdf", url: null, pages: [{ n: 1, title: null, text: "x", notes: null }] }), never, 120_000, "/materials"],
    ["a chat answer that never starts", (api: ApiClient) => api.chat({ lecture_id: "l", chat_id: "c", message: "why?", history: [] }, () => undefined), never, 30_000, "/chat"],
  ])("fails %s with a TimeoutError at its bound and aborts the fetch", async (_case, call, answer, bound_ms, path) => {
    const clock = fakeClock();
    const run = start(call, answer, clock);
    await clock.advanceTo(bound_ms - 1);
    expect(run.outcome()).toBe("pending");
    await clock.advanceTo(bound_ms);
    expect(run.outcome()).toBeInstanceOf(TimeoutError);
    expect(run.outcome()).toMatchObject({ path, bound_ms });
    expect(run.signals[0]!.aborted).toBe(true);
    expect(clock.pending()).toBe(0);
  });

  it("leaves a slow answer that keeps within its bounds alone, and no timer behind", async () => {
    const clock = fakeClock();
    let answer!: (response: Response) => void;
    const run = start((api) => api.getPreferences(), () => new Promise<Response>((resolve) => (answer = resolve)), clock);
    await clock.advanceTo(9_999);
    answer(json({ sensitivity: "name" }));
    await clock.advanceTo(29_000);
    expect(run.outcome()).toEqual({ value: { sensitivity: "name" } });
    expect(clock.pending()).toBe(0);
  });

  it("lets a chat answer stream as long as its pieces keep coming, and fails it 45 s after the last", async () => {
    const clock = fakeClock();
    const events: ChatEvent[] = [];
    let push!: (text: string) => void;
    const body = new ReadableStream<Uint8Array>({ start: (controller) => (push = (text) => controller.enqueue(new TextEncoder().encode(text))) });
    const run = start((api) => api.chat({ lecture_id: "l", chat_id: "c", message: "why?", history: [] }, (event) => events.push(event)), () => new Response(body), clock);
    for (let at = 40_000; at <= 160_000; at += 40_000) {
      await clock.advanceTo(at);
      push(`data: {"type":"delta","text":"${at}"}\n\n`);
    }
    await clock.advanceTo(160_000 + 44_999);
    expect(run.outcome()).toBe("pending");
    expect(events).toHaveLength(4);
    await clock.advanceTo(160_000 + 45_000);
    expect(run.outcome()).toMatchObject({ name: "TimeoutError", path: "/chat", bound_ms: 45_000 });
  });

  it("reads the sign-in service's answers whole within the bounds", async () => {
    const clock = fakeClock();
    const stalled = fetchWithin(RECORD_BOUNDS, clock.schedule, (async () => stalledBody("{")) as unknown as typeof fetch);
    let failure: unknown = "pending";
    stalled("http://auth.test/auth/v1/token?grant_type=refresh_token", { method: "POST" }).catch((e: unknown) => (failure = e));
    await clock.advanceTo(20_000);
    expect(failure).toMatchObject({ name: "TimeoutError", path: "/auth/v1/token", bound_ms: 20_000 });

    const empty = fetchWithin(RECORD_BOUNDS, clock.schedule, (async () => new Response(null, { status: 204 })) as unknown as typeof fetch);
    expect((await empty("http://auth.test/auth/v1/logout")).status).toBe(204);
  });
});

describe("the service watch", () => {
  const refused = () => Promise.reject(new Error("signed out"));
  it.each([
    ["an answer", () => json({ sensitivity: "name" }), undefined, "answered", null],
    ["a refusal by status", () => json({ error: "busy" }, 503), undefined, "answered", ApiError],
    ["a forbidden answer", () => json({}, 403), undefined, "answered", ApiError],
    ["a refused sign-in", () => json({ error: "unauthorized" }, 401), undefined, "signInLost", ApiError],
    ["no token to be had", () => json({}), refused, "signInLost", SignInError],
    ["a network failure", () => Promise.reject(new TypeError("Failed to fetch")), undefined, "unreachable", TypeError],
    ["an answer that does not come", never, undefined, "unreachable", TimeoutError],
  ])("hears of %s", async (_case, answer, getToken, told, failure) => {
    const clock = fakeClock();
    const heard: string[] = [];
    const watch: ServiceWatch = { answered: () => heard.push("answered"), unreachable: () => heard.push("unreachable"), signInLost: () => heard.push("signInLost") };
    const fetch = (async () => answer()) as unknown as typeof globalThis.fetch;
    const api = new ApiClient({ baseUrl: "http://svc.test", getToken: getToken ?? (async () => "tok"), fetch, schedule: clock.schedule, watch });
    const result = api.getPreferences().then(
      () => null,
      (e: unknown) => e,
    );
    await clock.advanceTo(RECORD_BOUNDS.answer_ms);
    const outcome = await result;
    if (failure) expect(outcome).toBeInstanceOf(failure);
    else expect(outcome).toBeNull();
    expect(heard).toEqual([told]);
  });

  it("hears nothing of a call that got no answer while another call was answered", async () => {
    const clock = fakeClock();
    const heard: string[] = [];
    const watch: ServiceWatch = { answered: () => heard.push("answered"), unreachable: () => heard.push("unreachable"), signInLost: () => heard.push("signInLost") };
    const fetch = (async (url: string) => (url.endsWith("/account/terms") ? never() : json({ sensitivity: "name" }))) as unknown as typeof globalThis.fetch;
    const api = new ApiClient({ baseUrl: "http://svc.test", getToken: async () => "tok", fetch, schedule: clock.schedule, watch });
    const terms = api.getTerms().catch((e: unknown) => e);
    await api.getPreferences();
    await clock.advanceTo(RECORD_BOUNDS.answer_ms);
    expect(await terms).toBeInstanceOf(TimeoutError);
    expect(heard).toEqual(["answered"]);
  });

  it("hears nothing of a call its caller aborted", async () => {
    const heard: string[] = [];
    const abort = new AbortController();
    const fetch = ((_url: string, init: RequestInit) =>
      new Promise((_, reject) => init.signal!.addEventListener("abort", () => reject(new DOMException("aborted", "AbortError"))))) as unknown as typeof globalThis.fetch;
    const watch: ServiceWatch = { answered: () => heard.push("answered"), unreachable: () => heard.push("unreachable"), signInLost: () => heard.push("signInLost") };
    const api = new ApiClient({ baseUrl: "http://svc.test", getToken: async () => "tok", fetch, watch });
    const result = api.getLecture("l1", abort.signal).catch((e: unknown) => e);
    await settle();
    abort.abort();
    expect(await result).toMatchObject({ name: "AbortError" });
    expect(heard).toEqual([]);
  });
});
