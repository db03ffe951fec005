import { createServer, type IncomingMessage, type Server, type ServerResponse } from "node:http";
import { createServer as createTlsServer } from "node:https";
import { AuthService } from "./auth.ts";
import { markImported, pairedStatus, returnPage } from "./course-system.ts";
import { DOWNLOADS_PATH, sendDownload } from "./downloads.ts";
import { cutAt, FaultTable, isFault, type Fault } from "./faults.ts";
import { bearerToken, HttpFailure, readBody, readJson, sendEmpty, sendHtml, sendJson } from "./http.ts";
import { restRoutes } from "./rest.ts";
import { attachSessionService, type SessionScript, type SessionService } from "./session/index.ts";
import { matchRoute, type Reply, type Route } from "./routes.ts";
import { DevStore } from "./store.ts";
import { EVENT_STREAMS } from "./streams.ts";

// Pages of the desktop program come from its own scheme; the Vite dev server serves them in development.
export const DEFAULT_ORIGINS = ["tarvik://localhost", "http://localhost:5173", "http://127.0.0.1:5173"];

// Pieces of a streamed answer go out this far apart, so that a client reads them as separate chunks.
const PIECE_GAP_MS = 15;

export interface DevServerOptions {
  allowedOrigins?: string[];
  dataFile?: string | null;
  authKey?: string;
  // A folder whose files are served as the product's downloads (the update manifest and packages).
  downloads?: string | null;
  // Serve over HTTPS with this certificate and key (PEM), as the hosted downloads are.
  tls?: { cert: string; key: string } | null;
  // Serve the session service at /v1/session for lectures started through REST.
  sessions?: boolean;
}

export interface DevServer {
  server: Server;
  store: DevStore;
  auth: AuthService;
  faults: FaultTable;
  sessions: SessionService | null;
}

export function createDevServer(options: DevServerOptions = {}): DevServer {
  const allowed = new Set(options.allowedOrigins ?? DEFAULT_ORIGINS);
  const store = new DevStore(options.dataFile ?? null);
  const auth = new AuthService(options.authKey);
  const faults = new FaultTable();
  const routes: Route[] = [...restRoutes(store), ...auth.routes()];

  const listener = (request: IncomingMessage, response: ServerResponse) => {
    handle(request, response).catch((failure: unknown) => {
      if (response.headersSent) {
        response.destroy();
        return;
      }
      if (failure instanceof HttpFailure) sendJson(response, failure.status, { error: failure.code });
      else {
        console.error("devserver:", failure);
        sendJson(response, 500, { error: "internal" });
      }
    });
  };
  const server: Server = options.tls ? createTlsServer(options.tls, listener) : createServer(listener);
  const sessions = options.sessions ? attachSessionService(server, { store }) : null;

  async function handle(request: IncomingMessage, response: ServerResponse) {
    const origin = request.headers.origin;
    if (origin && allowed.has(origin)) {
      response.setHeader("access-control-allow-origin", origin);
      response.setHeader("vary", "Origin");
    }
    const method = request.method ?? "GET";
    if (method === "OPTIONS") {
      if (!origin || !allowed.has(origin)) return sendEmpty(response, 403);
      response.setHeader("access-control-allow-methods", "GET, POST, PUT, DELETE, OPTIONS");
      response.setHeader("access-control-allow-headers", "authorization, content-type, apikey");
      response.setHeader("access-control-max-age", "600");
      return sendEmpty(response, 204);
    }
    const host = request.headers.host ?? "127.0.0.1";
    const url = new URL(request.url ?? "/", `http://${host}`);
    if (url.pathname.startsWith("/dev/")) return development(request, response, method, url);
    if (options.downloads && method === "GET" && url.pathname.startsWith(DOWNLOADS_PATH)) {
      return sendDownload(options.downloads, url.pathname.slice(DOWNLOADS_PATH.length), response);
    }

    const matched = matchRoute(routes, method, url.pathname);
    if (!matched) throw new HttpFailure(404, "not_found");
    const fault = faults.take(`${method} ${matched.route.pattern}`);
    if (fault?.delay_ms) await new Promise((resolve) => setTimeout(resolve, fault.delay_ms));
    if (fault?.drop) {
      request.socket.destroy();
      return;
    }
    let reply: Reply;
    if (fault?.status !== undefined) {
      reply = { status: fault.status, json: { error: fault.code ?? "fault" } };
    } else if (fault?.body !== undefined) {
      await readBody(request);
      reply = { status: 200, raw: fault.body, contentType: "application/json" };
    } else {
      if (matched.route.signedIn) {
        const token = bearerToken(request);
        if (!token || !auth.userFor(token)) throw new HttpFailure(401, "unauthorized");
      }
      const body = method === "POST" || method === "PUT" ? await readJson(request) : undefined;
      reply = await matched.route.handle({ params: matched.params, query: url.searchParams, body, origin: url.origin, request });
    }
    await send(response, reply, fault);
  }

  // Aids for development and tests: fault control, raw event streams, the sign-in outbox, the data export.
  async function development(request: IncomingMessage, response: ServerResponse, method: string, url: URL) {
    const path = url.pathname;
    if (path === "/dev/faults" && method === "POST") {
      const fault = await readJson(request);
      if (!isFault(fault)) throw new HttpFailure(400, "invalid");
      faults.add(fault);
      return sendEmpty(response);
    }
    if (path === "/dev/faults" && method === "DELETE") {
      faults.clear();
      return sendEmpty(response);
    }
    if (path === "/dev/outbox" && method === "GET") return sendJson(response, 200, auth.outbox);
    if (path === "/dev/sessions" && method === "GET" && sessions) return sendJson(response, 200, sessions.records());
    if (path === "/dev/sessions/next" && method === "POST" && sessions) {
      const script = await readJson(request);
      if (typeof script !== "object" || script === null || Array.isArray(script)) throw new HttpFailure(400, "invalid");
      sessions.setNextScript(script as SessionScript);
      return sendEmpty(response);
    }
    if (path === "/dev/export.json" && method === "GET") return sendJson(response, 200, store.data);
    if (path === "/dev/lms/pair" && method === "GET") {
      store.data.lms = pairedStatus(url.searchParams, store.data.classes, new Date());
      store.saved();
      return sendHtml(response, returnPage("Tarvik can read your courses"));
    }
    if (path === "/dev/lms/update" && method === "GET") {
      const imported = store.data.lms.courses.flatMap((course) => (course.class_id ? [{ lms_id: course.lms_id, class_id: course.class_id }] : []));
      store.data.lms = pairedStatus(url.searchParams, store.data.classes, new Date());
      markImported(store.data.lms, imported);
      store.saved();
      return sendHtml(response, returnPage("Your courses are up to date"));
    }
    if (path === "/dev/student/new" && method === "POST") {
      store.data.name = null;
      store.data.lms = { paired: false, lms: null, origin: null, last_sync_at: null, courses: [] };
      store.saved();
      return sendEmpty(response);
    }
    const stream = path.startsWith("/dev/streams/") ? EVENT_STREAMS[path.slice("/dev/streams/".length)] : undefined;
    if (stream !== undefined && method === "GET") {
      const split = (url.searchParams.get("split") ?? "").split(",").filter(Boolean).map(Number);
      return send(response, { status: 200, events: [stream] }, { route: path, split });
    }
    throw new HttpFailure(404, "not_found");
  }

  async function send(response: ServerResponse, reply: Reply, fault: Fault | null) {
    if (reply.location) response.setHeader("location", reply.location);
    if (reply.events) {
      response.writeHead(reply.status, { "content-type": "text/event-stream; charset=utf-8", "cache-control": "no-store" });
    } else if (reply.json === undefined && reply.raw === undefined) {
      return sendEmpty(response, reply.status === 200 ? 204 : reply.status);
    } else {
      response.writeHead(reply.status, { "content-type": reply.contentType ?? "application/json; charset=utf-8" });
    }
    const whole = reply.events ? null : Buffer.from(reply.raw ?? JSON.stringify(reply.json), "utf8");
    let pieces = fault?.split?.length
      ? cutAt(whole ?? Buffer.from(reply.events!.join(""), "utf8"), fault.split)
      : whole
        ? [whole]
        : reply.events!.map((piece) => Buffer.from(piece, "utf8"));
    const cut = fault?.drop_after ?? fault?.stall_after;
    if (cut !== undefined) pieces = cutAt(Buffer.concat(pieces), [...offsetsOf(pieces), cut]);
    let sent = 0;
    for (const [index, piece] of pieces.entries()) {
      if (response.destroyed) return;
      if (fault?.drop_after !== undefined && sent >= fault.drop_after) {
        response.socket?.destroy();
        return;
      }
      if (fault?.stall_after !== undefined && sent >= fault.stall_after) {
        // The headers and what was written leave now; the rest never comes.
        response.flushHeaders();
        return;
      }
      if (index > 0) await new Promise((resolve) => setTimeout(resolve, PIECE_GAP_MS));
      response.write(piece);
      sent += piece.length;
    }
    response.end();
  }

  return { server, store, auth, faults, sessions };
}

// Where the pieces of an answer meet, as byte offsets into the whole.
function offsetsOf(pieces: Buffer[]): number[] {
  let offset = 0;
  return pieces.map((piece) => (offset += piece.length));
}
