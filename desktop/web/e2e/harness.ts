import { createReadStream, existsSync, statSync } from "node:fs";
import { createServer, type Server } from "node:http";
import { extname, join, normalize } from "node:path";
import { spawn } from "node:child_process";
import { chromium, type Browser, type BrowserContext, type Page } from "playwright-core";
import { build } from "vite";
import { FakeShell, FAKE_SHELL_KEY } from "../src/platform/fake-shell";
import type { IpcMessage } from "../src/platform/ipc";

// Debian's chromium, never a downloaded browser. Playwright gives every launch a fresh temporary profile.
export function launchChromium(): Promise<Browser> {
  return chromium.launch({
    executablePath: "/usr/bin/chromium",
    headless: true,
    args: [
      "--no-sandbox",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
    ],
  });
}

const MIME: Record<string, string> = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript",
  ".css": "text/css",
  ".woff2": "font/woff2",
  ".svg": "image/svg+xml",
};

export interface Site {
  origin: string;
  // Where the pages may connect besides their own origin (the development server).
  connectTo(origin: string): void;
  close(): Promise<void>;
}

// Serves the production build the way the shell does: from one origin, with a policy that refuses inline script.
// `extra` adds files by path (test pages and their scripts).
export async function serveDist(extra: Record<string, string> = {}): Promise<Site> {
  const dist = new URL("../dist/", import.meta.url).pathname;
  if (!existsSync(join(dist, "index.html"))) throw new Error("dist/ is missing: run the production build first");
  let connect_origin = "";
  const server: Server = createServer((request, response) => {
    const path = normalize(decodeURIComponent(new URL(request.url ?? "/", "http://x").pathname)).replace(/^\/+/, "");
    const policy = `default-src 'self'; script-src 'self'; style-src 'self'; connect-src 'self' ${connect_origin}`;
    const added = extra[path];
    if (added !== undefined) {
      response.writeHead(200, { "content-type": MIME[extname(path)] ?? "text/plain", "content-security-policy": policy });
      response.end(added);
      return;
    }
    const file = join(dist, path || "index.html");
    if (!file.startsWith(dist) || !existsSync(file) || !statSync(file).isFile()) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, {
      "content-type": MIME[extname(file)] ?? "application/octet-stream",
      "content-security-policy": policy,
    });
    createReadStream(file).pipe(response);
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  const address = server.address();
  if (address === null || typeof address === "string") throw new Error("no address");
  return {
    origin: `http://127.0.0.1:${address.port}`,
    connectTo: (origin) => (connect_origin = origin),
    close: () =>
      new Promise((resolve) => {
        server.close(() => resolve());
        server.closeAllConnections();
      }),
  };
}

export interface ShellWindow {
  page: Page;
  errors: string[];
}

// Opens one of the built pages as a shell window: the page's messages go to the fake shell in this process, and
// the fake shell's events come back through the page's event entry point.
export async function openWindow(
  context: BrowserContext,
  shell: FakeShell,
  label: "main" | "mascot" | "freeze",
  url: string,
  injected: Record<string, unknown> = {},
  // Runs on the new page before it loads (a test clock, for one).
  prepare?: (page: Page) => Promise<void>,
): Promise<ShellWindow> {
  const page = await context.newPage();
  await prepare?.(page);
  const errors: string[] = [];
  page.on("pageerror", (error) => errors.push(error.message));
  page.on("console", (message) => message.type() === "error" && errors.push(message.text()));
  const post = shell.attach(label, (event, payload) => {
    page
      .evaluate(([name, data]) => (window as unknown as { __tarvik_event: (n: unknown, p: unknown) => void }).__tarvik_event(name, data), [event, payload] as const)
      .catch(() => undefined);
  });
  await page.exposeFunction("__fakeShellPost", (message: IpcMessage) => post(message));
  await page.addInitScript(
    ({ key, label, injected }) => {
      const host = window as unknown as Record<string, unknown>;
      Object.assign(host, injected);
      host.__TARVIK__ = { key, label };
      const post = host.__fakeShellPost as (message: unknown) => Promise<unknown>;
      host.webkit = { messageHandlers: { tarvik: { postMessage: (message: unknown) => post(message) } } };
    },
    { key: FAKE_SHELL_KEY, label, injected },
  );
  await page.goto(url);
  return { page, errors };
}

// The development server as its own process, as a developer runs it; ended by its process id.
export async function startDevServer(allow_origin: string): Promise<{ base: string; stop: () => void }> {
  const devserver = new URL("../../../devserver/", import.meta.url).pathname;
  const child = spawn(join(devserver, "node_modules/.bin/tsx"), ["src/server.ts", "--port", "0", "--allow-origin", allow_origin], {
    cwd: devserver,
    stdio: ["ignore", "pipe", "inherit"],
  });
  const base = await new Promise<string>((resolve, reject) => {
    let seen = "";
    child.stdout.on("data", (chunk: Buffer) => {
      seen += chunk.toString();
      const address = /listening on (http:\/\/\S+)/.exec(seen);
      if (address) resolve(address[1]!);
    });
    child.on("exit", (code) => reject(new Error(`devserver ended with ${code}: ${seen}`)));
  });
  return { base, stop: () => void child.kill("SIGTERM") };
}

// Test-only scripts bundled for the browser from the UI's own modules.
export async function bundleForBrowser(entry: string): Promise<string> {
  const output = await build({
    configFile: false,
    logLevel: "warn",
    build: {
      write: false,
      minify: false,
      lib: { entry: new URL(entry, import.meta.url).pathname, formats: ["iife"], name: "probe", fileName: () => "probe.js" },
      rollupOptions: { onwarn: () => undefined },
    },
  });
  const chunks = (Array.isArray(output) ? output : [output]).flatMap((result) => ("output" in result ? result.output : []));
  const chunk = chunks.find((item) => item.type === "chunk");
  if (!chunk || chunk.type !== "chunk") throw new Error("no bundle");
  return chunk.code;
}
