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
  ".woff": "font/woff",
  ".ttf": "font/ttf",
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
export async function serveDist(extra: Record<string, string | Uint8Array> = {}, dist = new URL("../dist/", import.meta.url).pathname): Promise<Site> {
  if (!existsSync(join(dist, "index.html"))) throw new Error("dist/ is missing: run the production build first");
  let connect_origin = "";
  const server: Server = createServer((request, response) => {
    const path = normalize(decodeURIComponent(new URL(request.url ?? "/", "http://x").pathname)).replace(/^\/+/, "");
    // As the program's own policy: inline styles are allowed (dialogs lock scrolling with one), scripts are not.
    const policy = `default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; connect-src 'self' ${connect_origin}`;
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
  // Runs on the new page before it loads, e.g. to install the page clock.
  before?: (page: Page) => Promise<void>,
): Promise<ShellWindow> {
  const page = await context.newPage();
  await before?.(page);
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
export async function startDevServer(allow_origins: string | string[], port = 0): Promise<{ base: string; stop: () => void }> {
  const origins = typeof allow_origins === "string" ? [allow_origins] : allow_origins;
  const devserver = new URL("../../../devserver/", import.meta.url).pathname;
  const child = spawn(join(devserver, "node_modules/.bin/tsx"), ["src/server.ts", "--port", String(port), ...origins.flatMap((origin) => ["--allow-origin", origin])], {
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
    // Library builds leave this to the bundler's user; React reads it.
    define: { "process.env.NODE_ENV": JSON.stringify("production") },
    esbuild: { jsxDev: false },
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

// A port nobody listens on just now, for a server that must be named in a build before it starts.
export async function freePort(): Promise<number> {
  const probe = createServer();
  await new Promise<void>((resolve) => probe.listen(0, "127.0.0.1", resolve));
  const address = probe.address();
  await new Promise((resolve) => probe.close(resolve));
  if (address === null || typeof address === "string") throw new Error("no address");
  return address.port;
}

// A production build of the pages with the given build-time settings, written to its own folder under .cache.
// Vitest runs with NODE_ENV "test", which would make it a development build of React.
export async function buildPages(name: string, given: Record<string, string>): Promise<string> {
  const root = new URL("../", import.meta.url).pathname;
  const outDir = join(root, ".cache", `e2e-${name}`, "/");
  const settings = { ...given, NODE_ENV: "production" };
  const saved = Object.fromEntries(Object.keys(settings).map((key) => [key, process.env[key]]));
  Object.assign(process.env, settings);
  try {
    await build({ root, logLevel: "warn", build: { outDir, emptyOutDir: true } });
  } finally {
    for (const [key, value] of Object.entries(saved)) {
      if (value === undefined) delete process.env[key];
      else process.env[key] = value;
    }
  }
  return outDir;
}

// Screenshots of the screens go to test-results/ for a person to look at.
export const SCREENSHOTS = new URL("../test-results/screens/", import.meta.url).pathname;

// Test pages built like the app's own pages (React, Tailwind, fonts), for serveDist's `extra`: each output file
// under its path from the web UI's folder. `pages` are HTML files under e2e/.
export async function buildTestPages(pages: string[]): Promise<Record<string, string | Uint8Array>> {
  const [{ default: react }, { default: tailwindcss }] = await Promise.all([import("@vitejs/plugin-react"), import("@tailwindcss/vite")]);
  const root = new URL("../", import.meta.url).pathname;
  const output = await build({
    configFile: false,
    root,
    base: "/",
    logLevel: "warn",
    plugins: [react(), tailwindcss()],
    build: {
      write: false,
      outDir: "dist-e2e",
      assetsInlineLimit: 0,
      modulePreload: { polyfill: false },
      target: "es2022",
      rollupOptions: { input: Object.fromEntries(pages.map((page) => [page, join(root, page)])), onwarn: () => undefined },
    },
  });
  const files: Record<string, string | Uint8Array> = {};
  for (const result of Array.isArray(output) ? output : [output]) {
    if (!("output" in result)) continue;
    for (const item of result.output) files[item.fileName] = item.type === "chunk" ? item.code : item.source;
  }
  return files;
}
