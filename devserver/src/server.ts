// The development server: stand-ins of the product's REST service (/v1), its sign-in service (/auth/v1) and
// its session service (/v1/session). Request bodies are checked with the web UI's own forms, from the shared
// @tarvik/api package (desktop/api).
//
//   tsx src/server.ts [--port 8787] [--host 127.0.0.1] [--data FILE] [--allow-origin ORIGIN]... [--auth-key KEY]
//                     [--downloads DIR] [--tls-cert PEM --tls-key PEM]
import { readFileSync } from "node:fs";
import { parseArgs } from "node:util";
import { createDevServer, DEFAULT_ORIGINS } from "./app.ts";

const { values } = parseArgs({
  options: {
    port: { type: "string", default: "8787" },
    host: { type: "string", default: "127.0.0.1" },
    data: { type: "string" },
    "allow-origin": { type: "string", multiple: true, default: [] },
    "auth-key": { type: "string" },
    downloads: { type: "string" },
    "tls-cert": { type: "string" },
    "tls-key": { type: "string" },
  },
});

const port = Number(values.port);
if (!Number.isInteger(port) || port < 0 || port > 65535) {
  console.error(`devserver: not a port: ${values.port}`);
  process.exit(2);
}

const dev = createDevServer({
  allowedOrigins: [...DEFAULT_ORIGINS, ...values["allow-origin"]],
  dataFile: values.data ?? null,
  ...(values["auth-key"] ? { authKey: values["auth-key"] } : {}),
  downloads: values.downloads ?? null,
  tls: values["tls-cert"] && values["tls-key"] ? { cert: readFileSync(values["tls-cert"], "utf8"), key: readFileSync(values["tls-key"], "utf8") } : null,
  sessions: true,
});
const scheme = values["tls-cert"] && values["tls-key"] ? "https" : "http";

dev.server.listen(port, values.host, () => {
  const address = dev.server.address();
  const bound = typeof address === "object" && address ? address.port : port;
  console.log(`devserver listening on ${scheme}://${values.host}:${bound}`);
});

for (const signal of ["SIGINT", "SIGTERM"] as const) {
  process.on(signal, () => {
    dev.server.close(() => process.exit(0));
    dev.server.closeAllConnections();
  });
}
