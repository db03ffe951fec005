import { mkdirSync, readFileSync } from "node:fs";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Browser, BrowserContext, Page } from "playwright-core";
import { FakeShell } from "../src/platform/fake-shell";
import { expectAccessible } from "./axe";
import { launchChromium, openWindow, serveDist, type Site } from "./harness";

// The mascot and freeze pages in chromium with the fake shell, fed a scripted lecture: JSON lines of native
// events, each fired at its time on the page's own clock.

interface FeedLine {
  at: number;
  event: string;
  payload: unknown;
}

const SHOTS = new URL("../test-results/screenshots/", import.meta.url).pathname;
// The mascot window is wide enough for the wide panel and tall enough for the big one.
const MASCOT_WINDOW = { width: 760, height: 540 };
// A desktop behind the transparent window, so screenshots show the island as a student sees it.
const WALLPAPER = "html { background: linear-gradient(160deg, #5b7fa6 0%, #8fa9c4 45%, #d7c7b8 100%) !important; }";
const START = new Date("2026-12-17T10:00:00Z");

let browser: Browser;
let site: Site;

beforeAll(async () => {
  mkdirSync(SHOTS, { recursive: true });
  browser = await launchChromium();
  // The browser asks for an icon that the shell never would.
  site = await serveDist({ "e2e/wallpaper.css": WALLPAPER, "favicon.ico": "" });
});
afterAll(async () => {
  await browser?.close();
  await site?.close();
});

function readFeed(name: string): FeedLine[] {
  return readFileSync(new URL(`./feeds/${name}`, import.meta.url), "utf8")
    .split("\n")
    .filter((line) => line.trim() !== "")
    .map((line) => JSON.parse(line) as FeedLine);
}

interface Lecture {
  context: BrowserContext;
  shell: FakeShell;
  page: Page;
  errors: string[];
  // Plays the feed's lines up to and including `until` (all of them by default) on the page clock, then 300 ms.
  play(feed: FeedLine[], until?: number): Promise<void>;
}

async function openMascot(shell = new FakeShell()): Promise<Lecture> {
  const context = await browser.newContext({ viewport: MASCOT_WINDOW });
  const window = await openWindow(context, shell, "mascot", `${site.origin}/mascot.html`, {}, async (page) => {
    // The page's clock stands still from before the load, however long the load takes.
    await page.clock.install({ time: START });
    await page.clock.pauseAt(START.getTime() + 1000);
  });
  const { page } = window;
  await page.addStyleTag({ url: `${site.origin}/e2e/wallpaper.css` });
  for (const event of ["capture://state", "session://message", "mascot://placement", "mascot://hover"])
    await expect.poll(() => shell.listenerCount(event, "mascot")).toBeGreaterThan(0);
  let at = 0;
  return {
    context,
    shell,
    page,
    errors: window.errors,
    async play(feed, until = Infinity) {
      for (const line of feed.filter((item) => item.at >= at && item.at <= until)) {
        if (line.at > at) await page.clock.runFor(line.at - at);
        at = line.at;
        shell.fire(line.event, line.payload, "mascot");
        // Delivery is a script run in the page; one more run after it waits for it.
        await page.evaluate(() => 0);
      }
      // Let the transcript's batch (at most 250 ms) land.
      await page.clock.runFor(300);
      at += 300;
    },
  };
}

// Every screen pictured is also checked by axe.
// The mascot page's clock stands still; axe's timers are let run by steps of a millisecond.
async function shoot(page: Page, name: string, clock = true) {
  await page.screenshot({ path: `${SHOTS}${name}.png` });
  await expectAccessible(page, name, clock ? () => page.clock.runFor(1) : undefined);
}

const panel = (page: Page) => page.locator(".cp-panel");
// The discussion feed's points, and one that a later list adds.
const POINTS = (readFeed("discussion.jsonl").find((line) => (line.payload as { type?: string }).type === "points")!.payload as { items: [object, object, object, object] }).items;
const NEW_POINT = { id: "p5", text: "Zorn’s lemma gives every space a basis", say: "With Zorn’s lemma every vector space has a basis.", kind: "link", state: "open" };
// Lets the island's transitions settle before a screenshot (they run on real time).
const settle = (page: Page) => page.waitForTimeout(700);

describe("the mascot window in a lecture", () => {
  it.each([
    ["an unplaced pill", { look: "pill", pill: null }, { grow: 4, moveUp: 2 }],
    ["a pill dragged low", { look: "pill", pill: { x: 300, y: 300 } }, { grow: 4, moveUp: 2 }],
    ["the notch look", { look: "notch", pill: null }, { grow: 4, moveUp: 0 }],
  ])("hovering %s grows it 4 px downwards and keeps it where it was", async (_case, placement, expected) => {
    const lecture = await openMascot();
    const { page, shell } = lecture;
    await page.addStyleTag({ content: ".cp-island { transition: none !important; }" });
    const feed = readFeed("lecture.jsonl").filter((line) => line.at <= 200);
    await lecture.play([...feed, { at: 300, event: "mascot://placement", payload: { anchor: "top", notch: { width: 0, height: 30 }, ...placement } }]);
    // The greeting that opens the panel at the start goes by first.
    await page.clock.runFor(4000);
    await page.locator(".cp-stage[data-shape='closed']").waitFor();
    const island = page.locator(".cp-island");
    const before = (await island.boundingBox())!;
    shell.fire("mascot://hover", true, "mascot");
    await page.locator(".cp-stage[data-hover][data-shape='closed']").waitFor();
    const hovered = (await island.boundingBox())!;
    expect(hovered.height - before.height).toBe(expected.grow);
    expect(before.y - hovered.y).toBe(expected.moveUp);
    expect(hovered.x + hovered.width / 2).toBeCloseTo(before.x + before.width / 2, 0);
    await lecture.context.close();
  });

  it("opens the panel for a card with its texts, and grows it when the student asks", async () => {
    const lecture = await openMascot();
    const { page, shell } = lecture;
    await lecture.play(readFeed("lecture.jsonl"));
    await expect.poll(() => shell.callsOf("panel_open").at(-1)?.args).toEqual({ big: false });
    await page.getByText("Question to the room", { exact: true }).waitFor();
    expect(await page.getByRole("status", { name: "Cards" }).textContent()).toBe("Question to the room at 12:32");
    await page.getByText("“What do we call a spanning set that is also independent?”").waitFor();
    expect(await page.locator(".cp-line").innerText()).toBe("A basis: independent vectors that span the space");
    expect(await page.locator(".cp-lit").first().innerText()).toBe("basis");
    expect(await page.locator(".cp-time").innerText()).toBe("12m");
    await expect.poll(() => shell.callsOf("panel_fit").length).toBeGreaterThan(0);
    await settle(page);
    await shoot(page, "island-small");

    await page.getByRole("button", { name: "Bigger: see all of it" }).click();
    await expect.poll(() => shell.callsOf("panel_open").at(-1)?.args).toEqual({ big: true });
    await page.getByText("Also asked").waitFor();
    await settle(page);
    await shoot(page, "island-big");

    await page.getByRole("button", { name: "Dismiss the card" }).click();
    await expect.poll(() => shell.callsOf("card_dismissed").map((call) => call.args)).toEqual([{ atMs: 752000, trigger: "question" }]);
    await expect.poll(() => shell.callsOf("panel_close").length).toBe(1);
    expect(lecture.errors).toEqual([]);
    await lecture.context.close();
  });

  it("shows answers and points side by side in a discussion", async () => {
    const lecture = await openMascot();
    const { page, shell } = lecture;
    await lecture.play(readFeed("discussion.jsonl"));
    await page.getByRole("button", { name: /^Open wide: answers and points/ }).first().click();
    await expect.poll(() => shell.callsOf("panel_open").at(-1)?.args).toEqual({ big: "wide" });
    const points = page.getByRole("region", { name: "Points" });
    await points.getByText("Any spanning set can be trimmed to a basis").click();
    await page.getByText("You can drop dependent vectors one by one").waitFor();
    await settle(page);
    await shoot(page, "island-wide");

    // The said point goes: it fades in its place, out of the accessibility tree, and the new point enters after it.
    const pointsMessage = (at: number, topic: string, items: object[]) => ({
      at,
      event: "session://message",
      payload: { type: "points", topic, items, nudge: null, at_ms: 760000 },
    });
    const [, trimmed, infinite, dimension] = POINTS;
    await lecture.play([pointsMessage(5000, "Is every spanning set a basis?", [trimmed, { ...infinite, state: "said" }, dimension, NEW_POINT])]);
    const saidRow = points.locator(".cp-point-row", { hasText: "Only when its vectors are independent" });
    await expect.poll(() => saidRow.getAttribute("aria-hidden")).toBe("true");
    await expect.poll(() => points.getByRole("button", { name: /Only when its vectors/ }).count()).toBe(0);
    // Halfway through the fade, for the screenshot; the new point's entrance waits for it to end.
    await page.evaluate(() => document.getAnimations().forEach((animation) => ((animation.currentTime = 300), animation.pause())));
    await shoot(page, "island-wide-change");
    await page.evaluate(() => document.getAnimations().forEach((animation) => animation.finish()));
    await page.clock.runFor(600);
    await expect.poll(() => saidRow.count()).toBe(0);

    // Another topic: the rows on show leave as a block before the new list enters, and the panel fits the new list.
    // Fired on its own: the feed's player would run the page clock past the exit.
    const nextTopic = pointsMessage(0, "Does every space have a dimension?", [{ ...NEW_POINT, id: "q1", text: "Every basis of a space has as many vectors", say: "That count is the dimension." }]);
    shell.fire(nextTopic.event, nextTopic.payload, "mascot");
    await page.evaluate(() => 0);
    const block = points.locator(".cp-point-rows");
    await expect.poll(() => block.getAttribute("aria-hidden")).toBe("true");
    expect(await block.innerText()).toContain("Any spanning set can be trimmed to a basis");
    await page.clock.runFor(240);
    await points.getByRole("button", { name: /^Every basis of a space/ }).waitFor();
    expect(await points.innerText()).not.toContain("Any spanning set can be trimmed to a basis");
    const height = await page.locator(".cp-measure").evaluate((element) => Math.ceil(element.getBoundingClientRect().height));
    await expect.poll(() => shell.callsOf("panel_fit").at(-1)?.args).toEqual({ body: height - 30, big: "wide" });
    await settle(page);
    await shoot(page, "island-wide-topic");
    expect(lecture.errors).toEqual([]);
    await lecture.context.close();
  });

  it("opens on a hover of 140 ms and not of 100 ms, and closes 260 ms after the pointer leaves", async () => {
    const lecture = await openMascot();
    const { page, shell } = lecture;
    await lecture.play(readFeed("lecture.jsonl"), 300);
    // The greeting opened the panel for the lecture's start; let it go first.
    await page.clock.runFor(3000);
    await expect.poll(() => shell.callsOf("panel_close").length).toBe(1);
    const opens = shell.callsOf("panel_open").length;
    await settle(page);
    await page.screenshot({ path: `${SHOTS}island-closed.png`, clip: { x: 230, y: 0, width: 300, height: 80 } });

    shell.fire("mascot://hover", true, "mascot");
    await page.clock.runFor(100);
    shell.fire("mascot://hover", false, "mascot");
    await page.clock.runFor(1000);
    expect(shell.callsOf("panel_open")).toHaveLength(opens);

    shell.fire("mascot://hover", true, "mascot");
    await page.clock.runFor(139);
    expect(shell.callsOf("panel_open")).toHaveLength(opens);
    await page.clock.runFor(1);
    await expect.poll(() => shell.callsOf("panel_open")).toHaveLength(opens + 1);
    await page.getByRole("button", { name: "Help me answer" }).waitFor();

    shell.fire("mascot://hover", false, "mascot");
    await page.clock.runFor(259);
    expect(shell.callsOf("panel_close")).toHaveLength(1);
    await page.clock.runFor(1 + 180);
    await expect.poll(() => shell.callsOf("panel_close")).toHaveLength(2);
    await lecture.context.close();
  });

  it("slides the pill with screen-coordinate totals, one call at a time, and stores where it came to rest", async () => {
    const shell = new FakeShell();
    shell.answer("mascot_slide", (args: Record<string, unknown>) => ({ x: 380 + Number(args.dx), y: 6 + Number(args.dy) }));
    shell.answer("mascot_slide_end", { at: 0.62, down: 0.05 });
    const lecture = await openMascot(shell);
    const { page } = lecture;
    await lecture.play(readFeed("lecture.jsonl"), 300);
    await page.clock.runFor(3000);
    await expect.poll(() => shell.callsOf("panel_close").length).toBe(1);

    const strip = await page.locator(".cp-strip-button").boundingBox();
    const x = strip!.x + strip!.width / 2;
    const y = strip!.y + strip!.height / 2;
    await page.mouse.move(x, y);
    await page.mouse.down();
    await page.mouse.move(x + 2, y + 1);
    for (let step = 1; step <= 4; step++) {
      await page.mouse.move(x + 10 * step, y + 3 * step);
      await page.clock.runFor(16);
    }
    await page.mouse.up();
    await expect.poll(() => shell.callsOf("mascot_slide_end").length).toBe(1);
    const slides = shell.callsOf("mascot_slide").map((call) => call.args);
    expect(slides.at(-1)).toEqual({ dx: 40, dy: 12 });
    expect(slides.every((args, index) => index === 0 || Number(args.dx) >= Number(slides[index - 1]!.dx))).toBe(true);
    await expect.poll(() => JSON.parse(shell.secureItems.get("tv.device-settings") ?? "{}")).toMatchObject({ islandAt: 0.62, islandDown: 0.05 });
    // The click that ended the slide did not open the panel.
    await page.clock.runFor(500);
    expect(await page.getByRole("button", { name: /^Open the lecture panel/ }).getAttribute("aria-expanded")).toBe("false");
    await lecture.context.close();
  });
});

describe("a name card with the freeze overlay chosen", () => {
  it("goes to the freeze page instead of the panel, and melting puts it away exactly once", async () => {
    const shell = new FakeShell();
    shell.secureItems.set("tv.device-settings", JSON.stringify({ onName: "freeze" }));
    const lecture = await openMascot(shell);
    await lecture.play(readFeed("name-card.jsonl"));
    await expect.poll(() => shell.callsOf("freeze_show").length).toBe(1);
    const view = shell.callsOf("freeze_show")[0]!.args.view as Record<string, unknown>;
    expect(view).toMatchObject({ name: "Ada Lovelace", answer: "A basis of the space", key: "basis", label: "Why", stamp: "12:32" });
    expect(lecture.page.locator(".cp-panel")).toBeTruthy();
    expect(await panel(lecture.page).count()).toBe(0);

    const freezeContext = await browser.newContext({ viewport: { width: 1280, height: 800 } });
    const freeze = await openWindow(freezeContext, shell, "freeze", `${site.origin}/freeze.html`, { __TV_FREEZE__: view });
    const page = freeze.page;
    await page.addStyleTag({ url: `${site.origin}/e2e/wallpaper.css` });
    await page.getByRole("dialog", { name: "They just said your name: Ada Lovelace" }).waitFor();
    await page.getByText("“Ada, what do we call a spanning set that is also independent?”").waitFor();
    expect(await page.evaluate(() => document.activeElement?.textContent)).toBe("Got it esc");
    await page.waitForTimeout(800);
    await shoot(page, "freeze-overlay", false);

    await page.keyboard.press("Escape");
    await page.keyboard.press("Escape");
    await expect.poll(() => shell.callsOf("freeze_hide").length).toBe(1);
    await page.waitForTimeout(1200);
    expect(shell.callsOf("freeze_hide")).toHaveLength(1);

    // Put away: the same card coming again stays away.
    shell.fire("session://message", { ...(readFeed("name-card.jsonl").at(-1)!.payload as object), answer: "A basis, again" }, "mascot");
    await lecture.page.waitForTimeout(200);
    expect(shell.callsOf("freeze_show")).toHaveLength(1);
    expect(freeze.errors).toEqual([]);
    await freezeContext.close();
    await lecture.context.close();
  });
});
