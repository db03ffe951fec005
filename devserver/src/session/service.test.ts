import assert from "node:assert/strict";
import { once } from "node:events";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import http from "node:http";
import { after, before, describe, it } from "node:test";
import { WebSocket } from "ws";
import { ApiClient } from "@tarvik/api/client";
import { startDevServer } from "../test-server.ts";
import { attachSessionService, type SessionService } from "./index.ts";

// The session stand-in as the development server runs it: a hello must name a lecture started through REST.
describe("the session stand-in on the development server", () => {
  let dev: Awaited<ReturnType<typeof startDevServer>>;
  let service: SessionService;
  let api: ApiClient;
  const recordDir = fs.mkdtempSync(path.join(os.tmpdir(), "tarvik-session-test-"));
  before(async () => {
    dev = await startDevServer();
    service = attachSessionService(dev.server, { store: dev.store, recordDir });
    api = new ApiClient({ baseUrl: dev.base + "/", getToken: async () => "dev:phase-0-student" });
  });
  after(async () => {
    service.close();
    await dev.close();
    fs.rmSync(recordDir, { recursive: true, force: true });
  });

  async function hello(session: string, lecture_id: string, token: string): Promise<WebSocket> {
    const socket = new WebSocket(`${dev.base.replace(/^http/, "ws")}/v1/session?session=${encodeURIComponent(session)}`);
    await once(socket, "open");
    socket.send(JSON.stringify({ type: "hello", lecture_id, token }));
    return socket;
  }

  it("accepts the hello of a started lecture with a state message", async () => {
    const ticket = await api.startLecture({ class_id: "class-linalg", venue: "room" });
    const socket = await hello(ticket.session_id, ticket.lecture_id, ticket.session_token);
    const [data] = await once(socket, "message");
    assert.deepEqual(JSON.parse(String(data)), {
      type: "state", role: "source", session_id: ticket.session_id, timeline_offset_ms: 0,
    });
    socket.close();
    await once(socket, "close");
  });

  it("refuses a hello whose token does not match with close 1008", async () => {
    const socket = await hello("session-x", "lec-linalg-1", "not-the-token");
    const [code, reason] = await once(socket, "close");
    assert.equal(code, 1008);
    assert.equal(String(reason), "unknown lecture or token");
  });
});

// The development server's own session service, scripted and read back through its /dev aids.
describe("the development server's session aids", () => {
  let dev: Awaited<ReturnType<typeof startDevServer>>;
  let api: ApiClient;
  before(async () => {
    dev = await startDevServer({ sessions: true });
    api = new ApiClient({ baseUrl: dev.base + "/", getToken: async () => "dev:phase-0-student" });
  });
  after(() => dev.close());

  it("gives the next session its script, answers a request with the scripted replies and lists the records", async () => {
    const card = { type: "card", trigger: "assist", at_ms: 1000, concept: "Bases", context: "", fragments: [], answer: "A basis spans." };
    const scripted = await fetch(`${dev.base}/dev/sessions/next`, { method: "POST", body: JSON.stringify({ feed: [], replies: { assist: [card] } }) });
    assert.equal(scripted.status, 204);
    const ticket = await api.startLecture({ class_id: "class-linalg", venue: "room" });
    const socket = new WebSocket(`${dev.base.replace(/^http/, "ws")}/v1/session?session=${ticket.session_id}`);
    await once(socket, "open");
    socket.send(JSON.stringify({ type: "hello", lecture_id: ticket.lecture_id, token: ticket.session_token }));
    await once(socket, "message");  // the state
    socket.send(JSON.stringify({ type: "assist" }));
    const [reply] = await once(socket, "message");
    assert.deepEqual(JSON.parse(String(reply)), card);
    const records = (await (await fetch(`${dev.base}/dev/sessions`)).json()) as Record<string, { requests: { answered: boolean }[] }>;
    assert.deepEqual(records[ticket.session_id]!.requests.map((request) => request.answered), [true]);
    // The client's stop ends the lecture, so the student can start the next one.
    socket.send(JSON.stringify({ type: "stop" }));
    const [ended] = await once(socket, "message");
    assert.deepEqual(JSON.parse(String(ended)), { type: "ended", reason: "stopped" });
    assert.equal((await api.getLecture(ticket.lecture_id)).status, "ended");
    const next = await api.startLecture({ class_id: "class-linalg", venue: "room" });
    assert.notEqual(next.lecture_id, ticket.lecture_id);
    socket.close();
    await once(socket, "close");
  });

  it("refuses a script that is not an object", async () => {
    const refused = await fetch(`${dev.base}/dev/sessions/next`, { method: "POST", body: "[]" });
    assert.equal(refused.status, 400);
  });
});

describe("the session stand-in's record folder", () => {
  it("removes a folder it made itself when its server closes, and keeps one it was given", async () => {
    const tmp = fs.mkdtempSync(path.join(os.tmpdir(), "tarvik-session-tmp-"));
    const given = fs.mkdtempSync(path.join(tmp, "given-"));
    const tmpdir = process.env.TMPDIR;
    process.env.TMPDIR = tmp;
    try {
      const server = http.createServer();
      attachSessionService(server);
      attachSessionService(server, { recordDir: given });
      await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
      assert.equal(fs.readdirSync(tmp).filter((name) => name.startsWith("tarvik-sessions-")).length, 1);
      await new Promise<void>((resolve) => server.close(() => resolve()));
      assert.deepEqual(fs.readdirSync(tmp), [path.basename(given)]);
    } finally {
      if (tmpdir === undefined) delete process.env.TMPDIR;
      else process.env.TMPDIR = tmpdir;
      fs.rmSync(tmp, { recursive: true, force: true });
    }
  });
});
