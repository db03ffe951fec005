import assert from "node:assert/strict";
import { once } from "node:events";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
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
