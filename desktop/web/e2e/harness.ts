import { createReadStream, existsSync, statSync } from "node:fs";
import { createServer, type Server } from "node:http";
import { extname, join, normalize } from "node:path";
import { chromium, type Browser, type BrowserContext, type Page } from "playwright-core";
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

// Serves the production build the way the shell does: from one origin, with a policy that refuses inline script.
export async function serveDist(connect_origin: string): Promise<{ origin: string; close: () => Promise<void> }> {
  const dist = new URL("../dist/", import.meta.url).pathname;
  if (!existsSync(join(dist, "index.html"))) throw new Error("dist/ is missing: run the production build first");
  const server: Server = createServer((request, response) => {
    const path = normalize(decodeURIComponent(new URL(request.url ?? "/", "http://x").pathname)).replace(/^\/+/, "");
    const file = join(dist, path || "index.html");
    if (!file.startsWith(dist) || !existsSync(file) || !statSync(file).isFile()) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, {
      "content-type": MIME[extname(file)] ?? "application/octet-stream",
      "content-security-policy": `default-src 'self'; script-src 'self'; style-src 'self'; connect-src 'self' ${connect_origin}`,
    });
    createReadStream(file).pipe(response);
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  const address = server.address();
  if (address === null || typeof address === "string") throw new Error("no address");
  return {
    origin: `http://127.0.0.1:${address.port}`,
    close: () => new Promise((resolve) => server.close(() => resolve())),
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
): Promise<ShellWindow> {
  const page = await context.newPage();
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
