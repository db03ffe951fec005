import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import type { Browser, BrowserContext, Page } from "playwright-core";
import { DEVELOPMENT_REST_BASE } from "../src/config";
import { FakeShell } from "../src/platform/fake-shell";
import { SHELL_COMMANDS } from "../src/platform/ipc";
import { expectAccessible } from "./axe";
import { expectFitsAtDoubleZoom } from "./zoom";
import { focusedStop } from "./keyboard";
import { buildTestPages, launchChromium, openWindow, serveDist, startDevServer, type Site } from "./harness";

// The lecture review in chromium against the development server, on the test page e2e/fixtures/review.html.

const SHOTS = new URL("../test-results/", import.meta.url).pathname;
let browser: Browser;
let site: Site;
let devserver: Awaited<ReturnType<typeof startDevServer>>;
const contexts: BrowserContext[] = [];

beforeAll(async () => {
  // An empty icon keeps chromium's icon request from logging a 404 as a page error.
  site = await serveDist({ ...(await buildTestPages(["e2e/fixtures/review.html"])), "favicon.ico": new Uint8Array() });
  devserver = await startDevServer(site.origin);
  // The built main page talks to the development build's REST base; the tests send that to this server.
  site.connectTo(`${devserver.base} ${DEVELOPMENT_REST_BASE}`);
  browser = await launchChromium();
}, 120_000);
afterAll(async () => {
  await browser?.close();
  devserver?.stop();
  await site?.close();
});
afterEach(async () => {
  await fetch(`${devserver.base}/dev/faults`, { method: "DELETE" });
  for (const context of contexts.splice(0)) await context.close();
});

// Every screen pictured is also checked by axe.
async function shoot(page: Page, name: string) {
  await page.screenshot({ path: `${SHOTS}${name}.png` });
  await expectAccessible(page, name);
}

const fault = (body: Record<string, unknown>) =>
  fetch(`${devserver.base}/dev/faults`, { method: "POST", headers: { "content-type": "application/json" }, body: JSON.stringify(body) });

interface Opened {
  page: Page;
  shell: FakeShell;
  errors: string[];
}

async function openReview(query: Record<string, string> = {}, settings: Record<string, unknown> = {}, before?: (page: Page) => Promise<void>): Promise<Opened> {
  const shell = new FakeShell();
  shell.secureItems.set("tv.device-settings", JSON.stringify(settings));
  const context = await browser.newContext({ viewport: { width: 1200, height: 800 } });
  await context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: site.origin });
  contexts.push(context);
  const search = new URLSearchParams({ base: devserver.base, ...query });
  const window = await openWindow(context, shell, "main", `${site.origin}/e2e/fixtures/review.html?${search}`, {}, before);
  return { page: window.page, shell, errors: window.errors };
}

const MATH_ANSWER = [
  "A subspace $$W \\subseteq \\mathbb{R}^n$$ must hold **three** things:",
  "\\[ \\mathbf{0} \\in W, \\quad u + v \\in W, \\quad c\\,u \\in W \\]",
  "| test | line through 0 |\n|---|---|\n| contains 0 | yes |",
  "So $$\\dim W \\le n$$, as said ([see](https://example.org/subspace)) at [00:04].",
].join("\n\n");

const sse = (events: unknown[]) => events.map((event) => `data: ${JSON.stringify(event)}\n\n`).join("");
const streamed = (text: string, citations: number[]) =>
  sse([
    ...text.split(/(?<= )/).map((piece) => ({ type: "delta", text: piece })),
    { type: "done", citations_ms: citations, invented_ms: [], sources: [{ url: "https://www.khanacademy.org/subspaces", title: "Subspaces" }] },
  ]);

async function ask(page: Page, question: string) {
  const box = page.getByRole("textbox", { name: "Ask about this lecture" });
  await box.fill(question);
  await box.press("Enter");
}

describe("the lecture review in the main window", () => {
  it("opens from its class on the notes, at the idea where the student got lost, and goes back to the class", async () => {
    const shell = new FakeShell();
    const context = await browser.newContext({ viewport: { width: 1200, height: 800 } });
    contexts.push(context);
    await context.route(`${DEVELOPMENT_REST_BASE}/**`, (route) =>
      route.continue({ url: route.request().url().replace(DEVELOPMENT_REST_BASE, devserver.base) }),
    );
    const { page, errors } = await openWindow(context, shell, "main", `${site.origin}/index.html`);
    await page.getByRole("button", { name: "Classes", exact: true }).click();
    await page.getByRole("button", { name: /Linear Algebra/ }).first().click();
    await page.getByRole("button", { name: /Oct 5/ }).first().click();
    await page.getByRole("heading", { name: "The subspace test" }).waitFor();
    expect(await page.getByRole("tab", { name: /Notes/ }).getAttribute("aria-selected")).toBe("true");
    await page.getByText("Lost here").waitFor();
    await page.getByRole("button", { name: "Linear Algebra" }).click();
    await page.getByRole("heading", { name: "Linear Algebra" }).waitFor();
    expect(errors).toEqual([]);
  });
});

describe("the lecture review", () => {
  it("opened from its class lands on the notes at the idea where the student got lost", async () => {
    const { page, errors } = await openReview();
    await page.getByRole("heading", { name: "The subspace test" }).waitFor();
    expect(await page.getByRole("tab", { name: /Notes/ }).getAttribute("aria-selected")).toBe("true");
    await page.getByText("Lost here").waitFor();
    await page.getByText("Idea 1 of 1 · 00:04").waitFor();
    await shoot(page, "review-notes");
    await expectFitsAtDoubleZoom(page, `${SHOTS}review-notes-zoom-200.png`);
    // The main window at its smallest.
    await page.setViewportSize({ width: 820, height: 560 });
    await shoot(page, "review-notes-narrow");
    await page.setViewportSize({ width: 1200, height: 800 });
    // By keyboard: Tab goes from the chosen view straight to the panel's first control and back; arrows change views.
    const notes = page.getByRole("tab", { name: /Notes/ });
    await notes.focus();
    await page.keyboard.press("Tab");
    const first = await focusedStop(page);
    expect(first.what).not.toMatch(/^(tabpanel|main|div)/);
    expect(first.ring).toBe(true);
    await page.keyboard.press("Shift+Tab");
    expect(await focusedStop(page)).toMatchObject({ what: "tab Notes1 idea", ring: true });
    await page.keyboard.press("ArrowDown");
    await expect.poll(async () => (await focusedStop(page)).what).toMatch(/^tab Slides/);
    await page.getByRole("tab", { name: /Transcript/ }).click();
    await page.getByText("Is a line through the origin a subspace?").waitFor();
    await shoot(page, "review-transcript");
    await page.getByRole("tab", { name: /Slides/ }).click();
    await page.getByRole("heading", { name: "What was said" }).waitFor();
    await shoot(page, "review-slides");
    // Each view shown is told, for the usage log's time per view (a view told again changes nothing there).
    const views = await page.evaluate(() => window.fixtureLog.views);
    expect(views.filter((view, index) => view !== views[index - 1])).toEqual(["notes", "slides", "transcript", "slides"]);
    expect(errors).toEqual([]);
  });

  it("streams an answer with math that typesets without errors, and a citation opens the transcript there", async () => {
    // The answer waits a moment, long enough to see the page wait for it.
    await fault({ route: "POST /v1/chat", body: streamed(MATH_ANSWER, [4200]), delay_ms: 1500, times: 1 });
    const { page, errors } = await openReview({}, { tarvikAi: true });
    await page.emulateMedia({ reducedMotion: "reduce" });
    await page.getByRole("tab", { name: /Ask/ }).click();
    await page.getByRole("heading", { name: "What do you want to go over?" }).waitFor();
    await shoot(page, "review-ask-start");
    await ask(page, "What makes a subspace?");
    // Focus stays in the question box; the answer is heard through the status region, the wait without a pulse.
    const said = page.getByRole("status", { name: "Answer" });
    await expect.poll(() => said.textContent()).toBe("Reading the lecture…");
    expect(await page.locator("p", { hasText: "Reading the lecture…" }).evaluate((node) => node.getAnimations().length)).toBe(0);
    await page.getByRole("button", { name: "Read it at 00:04" }).waitFor();
    await expect.poll(() => said.textContent()).toContain("must hold three things");
    expect(await page.evaluate(() => document.activeElement?.getAttribute("aria-label"))).toBe("Ask about this lecture");
    const answer = page.locator(".md-answer");
    expect(await answer.locator(".katex-display").count()).toBe(1);
    expect(await answer.locator(".md-math-display .katex-html").count()).toBe(1);
    expect(await answer.locator(".katex").count()).toBeGreaterThanOrEqual(3);
    expect(await answer.locator(".katex-error").count()).toBe(0);
    expect(await answer.locator("table").count()).toBe(1);
    // The linked source became a button; the time reference was taken out of the text.
    expect(await answer.getByRole("button", { name: "see" }).count()).toBe(0);
    expect(await answer.textContent()).not.toContain("[00:04]");
    await page.mouse.move(0, 0);
    await shoot(page, "review-chat-math");

    await page.getByRole("button", { name: "Read it at 00:04" }).click();
    const sheet = page.getByRole("complementary", { name: "Transcript" });
    await sheet.waitFor();
    // 00:04 falls in the paragraph that starts at 00:00.
    expect(await sheet.locator("[data-focused]").first().textContent()).toContain("A subspace must contain the zero vector");
    expect(await page.getByRole("button", { name: "Read it at 00:04" }).getAttribute("aria-pressed")).toBe("true");
    await shoot(page, "review-chat-sheet");
    expect(errors).toEqual([]);
  });

  it("replaces a failed answer and its question when the student tries again", async () => {
    await fault({ route: "POST /v1/chat", status: 500, times: 1 });
    const { page } = await openReview({}, { tarvikAi: true });
    await page.getByRole("tab", { name: /Ask/ }).click();
    await ask(page, "Is a line a subspace?");
    await page.getByText("Could not answer just now.").waitFor();
    await page.getByRole("button", { name: "Try again" }).click();
    const thread = page.getByRole("list", { name: "Chat" });
    await thread.getByText(/This is what was said in class/).waitFor();
    // The chat list beside may name the chat after the question too; the thread holds it once.
    expect(await thread.getByText("Is a line a subspace?").count()).toBe(1);
    expect(await thread.getByText("Could not answer just now.").count()).toBe(0);
  });

  it("adds slides to a lecture without any, and sends a failed choice again", async () => {
    await fault({ route: "GET /v1/lectures/:id/slides", body: JSON.stringify({ decks: [], slides: [] }), times: 1 });
    await fault({ route: "PUT /v1/lectures/:id/slides", status: 500, times: 1 });
    const { page, errors } = await openReview();
    await page.getByRole("tab", { name: /Slides/ }).click();
    await page.getByRole("button", { name: "Add slides" }).click();
    // Today's slides picker: the choice goes out when it closes.
    const picker = page.getByRole("dialog", { name: "Today’s slides" });
    await picker.getByRole("checkbox").first().click();
    await shoot(page, "review-slides-choice");
    await page.keyboard.press("Escape");
    await page.getByText("Couldn’t change the slides.").waitFor();
    await page.getByRole("button", { name: "Try again" }).click();
    await page.getByRole("heading", { name: "What was said" }).waitFor();
    expect(await page.getByText("Couldn’t change the slides.").count()).toBe(0);
    // The refused choice is the only thing chromium reports.
    expect(errors).toEqual(["Failed to load resource: the server responded with a status of 500 (Internal Server Error)"]);
  });

  it("reads a stalled lecture again 2 s after its 20 s limit, on the page's clock", async () => {
    await fault({ route: "GET /v1/lectures/:id", delay_ms: 600_000, times: 1 });
    const reads: string[] = [];
    const { page } = await openReview({}, {}, async (page) => {
      // The page's clock stands still unless the test moves it.
      await page.clock.install({ time: 1_000_000 });
      await page.clock.pauseAt(1_000_500);
      page.on("request", (request) => request.url().endsWith("/v1/lectures/lec-linalg-1") && request.method() === "GET" && reads.push(request.url()));
    });
    await page.getByText("Loading the transcript…").first().waitFor();
    await expect.poll(() => reads.length).toBe(1);
    await page.clock.runFor(20_000);
    await page.clock.runFor(1_900);
    expect(reads.length).toBe(1);
    await page.clock.runFor(200);
    await expect.poll(() => reads.length).toBe(2);
    await page.getByRole("heading", { name: "The subspace test" }).waitFor();
  });

  it("a lecture that does not load says so once, beside the cards it had, and Try again loads it", async () => {
    // The first read and the one tried again 2 s later both fail.
    await fault({ route: "GET /v1/lectures/:id", status: 500, code: "internal", times: 2 });
    const { page } = await openReview();
    await page.getByText("The lecture is saved but didn’t load.").waitFor({ timeout: 15_000 });
    expect(await page.getByRole("alert").count()).toBe(1);
    expect(await page.getByRole("button", { name: "Try again" }).count()).toBe(1);
    await page.getByText("No cards came this lecture.").waitFor();
    for (const width of [1200, 820]) {
      await page.setViewportSize({ width, height: 800 });
      await shoot(page, `review-unavailable-${width}`);
    }
    await page.getByRole("button", { name: "Try again" }).click();
    await page.getByRole("heading", { name: "The subspace test" }).waitFor();
  });
});

describe("Your AI", () => {
  const opened = (shell: FakeShell) => shell.callsOf(SHELL_COMMANDS.openUrl).map((call) => call.args.url);

  it("connects Claude through its connector page with the MCP address filled in", async () => {
    const { page, shell, errors } = await openReview({}, { yourAi: "claude" });
    await page.getByRole("tab", { name: /Claude/ }).click();
    await page.getByRole("heading", { name: "Send this lecture to Claude" }).waitFor();
    await shoot(page, "review-your-ai");
    await page.getByRole("button", { name: "Connect so it reads every class" }).click();
    await page.getByText("Finish in Claude, then come back.").waitFor();
    const mcp = encodeURIComponent(`${devserver.base}/mcp`);
    expect(opened(shell)).toEqual([
      `https://claude.ai/customize/connectors?modal=add-custom-connector&connectorName=Tarvik&connectorUrl=${mcp}&mcpName=Tarvik&mcpServerUrl=${mcp}`,
    ]);
    expect(await page.evaluate(() => navigator.clipboard.readText())).toBe(`${devserver.base}/mcp`);
    expect(errors).toEqual([]);
  });

  it("asks a connected app with the lecture's address in the question", async () => {
    const app = { client_id: "chatgpt", name: "ChatGPT", uri: null, logo_uri: null, granted_at: "2026-10-01T12:00:00Z" };
    await fault({ route: "GET /v1/connections", body: JSON.stringify({ apps: [app] }) });
    const { page, shell } = await openReview({}, { yourAi: "claude" });
    await page.getByRole("tab", { name: /ChatGPT/ }).click();
    await page.getByRole("button", { name: "Send to ChatGPT" }).click();
    const question = "Use Tarvik to read my Linear Algebra lecture from 2026-10-05 (lecture id lec-linalg-1). Help me study this lecture.";
    await expect.poll(() => opened(shell)).toEqual([`https://chatgpt.com/?q=${encodeURIComponent(question)}`]);
  });
});
