import { mkdirSync } from "node:fs";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Browser, BrowserContext, Page } from "playwright-core";
import { ApiClient } from "@tarvik/api/client";
import { DEVELOPMENT_REST_BASE } from "../src/config";
import { FakeShell } from "../src/platform/fake-shell";
import { SHELL_COMMANDS } from "../src/platform/ipc";
import { SETTINGS_KEY } from "../src/platform/settings";
import { expectAccessible } from "./axe";
import { expectFitsAtDoubleZoom } from "./zoom";
import { focusedStop, tabRound } from "./keyboard";
import { bundleForBrowser, launchChromium, openWindow, serveDist, startDevServer, type Site } from "./harness";
import type * as AccountProbe from "./account-probe";

// A new student's set-up and the settings dialog, in the built main page against the development server. The page
// calls the build's service address; the browser context forwards those requests to this test's server.

const SHOTS = new URL("../test-results/shots/onboard/", import.meta.url).pathname;
const WIDTHS = [1200, 820, 560] as const;

let browser: Browser;
let site: Site;
let devserver: Awaited<ReturnType<typeof startDevServer>>;
let api: ApiClient;

beforeAll(async () => {
  mkdirSync(SHOTS, { recursive: true });
  browser = await launchChromium();
  site = await serveDist({
    "e2e/account.html": '<!doctype html><html lang="en"><head><meta charset="UTF-8"><script src="account.js"></script></head><body></body></html>',
    "e2e/account.js": await bundleForBrowser("./account-probe.ts"),
  });
  devserver = await startDevServer(site.origin);
  site.connectTo(DEVELOPMENT_REST_BASE);
  api = new ApiClient({ baseUrl: devserver.base, getToken: async () => "dev:phase-0-student" });
});
afterAll(async () => {
  await browser?.close();
  devserver?.stop();
  await site?.close();
});

async function forwardingContext(): Promise<BrowserContext> {
  // Without motion the pictures show each screen as it settles, not halfway through a stage transition.
  const context = await browser.newContext({ viewport: { width: 1200, height: 800 }, reducedMotion: "reduce" });
  // Marked as the test asks to close, before Playwright disposes of the answers still on their way.
  let closed = false;
  const close = context.close.bind(context);
  context.close = (options) => {
    closed = true;
    return close(options);
  };
  await context.route(`${DEVELOPMENT_REST_BASE}/**`, async (route) => {
    const url = route.request().url().replace(DEVELOPMENT_REST_BASE, devserver.base);
    try {
      await route.fulfill({ response: await route.fetch({ url }) });
    } catch (error) {
      // A request still on its way when a test closes its window has no page left to answer.
      if (!closed) throw error;
    }
  });
  return context;
}

async function mainWindow(shell: FakeShell): Promise<{ context: BrowserContext; page: Page; errors: string[] }> {
  const context = await forwardingContext();
  const { page, errors } = await openWindow(context, shell, "main", `${site.origin}/index.html`);
  return { context, page, errors };
}

// Each width in turn; the page settles (fonts, transitions) before the picture.
async function shoot(page: Page, name: string) {
  for (const width of WIDTHS) {
    await page.setViewportSize({ width, height: 800 });
    await page.evaluate(() => document.fonts.ready.then(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)))));
    await page.screenshot({ path: `${SHOTS}${name}-${width}.png` });
  }
  await page.setViewportSize({ width: 1200, height: 800 });
  await expectAccessible(page, name);
}

// A set-up step at each width, with its mascot in sight and clear of every field, button and the step counter.
async function shootCover(page: Page, name: string) {
  for (const width of WIDTHS) {
    await page.setViewportSize({ width, height: 800 });
    // The mascot moves between its spot and the column's top when the window's size crosses the line.
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    const covered = await page.evaluate(() => {
      const mascot = document.querySelector(".fig-cover-mascot .fig-cube")?.getBoundingClientRect();
      if (!mascot || mascot.width === 0) return ["no mascot"];
      const meets = (box: DOMRect) => box.width > 0 && box.left < mascot.right && mascot.left < box.right && box.top < mascot.bottom && mascot.top < box.bottom;
      return [...document.querySelectorAll("input, button, [aria-label^='Step ']")].filter((element) => meets(element.getBoundingClientRect())).map((element) => element.outerHTML.slice(0, 80));
    });
    expect(covered, `${name} at ${width} px`).toEqual([]);
  }
  await shoot(page, name);
}

// Choice tiles are labels around a hidden radio button.
const choose = (page: Page, tile: string) => page.locator("label", { has: page.getByRole("radio", { name: tile }) }).click();

const opened = (shell: FakeShell) => shell.callsOf(SHELL_COMMANDS.openUrl).map((call) => String(call.args.url));

describe("a new student's set-up", () => {
  it("walks name, microphone, course system and the last step, then lands in the app", async () => {
    await fetch(`${devserver.base}/dev/student/new`, { method: "POST" });
    const shell = new FakeShell();
    shell.answer("request_microphone", "granted");
    shell.answer("browser_name", "Firefox");
    const { context, page, errors } = await mainWindow(shell);

    const name = page.getByRole("textbox", { name: "What do professors call you?" });
    await name.waitFor();
    await expect.poll(() => page.evaluate(() => document.activeElement?.getAttribute("placeholder"))).toBe("Your name");
    const next = page.getByRole("button", { name: "Continue" });
    expect(await next.isDisabled()).toBe(true);
    await shootCover(page, "setup-1-name-empty");
    await name.fill("Sophie");
    // The mascot peeks up from below the field at the end of the name.
    expect(Number(await page.locator(".fig-cover-mascot .fig-cube").evaluate((cube: HTMLElement) => cube.style.getPropertyValue("--tv-look-y")))).toBeLessThan(-0.5);
    await page.getByText("Also listens for").waitFor();
    expect(await page.getByText("Sofie, Sophy").count()).toBe(1);
    await page.getByRole("textbox", { name: "Last name" }).fill("Marsh");
    await shootCover(page, "setup-1-name");
    await page.getByRole("button", { name: "Edit" }).click();
    await page.getByRole("button", { name: "Remove Sofie" }).click();
    await shootCover(page, "setup-1-spellings");
    await next.click();

    await page.getByRole("heading", { name: "Let it listen." }).waitFor();
    expect((await api.getName()).name).toEqual({ first: "Sophie", nickname: null, last: "Marsh", variants: ["Sophie", "Marsh", "Sophy"] });
    await shootCover(page, "setup-2-hearing-ask");
    await page.getByRole("button", { name: "Allow microphone" }).click();
    await page.getByText("Allowed").waitFor();
    await shootCover(page, "setup-2-hearing-granted");
    await page.getByRole("button", { name: "Continue" }).click();

    await page.getByRole("heading", { name: "Bring your classes." }).waitFor();
    await shootCover(page, "setup-3-canvas-connect");
    await page.getByRole("button", { name: "Connect" }).click();
    await page.getByRole("list", { name: "In your browser" }).waitFor();
    await page.getByRole("button", { name: "Open Firefox again" }).waitFor();
    await shootCover(page, "setup-3-canvas-waiting");
    // The student opens the pairing page in the browser; the extension reads the courses; the browser sends them back.
    await expect.poll(() => opened(shell).length).toBe(1);
    await fetch(opened(shell)[0]!);
    shell.fire("link://opened", "tarvik://canvas/done");
    await page.getByRole("heading", { name: "Found 6 classes." }).waitFor();
    await shootCover(page, "setup-3-canvas-found");
    await page.getByRole("button", { name: "Add these" }).click();

    await page.getByRole("heading", { name: "You're set." }).waitFor();
    await page.getByText("See you in class, Sophie.").waitFor();
    await shootCover(page, "setup-4-ready");
    // With motion the mascot lands on its sun, its burst flies out and confetti falls.
    await page.emulateMedia({ reducedMotion: "no-preference" });
    await page.waitForFunction(() => document.getAnimations().some((animation) => animation instanceof CSSAnimation && animation.animationName === "fig-burst" && Number(animation.currentTime) > 700));
    await page.screenshot({ path: `${SHOTS}setup-4-ready-motion-1200.png` });
    await page.emulateMedia({ reducedMotion: "reduce" });
    const classes = (await api.listClasses()).classes.map((record) => record.name);
    // "Introduction to Psychology" joins the student's "Intro to Psychology" instead of adding a twin.
    expect(classes).toEqual(expect.arrayContaining(["Intro to Psychology", "Organic Chemistry I", "World History since 1500"]));
    expect(classes).not.toContain("Introduction to Psychology");
    await page.getByRole("button", { name: "See your classes" }).click();
    await page.getByRole("button", { name: "Sophie: account and Settings" }).waitFor();
    expect(errors).toEqual([]);
    await context.close();
  });

  it("a denied microphone shows the blocked tile and still continues", async () => {
    await fetch(`${devserver.base}/dev/student/new`, { method: "POST" });
    const shell = new FakeShell();
    shell.answer("request_microphone", "denied");
    const { context, page } = await mainWindow(shell);
    await page.getByRole("textbox", { name: "What do professors call you?" }).fill("Jordan");
    await page.keyboard.press("Enter");
    await page.getByRole("button", { name: "Allow microphone" }).click();
    await page.getByText("Not allowed").waitFor();
    // Linux has no microphone-privacy page to open: the tile says what to check instead.
    await page.getByText("No microphone could be opened. Plug one in or check your sound settings.").waitFor();
    await shootCover(page, "setup-2-hearing-denied");
    expect(await page.getByRole("button", { name: "Open mic settings" }).count()).toBe(0);
    await page.getByRole("button", { name: "Continue" }).click();
    await page.getByRole("heading", { name: "Bring your classes." }).waitFor();
    await page.getByRole("button", { name: "Skip" }).click();
    // The last step says what is missing instead of "You're set.".
    await page.getByRole("heading", { name: "Almost set." }).waitFor();
    const missing = await page.getByRole("list", { name: "Still to do" }).getByRole("listitem").allInnerTexts();
    expect(missing).toEqual(["No microphone could be opened. Plug one in or check your sound settings.", "No classes brought in yet: add them from Home whenever you like."]);
    await shootCover(page, "setup-4-ready-missing");
    await page.getByRole("button", { name: "Go to Home" }).click();
    await page.getByRole("button", { name: "Jordan: account and Settings" }).waitFor();
    await context.close();
  });
});

describe("the settings dialog", () => {
  async function openSettings(shell: FakeShell) {
    const window = await mainWindow(shell);
    await window.context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: site.origin });
    await window.page.getByRole("button", { name: /: account and Settings$/ }).click();
    await window.page.getByRole("menuitem", { name: /Settings/ }).click();
    await window.page.getByRole("dialog", { name: "Settings" }).waitFor();
    return window;
  }
  const stored = (shell: FakeShell) => JSON.parse(shell.secureItems.get(SETTINGS_KEY) ?? "{}") as Record<string, unknown>;

  it("shows every tab at both widths, and the stored device settings follow each toggle", async () => {
    await fetch(`${devserver.base}/dev/student/new`, { method: "POST" });
    await api.putName({ first: "Ada", nickname: null, last: "Lovelace", variants: ["Ada", "Lovelace"] });
    const shell = new FakeShell();
    shell.answer("microphones", [
      { name: "Built-in Microphone", builtIn: true, isDefault: true },
      { name: "USB Desk Mic", builtIn: false, isDefault: false },
    ]);
    const { context, page, errors } = await openSettings(shell);
    const tab = (name: string) => page.getByRole("tab", { name });

    await page.getByRole("switch", { name: "Share usage stats" }).click();
    await expect.poll(() => stored(shell).usageStats).toBe(false);
    await page.getByRole("switch", { name: "Open at login" }).click();
    await expect.poll(() => shell.callsOf("login_item_set").map((call) => call.args)).toEqual([{ on: true }]);
    await page.getByRole("button", { name: "Microphone: Automatic" }).click();
    await page.getByRole("option", { name: "USB Desk Mic" }).click();
    await expect.poll(() => stored(shell).microphone).toBe("USB Desk Mic");
    // With motion, Escape closes the picker through its exit and leaves the dialog open, focus back on the picker.
    await page.emulateMedia({ reducedMotion: "no-preference" });
    await page.getByRole("button", { name: "Microphone: USB Desk Mic" }).click();
    await page.getByRole("listbox", { name: "Microphone" }).waitFor();
    await page.keyboard.press("Escape");
    await page.getByRole("listbox", { name: "Microphone" }).waitFor({ state: "detached" });
    expect(await page.getByRole("dialog", { name: "Settings" }).isVisible()).toBe(true);
    expect(await page.evaluate(() => document.activeElement?.getAttribute("aria-label"))).toBe("Microphone: USB Desk Mic");
    await page.emulateMedia({ reducedMotion: "reduce" });
    await shoot(page, "settings-general");

    await tab("Your name").click();
    await page.getByRole("textbox", { name: "First name" }).waitFor();
    await expect.poll(() => page.getByRole("textbox", { name: "First name" }).inputValue()).toBe("Ada");
    await choose(page, "Freeze screen");
    await expect.poll(() => stored(shell).onName).toBe("freeze");
    await choose(page, "Card");
    await page.getByRole("button", { name: "Preview" }).click();
    // The preview is the island's own card for a name call, asked by the name just loaded, in the look in force.
    const preview = page.getByRole("figure", { name: "A preview of the pill" });
    await preview.getByText("Ada, is this set a subspace?").waitFor();
    expect(await preview.locator(".cp-stage").getAttribute("data-look")).toBe("pill");
    await shoot(page, "settings-name");
    // The preview scrolled the tab; the next tab opens at its top all the same.
    await page.setViewportSize({ width: 1200, height: 560 });
    await preview.scrollIntoViewIfNeeded();
    expect(await page.getByRole("tabpanel").evaluate((panel) => panel.parentElement!.scrollTop)).toBeGreaterThan(0);

    await tab("Pill").click();
    expect(await page.getByRole("tabpanel").evaluate((panel) => panel.parentElement!.scrollTop)).toBe(0);
    // The still sample of the island heads the tab: the strip in the look in force with the time and the open
    // panel on a card.
    const sample = page.getByRole("figure", { name: "A sample of the island during a class" });
    expect(await sample.locator(".cp-time").textContent()).toBe("31m");
    expect(await sample.locator(".cp-cue").count()).toBe(1);
    expect(await sample.locator(".cp-stage").getAttribute("data-look")).toBe("pill");
    await shoot(page, "settings-notch");
    for (const [name, field] of [["Lecture time", "notchTime"], ["Transcript", "notchTranscript"]] as const) {
      await page.getByRole("switch", { name }).click();
      await expect.poll(() => stored(shell)[field]).toBe(false);
    }
    // The pill is the look in force on a screen without a notch; choosing the notch look stores it.
    await choose(page, "Notch");
    await expect.poll(() => stored(shell).island).toBe("notch");
    expect(await sample.locator(".cp-stage").getAttribute("data-look")).toBe("notch");
    await page.getByRole("tabpanel").evaluate((panel) => panel.parentElement!.scrollTo({ top: 0 }));
    await shoot(page, "settings-notch-look");
    await page.getByRole("button", { name: "Help me answer: Super+Alt+Space. Change" }).click();
    await page.keyboard.press("Meta+Shift+KeyJ");
    await expect.poll(() => (stored(shell).keys as Record<string, string>).assist).toBe("Mod+Shift+KeyJ");
    expect(shell.callsOf("keys_set").at(-1)?.args).toEqual({ keys: { assist: "Mod+Shift+KeyJ", tuck: "Mod+Alt+KeyH" } });
    await page.getByRole("button", { name: "Hide pill: Super+Alt+H. Change" }).click();
    await page.keyboard.press("Meta+Shift+KeyJ");
    await page.getByText("Help me answer uses these").waitFor();
    await shoot(page, "settings-notch-keys");
    // Escape ends a recording and leaves the dialog open.
    await page.getByRole("button", { name: "Hide pill: Super+Alt+H. Change" }).click();
    await page.getByRole("button", { name: "Hide pill: press new keys" }).waitFor();
    await page.keyboard.press("Escape");
    await page.getByRole("button", { name: "Hide pill: Super+Alt+H. Change" }).waitFor();
    expect(await page.getByRole("dialog", { name: "Settings" }).isVisible()).toBe(true);

    await tab("School").click();
    await page.getByRole("button", { name: "Connect" }).click();
    await page.getByRole("list", { name: "In your browser" }).waitFor();
    await shoot(page, "settings-school-waiting");
    await expect.poll(() => opened(shell).length).toBe(1);
    await fetch(opened(shell)[0]!);
    shell.fire("link://opened", "tarvik://canvas/done");
    await page.getByRole("button", { name: "Pick classes" }).click();
    await page.getByRole("button", { name: "Add these" }).waitFor();
    await shoot(page, "settings-school-picking");

    await tab("AI apps").click();
    await page.getByRole("button", { name: "Add to Claude" }).waitFor();
    await page.getByRole("button", { name: "Copy" }).click();
    await page.getByRole("button", { name: "Copied" }).waitFor();
    await shoot(page, "settings-ai-apps");

    await tab("Account").click();
    await page.getByRole("button", { name: "Download my data" }).click();
    await page.getByText("Downloading in your browser.").waitFor();
    expect(opened(shell).at(-1)).toMatch(/^http:\/\/127\.0\.0\.1:\d+\/dev\/export\.json$/);
    await shoot(page, "settings-account");

    // Narrow, the dialog fills the window and Back returns to the list of tabs.
    await page.setViewportSize({ width: 560, height: 800 });
    await page.getByRole("button", { name: "Back" }).click();
    await page.getByRole("tablist", { name: "Settings" }).waitFor();
    await page.screenshot({ path: `${SHOTS}settings-list-560.png` });
    await page.keyboard.press("Escape");
    await page.getByRole("dialog", { name: "Settings" }).waitFor({ state: "detached" });
    expect(errors).toEqual([]);
    await context.close();
  });

  it("is walked by keyboard: every tab's controls in a round that comes back to the tab, and focus back on the account button", async () => {
    await fetch(`${devserver.base}/dev/student/new`, { method: "POST" });
    await api.putName({ first: "Ada", nickname: null, last: "Lovelace", variants: ["Ada", "Lovelace"] });
    const { context, page } = await mainWindow(new FakeShell());
    const account = page.getByRole("button", { name: /: account and Settings$/ });
    await account.focus();
    await page.keyboard.press("Enter");
    await page.getByRole("menuitem", { name: /Settings/ }).waitFor();
    await page.keyboard.press("Enter");
    await page.getByRole("dialog", { name: "Settings" }).waitFor();
    // The tab list on the left comes first.
    await expect.poll(async () => (await focusedStop(page)).what).toBe("tab General");
    await expectFitsAtDoubleZoom(page, `${SHOTS}settings-zoom-200.png`);
    const names = ["General", "Your name", "Pill", "School", "AI apps", "Account"];
    for (const [index, name] of names.entries()) {
      await page.getByRole("textbox", { name: "First name" }).or(page.getByRole("tabpanel")).first().waitFor();
      const round = await tabRound(page, 40);
      expect(round.at(-1)!.what, `Tab comes back to the ${name} tab`).toBe(`tab ${name}`);
      expect(round.every((stop) => stop.inDialog)).toBe(true);
      // The panel itself is no stop: its controls are.
      expect(round.filter((stop) => stop.what.startsWith("tabpanel"))).toEqual([]);
      if (name === "Your name") expect(round.map((stop) => stop.what)).toContain("radio Card");
      if (index < names.length - 1) {
        await page.keyboard.press("ArrowDown");
        await expect.poll(async () => (await focusedStop(page)).what).toBe(`tab ${names[index + 1]}`);
      }
    }
    await page.keyboard.press("Escape");
    await page.getByRole("dialog", { name: "Settings" }).waitFor({ state: "detached" });
    await expect.poll(async () => (await focusedStop(page)).what).toMatch(/: account and Settings$/);
    expect((await focusedStop(page)).ring).toBe(true);
    await context.close();
  });

  it("an account deletion refused while a lecture runs says why", async () => {
    const context = await forwardingContext();
    const page = await context.newPage();
    const errors: string[] = [];
    page.on("pageerror", (error) => errors.push(error.message));
    page.on("console", (message) => message.type() === "error" && errors.push(message.text()));
    await page.goto(`${site.origin}/e2e/account.html`);
    await page.evaluate((base) => (window as unknown as { probe: typeof AccountProbe }).probe.mountAccountTab(base), DEVELOPMENT_REST_BASE);
    // What the service answers while one of the student's lectures is live.
    const fault = { route: "DELETE /v1/account", status: 409, code: "lecture_live", times: 1 };
    await fetch(`${devserver.base}/dev/faults`, { method: "POST", headers: { "content-type": "application/json" }, body: JSON.stringify(fault) });
    await expect.poll(() => errors).toEqual([]);
    await page.getByRole("button", { name: "Delete account" }).click();
    await page.getByRole("button", { name: "Delete", exact: true }).click();
    await page.getByText("Stop the lecture first.").waitFor();
    await page.getByRole("button", { name: "Delete account" }).waitFor();
    expect(await page.evaluate(() => document.body.dataset.deleted)).toBeUndefined();
    await context.close();
  });
});

describe("the import page from Add a class", () => {
  it("keeps each course's meeting times, marks each class by its subject and joins the class of the same course", async () => {
    await api.disconnectLms();
    const shell = new FakeShell();
    const { context, page, errors } = await mainWindow(shell);
    await page.getByRole("button", { name: "Add a class" }).first().click();
    await page.getByRole("button", { name: "Import", exact: true }).click();
    await page.getByRole("button", { name: "Connect" }).click();
    await expect.poll(() => opened(shell).length).toBe(1);
    await fetch(opened(shell)[0]!);
    shell.fire("link://opened", "tarvik://canvas/done");
    await page.getByRole("heading", { name: "Found 6 classes." }).waitFor();
    const tile = (name: string) => page.locator("label", { has: page.getByText(name, { exact: true }) });
    await tile("Introduction to Psychology").getByText("Joins your class").waitFor();
    await tile("Organic Chemistry I").getByText(/Mon.*11:00/).waitFor();
    await shoot(page, "import-page-course-times");
    await page.getByRole("button", { name: "Add these" }).click();
    await tile("Organic Chemistry I").getByText("Added").waitFor();
    await page.getByRole("navigation", { name: "Tarvik" }).getByRole("button", { name: "Home", exact: true }).click();
    const classes = page.getByRole("group", { name: "Your classes" });
    await classes.getByRole("button", { name: "World History since 1500" }).waitFor();
    // One psychology class, the one the student had; each new class wears its subject's mark.
    await expect.poll(() => classes.getByRole("button", { name: /psychology/i }).count()).toBe(1);
    const marks = await classes.getByRole("button").evaluateAll((buttons) =>
      buttons.map((button) => [button.textContent, button.querySelector("[data-mark]")?.getAttribute("data-mark") ?? null]));
    expect(marks).toEqual(expect.arrayContaining([
      ["Intro to Psychology", "psychology"], ["Organic Chemistry I", "chemistry"], ["World History since 1500", "history"],
    ]));
    await classes.getByRole("button", { name: "Organic Chemistry I" }).click();
    await page.getByRole("button", { name: /^When it meets: Mon.*11:00.*\. Change$/ }).waitFor();
    await shoot(page, "import-classes-marked");
    expect(errors).toEqual([]);
    await context.close();
  });

  it("pairs, lists the courses of the system the page names, imports them, and a skip link goes back", async () => {
    await api.disconnectLms();
    const shell = new FakeShell();
    const { context, page, errors } = await mainWindow(shell);
    await page.getByRole("button", { name: "Add a class" }).first().click();
    await page.getByRole("button", { name: "Import", exact: true }).click();
    await page.getByRole("heading", { name: "Bring your classes." }).waitFor();
    await page.getByRole("button", { name: "Connect" }).click();
    await page.getByRole("list", { name: "In your browser" }).waitFor();
    await expect.poll(() => opened(shell).length).toBe(1);
    await fetch(`${opened(shell)[0]!}?lms=blackboard&courses=25`);
    shell.fire("link://opened", "TARVIK://canvas/Done/?from=extension");
    await page.getByRole("heading", { name: "Found 25 classes." }).waitFor();
    await shoot(page, "import-page-found");
    await page.getByRole("button", { name: "Add these" }).click();
    await expect.poll(async () => (await api.getLms()).courses.filter((course) => course.class_id !== null).length).toBeGreaterThan(0);
    const added = (await api.getLms()).courses.filter((course) => course.class_id !== null).length;
    // The suggested courses of this term, in two requests of at most 20.
    expect(added).toBe((await api.getLms()).courses.filter((course) => course.current).length);

    await page.getByRole("button", { name: "Add a class" }).first().click();
    await page.getByRole("button", { name: "Import", exact: true }).click();
    await page.getByRole("heading", { name: /^Found \d+ classes\.$/ }).waitFor();
    shell.fire("link://opened", "tarvik://canvas/skip");
    await page.getByRole("button", { name: "Import", exact: true }).waitFor();
    expect(errors).toEqual([]);
    await context.close();
  });
});
