// The session stand-in on its own, for the transport's tests: serves /v1/session and a control API
// (POST /control/sessions/:id sets a session's script, GET /control/sessions/:id returns its record).
// Prints "listening PORT" once it accepts connections. With --tls-cert and --tls-key it serves wss.
import fs from "node:fs";
import http from "node:http";
import https from "node:https";
import { parseArgs } from "node:util";

import { attachSessionService } from "./service.ts";
import type { SessionScript } from "./script.ts";

const { values } = parseArgs({
  options: {
    port: { type: "string", default: "0" },
    "record-dir": { type: "string" },
    host: { type: "string", default: "127.0.0.1" },
    "tls-cert": { type: "string" },
    "tls-key": { type: "string" },
  },
});

const server =
  values["tls-cert"] && values["tls-key"]
    ? https.createServer({ cert: fs.readFileSync(values["tls-cert"]), key: fs.readFileSync(values["tls-key"]) })
    : http.createServer();
const service = attachSessionService(server, { recordDir: values["record-dir"] });

server.on("request", (request, response) => {
  const match = /^\/control\/sessions\/([^/?]+)$/.exec(request.url ?? "");
  if (!match) {
    response.writeHead(404).end();
    return;
  }
  const sessionId = decodeURIComponent(match[1]!);
  if (request.method === "GET") {
    response.writeHead(200, { "content-type": "application/json" }).end(JSON.stringify(service.record(sessionId) ?? null));
    return;
  }
  if (request.method !== "POST") {
    response.writeHead(405).end();
    return;
  }
  const chunks: Buffer[] = [];
  request.on("data", (chunk: Buffer) => chunks.push(chunk));
  request.on("end", () => {
    try {
      service.setScript(sessionId, JSON.parse(Buffer.concat(chunks).toString("utf8")) as SessionScript);
      response.writeHead(204).end();
    } catch (error) {
      response.writeHead(400).end(String(error));
    }
  });
});

server.listen(Number(values.port), values.host, () => {
  const address = server.address();
  if (address && typeof address === "object") console.log(`listening ${address.port}`);
});
// A test program that dies without stopping us leaves us re-parented: end then too.
const parentPid = process.ppid;
setInterval(() => {
  if (process.ppid !== parentPid) process.exit(0);
}, 500).unref();
for (const signal of ["SIGTERM", "SIGINT"] as const) {
  process.on(signal, () => {
    service.close();
    server.close(() => process.exit(0));
  });
}
