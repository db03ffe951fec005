import assert from "node:assert/strict";
import { after, before, beforeEach, describe, it } from "node:test";
import { ApiClient } from "@tarvik/api/client";
import { ApiError, TimeoutError } from "@tarvik/api/errors";
import { realSchedule } from "@tarvik/api/time-limits";
import type { ChatEvent } from "@tarvik/api/records";
import type { Fault } from "./faults.ts";
import { cutAt } from "./faults.ts";
import { startDevServer } from "./test-server.ts";

describe("fault injection per route", () => {
  let dev: Awaited<ReturnType<typeof startDevServer>>;
  let api: ApiClient;
  const inject = async (fault: Fault) => {
    const answer = await fetch(dev.base + "/dev/faults", { method: "POST", body: JSON.stringify(fault) });
    assert.equal(answer.status, 204);
  };
  before(async () => {
    dev = await startDevServer();
    api = new ApiClient({ baseUrl: dev.base, getToken: async () => "dev:phase-0-student" });
  });
  beforeEach(() => fetch(dev.base + "/dev/faults", { method: "DELETE" }));
  after(() => dev.close());

  it("answers with a status and an error code, for the given number of requests", async () => {
    await inject({ route: "POST /v1/lectures", status: 409, code: "too_many_live", times: 1 });
    await assert.rejects(api.startLecture({ class_id: "class-linalg", venue: "room" }), (e: unknown) => e instanceof ApiError && e.status === 409 && e.code === "too_many_live");
    assert.equal((await api.startLecture({ class_id: "class-linalg", venue: "room" })).role, "source");
  });

  it("sends a body that breaks the record's schema", async () => {
    await inject({ route: "GET /v1/classes", body: '{"classes":[{"id":"","name":"x"}]}' });
    await assert.rejects(api.listClasses(), (e: unknown) => !(e instanceof ApiError) && e instanceof Error);
  });

  it("drops the connection, which the client sees as a network failure", async () => {
    await inject({ route: "GET /v1/home", drop: true });
    await assert.rejects(api.getHome(), TypeError);
  });

  it("stalls an answer part-way, which the client ends at its time limit", async () => {
    // The client's bounds, a hundred times shorter.
    const hasty = new ApiClient({ baseUrl: dev.base, getToken: async () => "dev:phase-0-student", schedule: (ms, action) => realSchedule(ms / 100, action) });
    await inject({ route: "GET /v1/classes", stall_after: 12, times: 1 });
    await assert.rejects(hasty.listClasses(), (e: unknown) => e instanceof TimeoutError && e.bound_ms === 20_000);
    await inject({ route: "GET /v1/classes", stall_after: 0, times: 1 });
    await assert.rejects(hasty.listClasses(), (e: unknown) => e instanceof TimeoutError && e.path === "/classes");
    assert.ok((await hasty.listClasses()).classes.length > 0);
  });

  it("answers after a delay", async () => {
    await inject({ route: "GET /v1/me/preferences", delay_ms: 50 });
    const started = performance.now();
    assert.equal((await api.getPreferences()).sensitivity, "name+questions");
    assert.ok(performance.now() - started >= 45);
  });

  it("splits a chat stream anywhere and the client still reads each event once", async () => {
    const question = { lecture_id: "lec-linalg-1", chat_id: "chat-split", message: "Why the zero vector?", history: [] };
    const whole: ChatEvent[] = [];
    await api.chat(question, (e) => whole.push(e));
    await inject({ route: "POST /v1/chat", split: [1, 2, 3, 5, 8, 13, 21, 34, 55, 89, 144] });
    const split: ChatEvent[] = [];
    await api.chat(question, (e) => split.push(e));
    assert.deepEqual(split, whole);
  });

  it("breaks off a chat stream part-way, which the client sees as a network failure after the first events", async () => {
    await inject({ route: "POST /v1/chat", drop_after: 80 });
    const seen: ChatEvent[] = [];
    const question = { lecture_id: "lec-linalg-1", chat_id: "chat-drop", message: "Why the zero vector?", history: [] };
    await assert.rejects(api.chat(question, (e) => seen.push(e)), TypeError);
    assert.ok(seen.length >= 1 && seen.every((e) => e.type === "delta"));
  });

  it("refuses a fault it cannot read", async () => {
    const answer = await fetch(dev.base + "/dev/faults", { method: "POST", body: JSON.stringify({ route: "GET /v1/home", status: 42 }) });
    assert.equal(answer.status, 400);
  });

  it("cuts bytes at in-range offsets only", () => {
    const pieces = cutAt(Buffer.from("abcdef"), [4, 0, 2, 2, 9]).map(String);
    assert.deepEqual(pieces, ["ab", "cd", "ef"]);
  });
});
