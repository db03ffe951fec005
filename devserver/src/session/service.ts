// The session stand-in: a peer of the desktop program's session task at /v1/session. It answers the hello
// with a state message, acknowledges audio, answers requests, echoes pings, checks every Ogg page, writes
// each connection's stream to a file, and plays per-connection faults that tests script by session id.
import fs from "node:fs";
import type { IncomingMessage, Server } from "node:http";
import type { Server as TlsServer } from "node:https";
import os from "node:os";
import path from "node:path";
import type { Duplex } from "node:stream";
import { WebSocket, WebSocketServer, type RawData } from "ws";

import { liveAnswer } from "../lecture/answers.ts";
import { HeardLecture } from "../lecture/heard.ts";
import { defaultLectureFeed } from "./feed.ts";
import { OggStreamChecker } from "./ogg.ts";
import { newSessionRecord, type ConnectionRecord, type SessionRecord } from "./record.ts";
import type { CloseAction, ConnectionScript, Fault, SessionScript } from "./script.ts";

// What the stand-in asks of the REST stand-in's data: whether a hello names a live lecture with that token, to
// keep what the lecture's student was told, and to end the lecture once its client has stopped (so the student
// can start the next one).
export interface LiveSessions {
  liveSession(lecture_id: string, session_token: string): unknown;
  heard(lecture_id: string, heard: HeardLecture): void;
  endLecture(lecture_id: string, duration_ms: number, heard: HeardLecture): void;
}

export interface SessionServiceOptions {
  store?: LiveSessions;  // when given, a hello must name a live lecture and its token (else close 1008)
  path?: string;  // default "/v1/session"
  recordDir?: string;  // where streams are written; default a folder under the system's temp dir
  maxPayloadBytes?: number;  // largest client message accepted; default 16 MiB
}

export interface SessionService {
  setScript(sessionId: string, script: SessionScript): void;
  // The script of every session that begins from now on without a script of its own.
  setNextScript(script: SessionScript): void;
  record(sessionId: string): SessionRecord | undefined;
  records(): Record<string, SessionRecord>;
  close(): void;
}

const PACKET_MS = 20;
const REQUEST_TYPES = new Set([
  "assist", "suggest", "catch_up", "keep_going", "set_mode", "card_feedback", "card_dismissed", "pin_professor",
  "self_speech", "pick_slides",
]);

// A small seeded generator, so a soak run's faults can be replayed.
function mulberry32(seed: number): () => number {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

interface SessionState {
  script: SessionScript;
  record: SessionRecord;
  usedSerials: Set<number>;
  feedSent: number;
  heard: HeardLecture;  // the lecture as the stand-in told it
  speechMarked: boolean;  // a client marked speech in its audio
  faultsLeft: number;
  random: () => number;
}

function toBytes(data: RawData): Uint8Array {
  if (Array.isArray(data)) return new Uint8Array(Buffer.concat(data));
  if (data instanceof ArrayBuffer) return new Uint8Array(data);
  return new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
}

function safeFileName(text: string): string {
  return text.replace(/[^A-Za-z0-9._-]/g, "_").slice(0, 80) || "session";
}

export function attachSessionService(server: Server | TlsServer, options: SessionServiceOptions = {}): SessionService {
  const servicePath = options.path ?? "/v1/session";
  const recordDir = options.recordDir ?? fs.mkdtempSync(path.join(os.tmpdir(), "tarvik-sessions-"));
  fs.mkdirSync(recordDir, { recursive: true });
  // A folder made here goes with the server, recorded streams and all; one the caller named is the caller's.
  if (options.recordDir === undefined) server.once("close", () => fs.rmSync(recordDir, { recursive: true, force: true }));
  const wss = new WebSocketServer({ noServer: true, autoPong: false, maxPayload: options.maxPayloadBytes ?? 16 << 20 });
  const sessions = new Map<string, SessionState>();
  let nextScript: SessionScript = {};

  function sessionFor(id: string): SessionState {
    let state = sessions.get(id);
    if (!state) {
      state = newSession(nextScript);
      sessions.set(id, state);
    }
    return state;
  }

  function newSession(script: SessionScript): SessionState {
    return {
      script,
      record: newSessionRecord(),
      usedSerials: new Set(),
      feedSent: 0,
      heard: new HeardLecture(),
      speechMarked: false,
      faultsLeft: script.randomFaults?.count ?? 0,
      random: mulberry32(script.randomFaults?.seed ?? 1),
    };
  }

  function onUpgrade(request: IncomingMessage, socket: Duplex, head: Buffer): void {
    const url = new URL(request.url ?? "/", "http://stand-in");
    if (url.pathname !== servicePath) return;  // another handler's upgrade
    const sessionId = url.searchParams.get("session") ?? "";
    const session = sessionFor(sessionId);
    const index = session.record.connections.length;
    const scripts = session.script.connections ?? [];
    const script: ConnectionScript = { ...(scripts[Math.min(index, scripts.length - 1)] ?? {}) };
    const record: ConnectionRecord = {
      index, url: request.url ?? "", headers: request.headers, texts: [], pings: [], pongsSent: [], serial: null,
      pages: 0, audioPackets: 0, pageErrors: [], streamFile: null, faults: [], ended: false,
    };
    session.record.connections.push(record);
    if (script.refuseUpgrade) {
      record.refusedWith = script.refuseUpgrade;
      record.ended = true;
      socket.end(`HTTP/1.1 ${script.refuseUpgrade} Refused\r\nContent-Length: 0\r\nConnection: close\r\n\r\n`);
      return;
    }
    wss.handleUpgrade(request, socket, head, (ws) => {
      runConnection(ws, socket, session, sessionId, script, record);
    });
  }

  function runConnection(ws: WebSocket, socket: Duplex, session: SessionState, sessionId: string,
                         script: ConnectionScript, record: ConnectionRecord): void {
    const checker = new OggStreamChecker(session.usedSerials);
    const streamPath = path.join(recordDir, `${safeFileName(sessionId)}-${record.index}.opus`);
    let stream: fs.WriteStream | null = null;
    let phase: "hello" | "live" | "over" = "hello";
    let lectureId = "";
    let silent = false;
    let firstAudioMs: number | null = null;
    let packetsSinceAck = 0;
    let framesAfterState = 0;
    const offsetMs = script.timelineOffsetMs ?? 0;
    const pendingRequests: number[] = [];  // record indices waiting for the next ping
    const awaitingPong: number[] = [];
    if (!script.fault && session.faultsLeft > 0 && session.script.randomFaults) {
      const { minPackets, maxPackets } = session.script.randomFaults;
      const actions: Fault["action"][] = ["drop", { close: 1001, reason: "going away" }, { close: 1011, reason: "" },
        { close: 1012, reason: "restart" }];
      session.faultsLeft -= 1;
      script.fault = {
        afterPackets: minPackets + Math.floor(session.random() * (maxPackets - minPackets + 1)),
        action: actions[Math.floor(session.random() * actions.length)]!,
      };
    }

    const send = (message: unknown): void => {
      if (!silent && ws.readyState === WebSocket.OPEN) ws.send(typeof message === "string" ? message : JSON.stringify(message));
    };
    // Something the lecture's student is told (the feed, an answer), kept with its time on the lecture's timeline.
    const tell = (message: unknown, atMs: number): void => {
      if (silent || ws.readyState !== WebSocket.OPEN) return;
      send(message);
      session.record.sent.push({ connection: record.index, atMs, message });
      session.heard.add(message, atMs);
      options.store?.heard(lectureId, session.heard);
    };
    const receivedMs = () => (firstAudioMs ?? 0) + record.audioPackets * PACKET_MS;
    const close = (action: CloseAction | "close-without-code"): void => {
      if (action === "close-without-code") ws.close();
      else ws.close(action.close, action.reason ?? "");
    };
    const playFault = (fault: Fault): void => {
      const action = fault.action;
      record.faults.push(typeof action === "string" ? action : `close ${action.close}`);
      if (action === "drop") {
        phase = "over";
        ws.terminate();
      } else if (action === "silence") {
        silent = true;
      } else if (action === "slow-reader") {
        silent = true;
        socket.pause();
      } else {
        phase = "over";
        close(action);
      }
    };
    const checkFault = (): void => {
      const fault = script.fault;
      if (!fault || phase !== "live") return;
      if ((fault.afterPackets !== undefined && record.audioPackets >= fault.afterPackets) ||
          (fault.afterMessages !== undefined && framesAfterState >= fault.afterMessages)) {
        script.fault = undefined;
        playFault(fault);
      }
    };
    const playFeed = (sessionTimeMs: number): void => {
      const scripted = session.script.feed;
      // The default lecture is transcribed once the client has marked speech: audio without any keeps no words.
      if (!scripted && !session.speechMarked) return;
      const feed = scripted ?? (sessionId.startsWith("test-") ? [] : defaultLectureFeed());
      while (session.feedSent < feed.length && feed[session.feedSent]!.atMs <= sessionTimeMs) {
        tell(feed[session.feedSent]!.message, feed[session.feedSent]!.atMs);
        session.feedSent += 1;
      }
    };

    const acceptHello = (): void => {
      for (const raw of script.beforeState ?? []) send(raw);
      const role = script.role ?? "source";
      const id = script.sessionId ?? (sessionId || "session");
      send(script.stateForm === "array" ? ["state", role, id, offsetMs]
                                       : { type: "state", role, session_id: id, timeline_offset_ms: offsetMs });
      for (const raw of script.afterState ?? []) send(raw);
      phase = "live";
      checkFault();
    };

    const answer = (requestIndex: number, message: Record<string, unknown>): void => {
      if (script.answerRequests === false || silent) return;
      const type = message.type;
      const scripted = typeof type === "string" ? session.script.replies?.[type] : undefined;
      if (scripted) {
        for (const reply of scripted) tell(reply, receivedMs());
        session.record.requests[requestIndex]!.answered = true;
        return;
      }
      if (type === "keep_going") {
        send({ type: "kept_going" });
        return;
      }
      const reply = liveAnswer(message, session.heard.segments, session.heard.marks);
      if (reply !== null) {
        tell(reply, receivedMs());
        session.record.requests[requestIndex]!.answered = true;
      }
    };

    const onText = (raw: string): void => {
      let message: unknown = null;
      try {
        message = JSON.parse(raw);
      } catch {
        session.record.errors.push(`connection ${record.index}: text frame is not JSON: ${raw.slice(0, 200)}`);
      }
      record.texts.push({ raw, message });
      const object = (typeof message === "object" && message !== null ? message : {}) as Record<string, unknown>;
      if (phase === "hello") {
        if (object.type !== "hello") {
          phase = "over";
          ws.close(1008, "hello first");
          return;
        }
        lectureId = String(object.lecture_id ?? "");
        if (options.store && !options.store.liveSession(lectureId, String(object.token ?? ""))) {
          phase = "over";
          ws.close(1008, "unknown lecture or token");
          return;
        }
        const hello = script.hello ?? "accept";
        if (hello === "accept") acceptHello();
        else if (hello === "hang-up") {
          phase = "over";
          ws.terminate();
        } else if (hello !== "ignore") {
          phase = "over";
          close(hello);
        }
        return;
      }
      if (phase !== "live") return;
      framesAfterState += 1;
      const type = object.type;
      if (type === "vad") {
        if (firstAudioMs === null && record.audioPackets === 0) firstAudioMs = Number(object.at_ms);
        if (object.speaking === true) session.speechMarked = true;
      } else if (type === "stop") {
        if ((script.onStop ?? "ended") === "ended") send({ type: "ended", reason: "stopped" });
        options.store?.endLecture(lectureId, receivedMs() - offsetMs, session.heard);
      } else if (typeof type === "string" && REQUEST_TYPES.has(type)) {
        const requestIndex = session.record.requests.length;
        session.record.requests.push({ connection: record.index, message: object, confirmedByPong: false, answered: false });
        pendingRequests.push(requestIndex);
        answer(requestIndex, object);
      } else if (type !== "resume") {
        session.record.errors.push(`connection ${record.index}: unexpected client message ${raw.slice(0, 200)}`);
      }
      checkFault();
    };

    const onBinary = (bytes: Uint8Array): void => {
      if (phase !== "live") {
        session.record.errors.push(`connection ${record.index}: binary frame before the state`);
        return;
      }
      framesAfterState += 1;
      if (!stream) {
        stream = fs.createWriteStream(streamPath);
        record.streamFile = streamPath;
      }
      stream.write(bytes);
      const audio = checker.acceptMessage(bytes);
      record.serial = checker.serial;
      record.pages = checker.pages;
      record.pageErrors = checker.errors;
      if (audio.length > 0 && firstAudioMs === null) {
        session.record.errors.push(`connection ${record.index}: audio before any vad frame`);
        firstAudioMs = 0;
      }
      for (const packet of audio) {
        const atMs = firstAudioMs! + record.audioPackets * PACKET_MS;
        const entry: { connection: number; atMs: number; payloadMs?: number } = { connection: record.index, atMs };
        if (session.script.payloadTimes && packet.length >= 5) {
          entry.payloadMs = new DataView(packet.buffer, packet.byteOffset + 1, 4).getUint32(0) * PACKET_MS;
        }
        session.record.packets.push(entry);
        record.audioPackets += 1;
        packetsSinceAck += 1;
      }
      const ackEvery = script.ackEveryPackets ?? 5;
      if (audio.length > 0) {
        const endMs = firstAudioMs! + record.audioPackets * PACKET_MS;
        if (ackEvery > 0 && packetsSinceAck >= ackEvery) {
          packetsSinceAck = 0;
          send({ type: "ack", at_ms: endMs });
        }
        playFeed(endMs);
      }
      checkFault();
    };

    ws.on("message", (data: RawData, isBinary: boolean) => {
      if (phase === "over") return;
      if (isBinary) onBinary(toBytes(data));
      else onText(Buffer.from(toBytes(data)).toString("utf8"));
    });
    ws.on("ping", (payload: Buffer) => {
      record.pings.push(payload.toString("hex"));
      if (phase === "over" || silent) return;
      awaitingPong.push(...pendingRequests.splice(0));
      const mode = script.pongs ?? "echo";
      if (mode === "withheld") return;
      const pong = mode === "seven-bytes" ? payload.subarray(0, 7) : payload;
      ws.pong(pong);
      record.pongsSent.push(pong.toString("hex"));
      if (pong.length === 8) {
        for (const index of awaitingPong.splice(0)) session.record.requests[index]!.confirmedByPong = true;
      }
    });
    ws.on("close", (code: number, reason: Buffer) => {
      record.clientClose = { code, reason: reason.toString("utf8") };
      record.ended = true;
      phase = "over";
      stream?.end();
    });
    ws.on("error", (error: Error) => {
      session.record.errors.push(`connection ${record.index}: ${error.message}`);
    });
  }

  server.on("upgrade", onUpgrade);
  return {
    setScript(sessionId, script) {
      sessions.set(sessionId, newSession(script));
    },
    setNextScript(script) {
      nextScript = script;
    },
    record(sessionId) {
      return sessions.get(sessionId)?.record;
    },
    records() {
      return Object.fromEntries([...sessions].map(([id, state]) => [id, state.record]));
    },
    close() {
      server.off("upgrade", onUpgrade);
      for (const client of wss.clients) client.terminate();
      wss.close();
    },
  };
}
