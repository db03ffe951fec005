import { mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { Browser } from "playwright-core";
import { build } from "vite";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { launchChromium, serveDist, startDevServer } from "./harness";

// The course-file drop built as the pages are built (code split, the PDF worker an asset), in chromium against
// the development server, with the network log kept from the start.
let browser: Browser;
let outDir: string;
let site: Awaited<ReturnType<typeof serveDist>>;
let devserver: Awaited<ReturnType<typeof startDevServer>>;

beforeAll(async () => {
  outDir = mkdtempSync(join(tmpdir(), "tarvik-course-file-"));
  // The pages' own build settings (and style sources), with the test page as the only input.
  await build({
    configFile: new URL("../vite.config.ts", import.meta.url).pathname,
    logLevel: "error",
    build: { outDir, rollupOptions: { input: new URL("course-file/index.html", import.meta.url).pathname } },
  });
  const files: Record<string, Uint8Array> = {};
  (function walk(dir: string, prefix: string) {
    for (const entry of readdirSync(dir, { withFileTypes: true })) {
      if (entry.isDirectory()) walk(join(dir, entry.name), `${prefix}${entry.name}/`);
      else files[`${prefix}${entry.name}`] = readFileSync(join(dir, entry.name));
    }
  })(outDir, "course-file/");
  site = await serveDist(files);
  devserver = await startDevServer(site.origin);
  site.connectTo(devserver.base);
  browser = await launchChromium();
});
afterAll(async () => {
  await browser?.close();
  await site?.close();
  devserver?.stop();
  if (outDir) rmSync(outDir, { recursive: true, force: true });
});

const CODE = /course-file-[^/]*\.js|pdf/i;

describe("adding a course file in the browser", () => {
  it("loads the reader and the PDF worker only when a file is added, then adds the deck", async () => {
    const classes = (await (await fetch(`${devserver.base}/v1/classes`, { headers: { authorization: "Bearer dev:phase-0-student" } })).json()) as {
      classes: { id: string }[];
    };
    const page = await browser.newPage();
    const errors: string[] = [];
    page.on("pageerror", (error) => errors.push(error.message));
    const requested: string[] = [];
    page.on("request", (request) => requested.push(new URL(request.url()).pathname));
    await page.goto(`${site.origin}/course-file/e2e/course-file/index.html?api=${encodeURIComponent(devserver.base)}&class=${classes.classes[0]!.id}`);
    await page.getByRole("button", { name: "Drop a file" }).waitFor();
    expect(requested.filter((path) => CODE.test(path))).toEqual([]);

    await page.getByLabel("Course file").setInputFiles(new URL("../src/files/fixtures/document.pdf", import.meta.url).pathname);
    await page.getByTestId("added").waitFor();
    expect(await page.getByTestId("added").textContent()).toBe("document: 1 pages (pdf)");
    const loaded = requested.filter((path) => CODE.test(path));
    expect(loaded.some((path) => /course-file-.*\.js$/.test(path))).toBe(true);
    expect(loaded.some((path) => /pdf\.worker/.test(path))).toBe(true);

    // A file it cannot read leaves the reason as the note.
    await page.getByLabel("Course file").setInputFiles(new URL("../src/files/fixtures/locked.pdf", import.meta.url).pathname);
    await page.getByRole("status").filter({ hasText: "It has a password" }).waitFor();
    await page.screenshot({ path: new URL("../test-results/course-file-drop.png", import.meta.url).pathname });
    expect(errors).toEqual([]);
    await page.close();
  });
});
