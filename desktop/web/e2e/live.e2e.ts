import { mkdirSync, readFileSync } from "node:fs";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import type { Browser, Page } from "playwright-core";
import { FakeShell } from "../src/platform/fake-shell";
import { expectAccessible } from "./axe";
import { expectFitsAtDoubleZoom } from "./zoom";
import { focusedStop, tabRound } from "./keyboard";
import { buildPages, freePort, launchChromium, openWindow, SCREENSHOTS, serveDist, startDevServer, type Site } from "./harness";
import { recordThroughSession } from "./session-recorder";

// A lecture started from the main window against the development server: its REST stand-in starts the lecture,
// and its session service plays the lecture feed to a stand-in recorder that streams a real Ogg Opus recording.

let browser: Browser;
let devserver: Awaited<ReturnType<typeof startDevServer>>;
let site: Site;

beforeAll(async () => {
  mkdirSync(SCREENSHOTS, { recursive: true });
  const port = await freePort();
  const base = `http://127.0.0.1:${port}`;
  site = await serveDist({}, await buildPages("dev-identity", { VITE_TARVIK_REST_BASE: base }));
  devserver = await startDevServer([site.origin], port);
  site.connectTo(devserver.base);
  browser = await launchChromium();
}, 120_000);
afterEach(() => fault(null));
afterAll(async () => {
  await browser?.close();
  devserver?.stop();
  await site?.close();
});

async function fault(body: Record<string, unknown> | null) {
  await fetch(`${devserver.base}/dev/faults`, body ? { method: "POST", body: JSON.stringify(body) } : { method: "DELETE" });
}

interface FeedLine {
  event: string;
  payload: unknown;
}
const DECK = { id: "deck-5", title: "Lecture 5 - Bases", module: null, kind: "slides", pages: 30, readable: true, source: "canvas", url: null, lecture: 5 };

async function openMain(size = { width: 1200, height: 800 }) {
  const shell = new FakeShell();
  const context = await browser.newContext({ viewport: size, reducedMotion: "reduce" });
  const { page, errors } = await openWindow(context, shell, "main", `${site.origin}/index.html`);
  await page.getByRole("heading", { name: "Linear Algebra" }).waitFor();
  return { shell, context, page, errors };
}

async function play(shell: FakeShell, page: Page, lines: FeedLine[]) {
  for (const line of lines) {
    shell.fire(line.event, line.payload, "main");
    await page.evaluate(() => 0);
  }
}

// A chat answer, as the service streams it, that cites the lecture at `ms`.
const answerCiting = (ms: number) =>
  [{ type: "delta", text: "It came up here." }, { type: "done", citations_ms: [ms], invented_ms: [], sources: [] }].map((event) => `data: ${JSON.stringify(event)}\n\n`).join("");

// Every screen pictured is also checked by axe.
async function shoot(page: Page, name: string) {
  await page.screenshot({ path: `${SCREENSHOTS}${name}.png` });
  await expectAccessible(page, name);
}

describe("a lecture from the main window", () => {
  // First: the lecture started below stays live at the service, which would refuse any later start.
  it("a second running lecture at the service shows its text", async () => {
    await fault({ route: "POST /v1/lectures", status: 409, code: "too_many_live", times: 1 });
    const { shell, context, page } = await openMain();
    await page.getByRole("button", { name: "Start recording" }).first().click();
    await page.getByText("Two recordings of yours are running. Stop one, then start this class.").waitFor();
    expect(shell.callsOf("capture_start")).toHaveLength(0);
    await context.close();
  });

  it("starts with the picked slides and the exact capture options, then shows the mascot and flies the window; the session service's feed fills the live page; ended opens the review", async () => {
    const { shell, context, page, errors } = await openMain();
    const recorder = recordThroughSession(shell);
    // The page load itself asks for an icon the test server does not have; what follows must be clean.
    const loadErrors = errors.length;
    // Today's slides: the service's guess, and a course file added through the picker.
    const chip = page.getByRole("button", { name: "Change today’s slides, Week 3 · Subspaces" });
    await chip.click();
    const picker = page.getByRole("dialog", { name: "Today’s slides" });
    await picker.getByRole("checkbox", { name: /Week 3 · Subspaces/, checked: true }).waitFor();
    await shoot(page, "picker-class");
    // A course file dragged over the picker and dropped on it.
    const pdf = [...readFileSync(new URL("../src/files/fixtures/document.pdf", import.meta.url))];
    const dragged = await page.evaluateHandle((bytes) => {
      const transfer = new DataTransfer();
      transfer.items.add(new File([new Uint8Array(bytes)], "document.pdf", { type: "application/pdf" }));
      return transfer;
    }, pdf);
    await picker.getByRole("heading", { name: "Today’s slides" }).dispatchEvent("dragover", { dataTransfer: dragged });
    await picker.getByRole("button", { name: "Drop it here" }).waitFor();
    await picker.getByRole("heading", { name: "Today’s slides" }).dispatchEvent("drop", { dataTransfer: dragged });
    await picker.getByRole("checkbox", { name: /^document/, checked: true }).waitFor();
    await page.keyboard.press("Escape");
    await picker.waitFor({ state: "detached" });
    await expect.poll(() => page.evaluate(() => document.activeElement?.textContent)).toBe("Change");

    const started = page.waitForRequest((request) => request.url().endsWith("/v1/lectures") && request.method() === "POST");
    await page.getByRole("button", { name: "Start recording" }).first().click();
    const body = JSON.parse((await started).postData() ?? "{}") as { slides?: string[]; venue: string };
    expect(body).toMatchObject({ class_id: "class-linalg", venue: "room", slides: ["deck-linalg-3", expect.any(String)] });
    await expect.poll(() => shell.callsOf("main_fly_to_notch").length).toBe(1);
    const order = shell.calls.map((call) => call.cmd).filter((cmd) => ["capture_start", "mascot_show", "main_fly_to_notch"].includes(cmd));
    expect(order).toEqual(["capture_start", "mascot_show", "main_fly_to_notch"]);
    const options = shell.callsOf("capture_start")[0]!.args.options as Record<string, unknown>;
    expect(Object.keys(options).sort()).toEqual(["keys", "lectureId", "microphone", "sessionId", "sessionToken", "sessionUrl", "venue"]);
    expect(options).toMatchObject({
      venue: "room",
      microphone: "built-in",
      sessionUrl: devserver.base.replace(/^http/, "ws") + "/v1/session",
      keys: { assist: "Mod+Alt+Space", tuck: "Mod+Alt+KeyH" },
    });
    expect(options.sessionToken).toEqual(expect.any(String));
    expect(options.sessionId).toBe(`session-${String(options.lectureId)}`);
    expect(shell.callsOf("mascot_show")[0]!.args).toMatchObject({ anchor: "top", spot: { look: "pill" } });

    // The session service plays its feed as the recording reaches it: words, the slides and a card.
    await page.getByText(/^Today we look at how a signal is sampled/).waitFor();
    await page.getByText("Slide 3 · The sampling rate").waitFor();
    await page.getByText("Question to the room", { exact: true }).waitFor();
    // A screen reader hears of the card through the page's live region.
    expect(await page.getByRole("status", { name: "Cards" }).textContent()).toBe("Question to the room at 00:07");
    await page.getByRole("button", { name: "Today’s slides: Lecture 4 · Sampling. Change" }).waitFor();
    await page.getByRole("button", { name: /^Help me answer: Question at 00:07$/ }).waitFor();
    await page.getByRole("status", { name: /^Recording, \d+ min$/ }).waitFor();
    expect(recorder.received.map((message) => message.type)).toEqual(expect.arrayContaining(["state", "tokens", "slides", "slide_now", "card"]));

    await play(shell, page, [{ event: "session://message", payload: { type: "mode", mode: "lecture", reason: "class" } }]);
    // Right after the service said the mode, a change waits a moment; the click is repeated until it goes out.
    const modes = () => shell.calls.filter((call) => call.cmd === "set_mode").map((call) => call.args.mode);
    await expect
      .poll(
        async () => {
          if (modes().length === 0) await page.getByRole("group", { name: "This lecture" }).getByRole("button", { name: "Discussion" }).click();
          return modes();
        },
        { timeout: 15_000 },
      )
      .toEqual(["discussion"]);
    // The service switches decks: the toast offers to undo it, and any key press elsewhere dismisses it.
    await play(shell, page, [
      { event: "session://message", payload: { type: "slides", decks: [{ ...DECK, id: "deck-6", title: "Lecture 6 - Dimension", lecture: 6 }, DECK], picked_by: "heard", switched_from: ["deck-5"] } },
    ]);
    await page.getByRole("button", { name: "Undo the switch to Lecture 6" }).waitFor();
    await shoot(page, "live-full-switched");
    await page.keyboard.press("Escape");
    await page.getByText("Switched to Lecture 6").waitFor({ state: "detached" });
    await shoot(page, "live-full");
    await expectFitsAtDoubleZoom(page, `${SCREENSHOTS}live-full-zoom-200.png`);
    // By keyboard: the header's controls in the order they show, then the transcript and the chat, and round again.
    await page.getByRole("button", { name: /^Today’s slides: / }).focus();
    const round = (await tabRound(page, 40)).map((stop) => stop.what).filter((what) => what !== "body");
    expect(round.slice(0, 7)).toEqual(["button Lecture", "button Discussion", "button Layout: Full window", "button Settings", "button Stop", "button Maximize", "button Close"]);
    // The transcript takes a stop of its own, to be scrolled by keys.
    expect(round[7]).toMatch(/^div Slide 3 · The sampling rate/);
    expect(round).toContain("textarea Ask about this lecture");
    expect(round.at(-1)).toMatch(/^button Today’s slides: /);
    await page.getByRole("button", { name: /^Today’s slides: Lecture 6 · Dimension and 1 more\. Change$/ }).click();
    await page.getByRole("dialog", { name: "Today’s slides" }).getByRole("checkbox", { name: /Week 3 · Subspaces/, checked: false }).waitFor();
    await shoot(page, "picker-live");
    await page.keyboard.press("Escape");
    // The full layout at the window's smallest size.
    await page.setViewportSize({ width: 820, height: 560 });
    await shoot(page, "live-full-narrow");
    await page.getByRole("button", { name: /^Today’s slides: / }).click();
    await page.getByRole("dialog", { name: "Today’s slides" }).waitFor();
    await shoot(page, "picker-live-narrow");
    await page.keyboard.press("Escape");

    for (const [layout, name, size] of [
      ["side", /Side panel/, { width: 388, height: 875 }],
      ["mini", /Mini window/, { width: 360, height: 520 }],
    ] as const) {
      await page.getByRole("button", { name: /^Layout: / }).click();
      await page.getByRole("menuitem", { name }).click();
      await expect.poll(() => shell.callsOf("main_layout").map((call) => call.args.layout)).toContain(layout);
      await page.setViewportSize(size);
      await page.getByText(/frequencies fold back and we hear aliasing/).waitFor();
      await shoot(page, `live-${layout}`);
      if (layout === "mini") await checkMini(page);
    }
    // Resizing the chat by keys: End gives it the whole body, Enter returns to the default split.
    const grip = page.getByRole("separator", { name: "Resize the chat" });
    await grip.focus();
    await page.keyboard.press("End");
    await expect.poll(() => grip.getAttribute("aria-valuenow")).toBe("100");
    await expect.poll(() => page.getByRole("region", { name: "Transcript" }).isVisible()).toBe(false);
    await page.keyboard.press("Enter");
    await expect.poll(() => page.getByRole("region", { name: "Transcript" }).isVisible()).toBe(true);
    await page.keyboard.press("ArrowUp");
    await expect.poll(async () => Number(await grip.getAttribute("aria-valuenow"))).toBeGreaterThan(20);
    await page.getByText(/^Today we look at how a signal is sampled/).waitFor();
    await shoot(page, "live-mini-chat-share");
    // Enlarged before any question, the chat still gives its room back: Home makes it as small as it goes.
    const enlarged = Number(await grip.getAttribute("aria-valuenow"));
    await page.keyboard.press("Home");
    await expect.poll(async () => Number(await grip.getAttribute("aria-valuenow"))).toBeLessThan(enlarged);
    expect(Number(await grip.getAttribute("aria-valuenow"))).toBe(Number(await grip.getAttribute("aria-valuemin")));
    // Dragged up by the pointer, the chat grows and keeps the share it was let go at.
    const smallest = Number(await grip.getAttribute("aria-valuenow"));
    const gripBox = (await grip.boundingBox())!;
    await page.mouse.move(gripBox.x + gripBox.width / 2, gripBox.y + gripBox.height / 2);
    await page.mouse.down();
    await page.mouse.move(gripBox.x + gripBox.width / 2, gripBox.y - 80, { steps: 4 });
    await page.mouse.up();
    await expect.poll(async () => Number(await grip.getAttribute("aria-valuenow"))).toBeGreaterThan(smallest + 10);
    const storedMini = () => JSON.parse(shell.secureItems.get("tv.device-settings") ?? "{}").liveChatShare?.mini as number | undefined;
    await expect.poll(async () => Math.round((storedMini() ?? 0) * 100)).toBe(Number(await grip.getAttribute("aria-valuenow")));

    // Back in the side layout the student stops; the service answers with ended and the review opens.
    await page.getByRole("button", { name: /^Layout: / }).click();
    await page.getByRole("menuitem", { name: /Side panel/ }).click();
    await page.setViewportSize({ width: 388, height: 875 });
    // Stopped by keyboard: focus goes on to the review's title once it opens.
    await page.getByRole("button", { name: "Stop", exact: true }).focus();
    await page.keyboard.press("Enter");
    await expect.poll(() => recorder.received.map((message) => message.type)).toContain("ended");
    await page.setViewportSize({ width: 1200, height: 800 });
    await expect.poll(() => shell.callsOf("main_show").length).toBeGreaterThan(1);
    await page.getByRole("status", { name: /^Recording, / }).waitFor({ state: "detached" });
    // The review holds the lecture the live page showed, titled by its notes (written from its transcript), with
    // its card, its slides and its words; focus lands on its title.
    await page.getByRole("heading", { name: "The sampling rate", level: 1 }).waitFor();
    await page.getByText(/^Linear Algebra · 1 min · 1 card$/).waitFor();
    expect((await focusedStop(page)).what).toMatch(/^h1 /);
    await shoot(page, "live-ended-review");
    for (const width of [1200, 820]) {
      await page.setViewportSize({ width, height: 800 });
      for (const [name, shown] of [["Notes", /^Nyquist rate$/], ["Slides", /Slide 3 of 24 · 00:03$/], ["Transcript", /For homework, read chapter three/]] as const) {
        await page.getByRole("tab", { name: new RegExp(`^${name}`) }).click();
        await page.getByText(shown).first().waitFor();
        await shoot(page, `review-recorded-${name.toLowerCase()}-${width}`);
      }
    }
    expect(shell.callsOf("mascot_hide")).toHaveLength(1);
    expect(errors.slice(loadErrors)).toEqual([]);
    recorder.close();
    await context.close();
  });

  it("posts usage events in batches of 100; a batch answered 413 is dropped", async () => {
    const { shell, context, page } = await openMain();
    await expect.poll(() => shell.listenerCount("usage://relayed", "main")).toBeGreaterThan(0);
    const posts: { status: number; actions: string[] }[] = [];
    page.on("response", (response) => {
      if (!response.url().endsWith("/v1/usage")) return;
      const body = JSON.parse(response.request().postData() ?? "{}") as { events: { action: string }[] };
      posts.push({ status: response.status(), actions: body.events.map((event) => event.action) });
    });
    const relay = async (prefix: string, count: number) => {
      for (let i = 0; i < count; i++) shell.fire("usage://relayed", { event: "ui_action", action: `${prefix}${i}`, from: "notch", at: new Date().toISOString() }, "main");
      await page.evaluate(() => 0);
    };
    await relay("a", 99);
    shell.fire("usage://relayed", { event: "ui_action", action: "bad", from: "home", at: "yesterday" }, "main");
    await page.waitForTimeout(300);
    expect(posts).toHaveLength(0);
    await relay("b", 1);
    await expect.poll(() => posts.length).toBe(1);
    expect(posts[0]).toMatchObject({ status: 200 });
    expect(posts[0]!.actions).toHaveLength(100);
    expect(posts[0]!.actions.at(-1)).toBe("b0");

    await fault({ route: "POST /v1/usage", status: 413, code: "too_large", times: 1 });
    await relay("c", 100);
    await expect.poll(() => posts.length).toBe(2);
    expect(posts[1]!.status).toBe(413);
    await relay("d", 100);
    await expect.poll(() => posts.length).toBe(3);
    expect(posts[2]).toMatchObject({ status: 200, actions: expect.arrayContaining(["d0", "d99"]) });
    expect(posts[2]!.actions).not.toContain("c0");
    await context.close();
  });

  it("a page that loads while a lecture records (its web process was lost) shows it with its Stop and its lost sound", async () => {
    for (const size of [{ width: 1200, height: 800 }, { width: 820, height: 700 }]) {
      const shell = new FakeShell();
      shell.answer("capture_state", { status: "recording", degraded: false, elapsedMs: 125_000, detail: "Lost the computer's sound", lost: "computer_sound", lectureId: "lecture-gone" });
      const context = await browser.newContext({ viewport: size, reducedMotion: "reduce" });
      const { page } = await openWindow(context, shell, "main", `${site.origin}/index.html`);
      await page.getByRole("status", { name: "Recording, 2 min" }).waitFor();
      await page.getByText("Lost the call’s sound. Getting it back…").waitFor();
      await page.getByText("Your lecture").waitFor();
      // The service knows no such lecture, so its class cannot be read either.
      await page.getByRole("alert").filter({ hasText: "Couldn’t load this lecture’s class" }).waitFor();
      await shoot(page, `live-after-reload-${size.width}`);
      await page.getByRole("button", { name: "Stop" }).click();
      await expect.poll(() => shell.callsOf("capture_stop").length).toBe(1);
      await context.close();
    }
  });

  it("a long lecture keeps few transcript rows in the page while 5,000 lines arrive, and scrolls back to its first line and to now", async () => {
    for (const size of [{ width: 1200, height: 800 }, { width: 820, height: 700 }]) {
      const shell = new FakeShell();
      shell.answer("capture_state", { status: "recording", degraded: false, elapsedMs: 0, lectureId: "lecture-long" });
      const context = await browser.newContext({ viewport: size, reducedMotion: "reduce" });
      const { page } = await openWindow(context, shell, "main", `${site.origin}/index.html`);
      await page.getByText("Words will appear here as the class begins.").waitFor();
      await page.evaluate(() => {
        const seen = window as unknown as { mostRows: number };
        seen.mostRows = 0;
        new MutationObserver(() => (seen.mostRows = Math.max(seen.mostRows, document.querySelectorAll("[data-line]").length))).observe(document.body, { childList: true, subtree: true });
      });
      // Each line a paragraph of its own: its words come after a pause longer than a paragraph keeps.
      const said = (i: number) => `Line ${i} of the lecture, where the professor goes on about sampling and aliasing once more.`;
      for (let i = 0; i < 5000; i++) {
        const token = { text: said(i), start_ms: i * 20_000, end_ms: i * 20_000 + 4000, is_final: true, speaker: "S0", role: "professor", segment_id: `seg-${i}` };
        shell.fire("session://message", { type: "tokens", tokens: [token] }, "main");
      }
      await page.getByText(said(4999)).waitFor();
      const rows = () => page.evaluate(() => document.querySelectorAll("[data-line]").length);
      expect(await rows()).toBeLessThan(60);
      expect(await page.evaluate(() => (window as unknown as { mostRows: number }).mostRows)).toBeLessThan(60);
      await shoot(page, `live-long-${size.width}`);
      // Home on the transcript reaches the first line; the rows stay few, and "Back to now" returns to the newest.
      const transcript = page.getByRole("region", { name: "Transcript" }).locator(".overflow-y-auto");
      await transcript.focus();
      await page.keyboard.press("Home");
      await expect.poll(() => page.getByText(said(0)).isVisible(), { timeout: 15_000 }).toBe(true);
      expect(await rows()).toBeLessThan(60);
      await page.getByRole("button", { name: "Back to now" }).click();
      await expect.poll(() => page.getByText(said(4999)).isVisible(), { timeout: 15_000 }).toBe(true);
      await context.close();
    }
  }, 120_000);

  it("a citation of a line far back, not drawn, takes the transcript there, lights it and stops following", async () => {
    const shell = new FakeShell();
    // A lecture the service knows, so that the page adopting it can chat about it.
    shell.answer("capture_state", { status: "recording", degraded: false, elapsedMs: 0, lectureId: "lec-linalg-1" });
    const context = await browser.newContext({ viewport: { width: 1200, height: 800 }, reducedMotion: "reduce" });
    const { page } = await openWindow(context, shell, "main", `${site.origin}/index.html`);
    await page.getByRole("heading", { name: "Linear Algebra" }).waitFor();
    const said = (i: number) => `Line ${i} of the lecture, on sampling once more.`;
    for (let i = 0; i < 400; i++) {
      const token = { text: said(i), start_ms: i * 20_000, end_ms: i * 20_000 + 4000, is_final: true, speaker: "S0", role: "professor", segment_id: `seg-${i}` };
      shell.fire("session://message", { type: "tokens", tokens: [token] }, "main");
    }
    await page.getByText(said(399)).waitFor();
    expect(await page.getByText(said(10)).count()).toBe(0);
    await fault({ route: "POST /v1/chat", body: answerCiting(10 * 20_000), times: 1 });
    const question = page.getByRole("textbox", { name: "Ask about this lecture" });
    await question.fill("Where did line 10 come up?");
    await question.press("Enter");
    await page.getByRole("button", { name: "Read it at 03:20" }).click();
    await expect.poll(() => page.getByText(said(10)).isVisible(), { timeout: 15_000 }).toBe(true);
    expect(await page.locator("[data-line]", { hasText: said(10) }).getAttribute("class")).toContain("bg-amber-50");
    await page.getByRole("button", { name: "Back to now" }).waitFor();
    // New lines leave the reader at the cited line.
    const token = { text: said(400), start_ms: 400 * 20_000, end_ms: 400 * 20_000 + 4000, is_final: true, speaker: "S0", role: "professor", segment_id: "seg-400" };
    shell.fire("session://message", { type: "tokens", tokens: [token] }, "main");
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    expect(await page.getByText(said(10)).isVisible()).toBe(true);
    await shoot(page, "live-cited-1200");
    await context.close();
  });

  it("a page that takes on a lecture whose class it cannot read says so, its chat answers meanwhile, and a later read brings the class's name, colour and slides", async () => {
    // Every read of the lecture fails until the fault is cleared below.
    await fault({ route: "GET /v1/lectures/:id", status: 500 });
    const shell = new FakeShell();
    shell.answer("capture_state", { status: "recording", degraded: false, elapsedMs: 0, lectureId: "lec-linalg-1" });
    const context = await browser.newContext({ viewport: { width: 1200, height: 800 }, reducedMotion: "reduce" });
    const { page, errors } = await openWindow(context, shell, "main", `${site.origin}/index.html`);
    const notice = page.getByRole("alert").filter({ hasText: "Couldn’t load this lecture’s class" });
    await notice.getByText("Recording goes on. Its name and slides show once it loads.").waitFor();
    await page.getByRole("heading", { name: "Your lecture" }).waitFor();
    const slidesChip = page.getByRole("banner").getByRole("button", { name: /^(Add slides|Today’s slides: .*)$/ });
    expect(await slidesChip.count()).toBe(0);
    expect(shell.logged).toContainEqual(expect.stringMatching(/^could not read the class of the lecture taken on after a reload \(trying again in 2 s\): ApiError: /));
    await shoot(page, "live-class-unread-1200");
    await page.setViewportSize({ width: 820, height: 700 });
    await shoot(page, "live-class-unread-820");
    const chooseLayout = async (name: RegExp) => {
      await page.getByRole("button", { name: /^Layout: / }).click();
      await page.getByRole("menuitem", { name }).click();
    };
    await chooseLayout(/Mini window/);
    await page.setViewportSize({ width: 360, height: 520 });
    await notice.getByRole("button", { name: "Try again" }).waitFor();
    await shoot(page, "live-class-unread-mini");
    await chooseLayout(/Full window/);
    await page.setViewportSize({ width: 1200, height: 800 });

    await fault({ route: "POST /v1/chat", body: answerCiting(0), times: 1 });
    const question = page.getByRole("textbox", { name: "Ask about this lecture" });
    await question.fill("What came first?");
    await question.press("Enter");
    await page.getByRole("list", { name: "Chat" }).getByText("It came up here.").waitFor();

    // The service answers again: a retry on the page's own back-off (no event to hurry it) dresses the lecture.
    await fault(null);
    await page.getByRole("heading", { name: "Linear Algebra" }).waitFor({ timeout: 60_000 });
    expect(await page.getByRole("banner").locator("svg.tv-mark").first().getAttribute("class")).toContain("text-class-violet");
    await slidesChip.waitFor();
    expect(await notice.count()).toBe(0);
    // The browser's own lines for the failed answers are expected; the page itself raised nothing.
    expect(errors.filter((error) => !error.startsWith("Failed to load resource"))).toEqual([]);
    await context.close();
  }, 120_000);
});

// The mini window: its Stop, the Tab order of the screen from the Layout button on, and a first transcript line
// shown whole, also in a window too low for both of the last two lines.
async function checkMini(page: Page) {
  await page.getByRole("button", { name: "Stop", exact: true }).waitFor();
  const focused = () => page.evaluate(() => document.activeElement?.getAttribute("aria-label") ?? document.activeElement?.tagName);
  await page.getByRole("button", { name: /^Layout: / }).focus();
  await page.keyboard.press("Shift+Tab");
  expect(await focused()).toBe("BODY");
  await page.getByRole("button", { name: /^Layout: / }).focus();
  const order: (string | undefined)[] = [];
  for (let step = 0; step < 4; step++) {
    await page.keyboard.press("Tab");
    order.push(await focused());
  }
  expect(order).toEqual(["Settings", "BUTTON", "Close", "DIV"]); // the transcript, a stop of its own
  const firstWhole = () =>
    page.evaluate(() => {
      const row = document.querySelector<HTMLElement>("[data-line]")!;
      const list = row.closest<HTMLElement>(".overflow-y-auto")!;
      return row.getBoundingClientRect().top >= list.getBoundingClientRect().top;
    });
  expect(await firstWhole()).toBe(true);
  await page.setViewportSize({ width: 360, height: 400 });
  await expect.poll(firstWhole).toBe(true);
  await shoot(page, "live-mini-low");
  await page.setViewportSize({ width: 360, height: 520 });
}
