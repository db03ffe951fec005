import { readFileSync } from "node:fs";
import { WebSocket } from "ws";
import type { FakeShell } from "../src/platform/fake-shell";

// Stands in for the native recorder in browser tests, against the development server's session service: on
// `capture_start` it opens the session named by the options, says hello with the lecture's token, streams a short
// real Ogg Opus recording page by page and passes every message of the service to the main window as the native
// side does; `capture_stop` asks the service to stop. The service plays its lecture feed as the audio arrives.

const RECORDING = new URL("./fixtures/lecture-18s.opus", import.meta.url);
const PAGE_HEADER_BYTES = 27;

// The recording's Ogg pages, each sent as one binary message as the native encoder does.
export function oggPages(bytes: Uint8Array): Uint8Array[] {
  const pages: Uint8Array[] = [];
  let at = 0;
  while (at + PAGE_HEADER_BYTES <= bytes.length) {
    const segments = bytes[at + 26]!;
    const lacing = bytes.subarray(at + PAGE_HEADER_BYTES, at + PAGE_HEADER_BYTES + segments);
    const length = PAGE_HEADER_BYTES + segments + lacing.reduce((sum, value) => sum + value, 0);
    pages.push(bytes.subarray(at, at + length));
    at += length;
  }
  return pages;
}

interface StartOptions {
  sessionUrl: string;
  sessionToken: string;
  lectureId: string;
  sessionId: string;
}

export interface SessionRecorder {
  // What the service sent, in order (acks left out).
  received: { type: string }[];
  close(): void;
}

export function recordThroughSession(shell: FakeShell, label = "main"): SessionRecorder {
  const pages = oggPages(new Uint8Array(readFileSync(RECORDING)));
  const received: { type: string }[] = [];
  let socket: WebSocket | null = null;
  const report = (status: string, more: Record<string, unknown> = {}) => shell.fire("capture://state", { status, degraded: false, elapsedMs: 0, ...more }, label);

  shell.answer("capture_start", (args: Record<string, unknown>) => {
    const options = args.options as StartOptions;
    report("starting");
    const session = new WebSocket(`${options.sessionUrl}?session=${encodeURIComponent(options.sessionId)}`);
    socket = session;
    let ended = false;
    session.on("open", () => session.send(JSON.stringify({ type: "hello", lecture_id: options.lectureId, token: options.sessionToken })));
    session.on("message", (data, binary) => {
      if (binary) return;
      const message = JSON.parse(String(data)) as { type: string };
      if (message.type === "ack") return;
      received.push(message);
      if (message.type === "state") {
        report("recording");
        session.send(JSON.stringify({ type: "vad", speaking: true, at_ms: 0 }));
        for (const page of pages) session.send(page);
        return;
      }
      shell.fire("session://message", message, label);
      if (message.type === "ended") {
        ended = true;
        session.close(1000);
      }
    });
    session.on("close", (code) => report("idle", ended ? {} : { closed: code === 1000 ? null : String(code) }));
    return null;
  });
  shell.answer("capture_stop", () => {
    report("stopping");
    socket?.send(JSON.stringify({ type: "stop" }));
    return null;
  });
  return { received, close: () => socket?.terminate() };
}
