import { describe, expect, it } from "vitest";
import { ZodError } from "zod";
import { ApiClient } from "./client";
import { ApiError, SignInError } from "./errors";
import type { ChatEvent } from "./records";

interface Sent {
  url: string;
  init: RequestInit;
}

// A fetch that records what it was asked and answers with the given response.
function fakeFetch(answer: () => Response | Promise<Response>) {
  const sent: Sent[] = [];
  const fetch = async (url: string | URL | Request, init?: RequestInit) => {
    sent.push({ url: String(url), init: init ?? {} });
    return answer();
  };
  return { sent, fetch: fetch as typeof globalThis.fetch };
}

const json = (body: unknown, status = 200) =>
  new Response(JSON.stringify(body), { status, headers: { "content-type": "application/json" } });

function client(answer: () => Response | Promise<Response>, getToken = async () => "tok") {
  const fake = fakeFetch(answer);
  return { api: new ApiClient({ baseUrl: "http://svc.test//", getToken, fetch: fake.fetch }), sent: fake.sent };
}

describe("ApiClient requests", () => {
  it("sends to one slash before v1 with the bearer token, and a JSON body only where there is one", async () => {
    const { api, sent } = client(() => json({ sensitivity: "name" }));
    await api.getPreferences();
    await api.putPreferences({ sensitivity: "name" });
    expect(sent[0]!.url).toBe("http://svc.test/v1/me/preferences");
    expect(sent[0]!.init.headers).toEqual({ authorization: "Bearer tok" });
    expect(sent[0]!.init.body).toBeUndefined();
    expect(sent[1]!.init).toMatchObject({
      method: "PUT",
      headers: { authorization: "Bearer tok", "content-type": "application/json" },
      body: '{"sensitivity":"name"}',
    });
  });

  it.each([
    ["a query with a space, an ampersand and a number sign", (api: ApiClient) => api.searchClass("c/1", "eigen values & #3"), "/v1/classes/c%2F1/search?q=eigen%20values%20%26%20%233"],
    ["the follow-up number as a plain decimal", (api: ApiClient) => api.setFollowupCompleted("l 1", 12, { completed: true, text: "", anchor_ms: 0 }), "/v1/lectures/l%201/followups/12"],
    ["a connected app's client id", (api: ApiClient) => api.removeConnectedApp("app.one~x"), "/v1/connections/app.one~x"],
  ])("encodes %s", async (_case, call, path) => {
    const { api, sent } = client(() => json({ hits: [] }));
    await call(api);
    expect(sent[0]!.url).toBe("http://svc.test" + path);
  });

  it("does not read the body of a call without a result record", async () => {
    const answer = new Response("not json at all", { status: 200 });
    const { api } = client(() => answer);
    await api.deleteClass("c1");
    expect(answer.bodyUsed).toBe(false);
  });

  it.each([
    ["breaks its record", () => json({ classes: [{ id: "" }] })],
    ["is not JSON at all", () => new Response("<html>gateway</html>", { status: 200 })],
    ["is empty", () => new Response("", { status: 200 })],
  ])("fails a call whose answer %s with the schema error", async (_case, answer) => {
    const { api } = client(answer);
    await expect(api.listClasses()).rejects.toBeInstanceOf(ZodError);
  });

  it("passes a network failure of the token source through and wraps every other", async () => {
    const offline = new TypeError("Failed to fetch");
    await expect(client(() => json({}), () => Promise.reject(offline)).api.getHome()).rejects.toBe(offline);
    const refused = new Error("signed out");
    const failure = await client(() => json({}), () => Promise.reject(refused)).api.getHome().catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(SignInError);
    expect(failure).toMatchObject({ message: "no token for the request", reason: refused });
  });

  it("aborts the fetch of getLecture when its caller aborts", async () => {
    const abort = new AbortController();
    const { api, sent } = client(() => {
      abort.abort();
      return json({});
    });
    await api.getLecture("l1", abort.signal).catch(() => undefined);
    expect(sent[0]!.init.signal?.aborted).toBe(true);
  });
});

describe("ApiError", () => {
  it.each([
    ["a refusal code", () => json({ error: "too_many_live" }, 409), 409, "too_many_live"],
    ["a body that is not JSON", () => new Response("<html>busy</html>", { status: 503 }), 503, null],
    ["an error that is not text", () => json({ error: 5 }, 400), 400, null],
    ["a JSON array", () => json(["error"], 400), 400, null],
    ["an empty body", () => new Response(null, { status: 401 }), 401, null],
    [
      "a body that fails while read",
      () =>
        new Response(new ReadableStream({ pull: (controller) => controller.error(new Error("reset")) }), { status: 500 }),
      500,
      null,
    ],
  ])("reads %s", async (_case, answer, status, code) => {
    const failure = await client(answer).api.startLecture({ class_id: "c1", venue: "room" }).catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(ApiError);
    expect(failure).toMatchObject({ status, code, path: "/lectures", message: `/lectures answered ${status}` });
  });

  it("names the path with its query", async () => {
    const failure = await client(() => json({}, 404)).api.searchClass("c1", "a b").catch((e: unknown) => e);
    expect(failure).toMatchObject({ path: "/classes/c1/search?q=a%20b", message: "/classes/c1/search?q=a%20b answered 404" });
  });
});

describe("ApiClient.chat", () => {
  it("raises ApiError before any event on a refused question", async () => {
    const events: ChatEvent[] = [];
    const chat = client(() => json({ error: "too_many_questions" }, 429)).api.chat(
      { lecture_id: "l", chat_id: "c", message: "why?", history: [] },
      (event) => events.push(event),
    );
    await expect(chat).rejects.toMatchObject({ status: 429, code: "too_many_questions" });
    expect(events).toEqual([]);
  });

  it("delivers the streamed events in order", async () => {
    const body = 'data: {"type":"delta","text":"A"}\n\ndata: {"type":"error","reason":"no_transcript"}\n\n';
    const events: ChatEvent[] = [];
    await client(() => new Response(body, { status: 200 })).api.chat(
      { lecture_id: "l", chat_id: "c", message: "why?", history: [] },
      (event) => events.push(event),
    );
    expect(events).toEqual([
      { type: "delta", text: "A" },
      { type: "error", reason: "no_transcript" },
    ]);
  });
});
