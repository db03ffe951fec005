import { mkdirSync } from "node:fs";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import type { Browser, BrowserContext, Page } from "playwright-core";
import { FakeShell } from "../src/platform/fake-shell";
import { expectAccessible } from "./axe";
import { expectFitsAtDoubleZoom } from "./zoom";
import { buildPages, freePort, launchChromium, openWindow, SCREENSHOTS, serveDist, startDevServer, type Site } from "./harness";

// The main window's screens in chromium, built against the development server: one build with the development
// identity, one with the server's sign-in stand-in.

const VIEWPORT = { width: 1200, height: 800 };
let browser: Browser;
let devserver: Awaited<ReturnType<typeof startDevServer>>;
let site: Site;
let signInSite: Site;

beforeAll(async () => {
  mkdirSync(SCREENSHOTS, { recursive: true });
  const port = await freePort();
  const base = `http://127.0.0.1:${port}`;
  const [plain, withSignIn] = [
    await buildPages("dev-identity", { VITE_TARVIK_REST_BASE: base }),
    await buildPages("sign-in", { VITE_TARVIK_REST_BASE: base, VITE_TARVIK_AUTH_URL: base, VITE_TARVIK_AUTH_KEY: "tarvik-dev-publishable-key" }),
  ];
  site = await serveDist({}, plain);
  signInSite = await serveDist({}, withSignIn);
  devserver = await startDevServer([site.origin, signInSite.origin], port);
  site.connectTo(devserver.base);
  signInSite.connectTo(devserver.base);
  browser = await launchChromium();
}, 120_000);
afterEach(() => fault(null));
afterAll(async () => {
  await browser?.close();
  devserver?.stop();
  await site?.close();
  await signInSite?.close();
});

async function fault(body: Record<string, unknown> | null) {
  await fetch(`${devserver.base}/dev/faults`, body ? { method: "POST", body: JSON.stringify(body) } : { method: "DELETE" });
}

async function mainWindow(origin: string, shell = new FakeShell(), viewport = VIEWPORT): Promise<{ page: Page; shell: FakeShell; context: BrowserContext; errors: string[] }> {
  const context = await browser.newContext({ viewport, reducedMotion: "reduce" });
  const { page, errors } = await openWindow(context, shell, "main", `${origin}/index.html`);
  return { page, shell, context, errors };
}

const nav = (page: Page, name: string) => page.getByRole("navigation").getByRole("button", { name, exact: true });
// Every screen pictured is also checked by axe.
async function shoot(page: Page, name: string) {
  await page.screenshot({ path: `${SCREENSHOTS}${name}.png` });
  await expectAccessible(page, name);
}
// The narrow shot at the main window's least width, then back to the usual one.
async function shootBoth(page: Page, name: string) {
  await shoot(page, name);
  await page.setViewportSize({ width: 820, height: 560 });
  await shoot(page, `${name}-820`);
  await page.setViewportSize(VIEWPORT);
}
// Milliseconds from `since` until `text` shows.
async function msUntil(page: Page, text: string, since: number): Promise<number> {
  await page.getByText(text).waitFor({ timeout: 45_000 });
  return performance.now() - since;
}
// The REST client's bounds (time-limits.ts): 10 s for an answer to start, 20 s for it to be read.
const ANSWER_BOUND_MS = 10_000;
const READ_BOUND_MS = 20_000;
// The slack a notice may take past its bound to be drawn.
const DRAW_SLACK_MS = 3_000;

describe("the main window against the development server", () => {
  it("shows home with the class, its to-dos and its last lecture", async () => {
    const { page, shell, context } = await mainWindow(site.origin);
    await page.getByRole("heading", { name: "Linear Algebra" }).waitFor();
    await page.getByText("Read section 4.1").waitFor();
    await page.getByRole("button", { name: /^Subspaces/ }).waitFor();
    await page.getByText("1 idea").waitFor();
    expect(shell.callsOf("main_show")).toHaveLength(1);
    await shootBoth(page, "home");
    await expectFitsAtDoubleZoom(page, `${SCREENSHOTS}home-zoom-200.png`);

    await page.getByRole("button", { name: "View all" }).click();
    await page.getByRole("heading", { name: "Your to-dos." }).waitFor();
    await shoot(page, "to-dos");
    await context.close();
  });

  it("adds a class, searches a class, and deletes the added class", async () => {
    const { page, context } = await mainWindow(site.origin);
    await page.getByRole("heading", { name: "Linear Algebra" }).waitFor();
    await page.getByRole("button", { name: "Add a class" }).first().click();
    await page.getByLabel("Class", { exact: true }).fill("Organic Chemistry");
    await page.getByRole("button", { name: "Tuesday" }).click();
    await page.getByRole("button", { name: "Thursday" }).click();
    await page.getByLabel("Starts").fill("13:00");
    await page.getByLabel("Ends").fill("14:30");
    await shootBoth(page, "add-class");
    await page.getByRole("button", { name: "Add class" }).click();
    await page.getByRole("heading", { name: "Organic Chemistry" }).waitFor();
    await page.getByRole("button", { name: "When it meets: Tue, Thu · 13:00–14:30. Change" }).waitFor();
    // A new class says what comes next where its lectures will be.
    await page.getByText("When class begins, press Start recording", { exact: false }).waitFor();
    await shootBoth(page, "class-new");

    await nav(page, "Classes").click();
    await page.getByRole("heading", { name: "Your classes." }).waitFor();
    await shootBoth(page, "classes");
    // Adding a class from here keeps Classes marked, and a cancel comes back here.
    await page.getByRole("main").getByRole("button", { name: "Add a class" }).click();
    expect(await nav(page, "Classes").getAttribute("aria-current")).toBe("page");
    await page.getByRole("button", { name: "Cancel" }).click();
    await page.getByRole("heading", { name: "Your classes." }).waitFor();
    await page.getByRole("button", { name: /^Linear Algebra/ }).click();
    await page.getByRole("list", { name: "Lectures of Linear Algebra" }).or(page.getByLabel("Lectures of Linear Algebra")).first().waitFor();
    await page.getByRole("button", { name: "Search this class" }).click();
    await page.getByRole("searchbox", { name: "Search this class" }).fill("the zero vector");
    await page.keyboard.press("Enter");
    await page.locator("mark", { hasText: "zero" }).first().waitFor();
    await shoot(page, "class-search");

    await nav(page, "Classes").click();
    await page.getByRole("button", { name: /^Organic Chemistry/ }).click();
    await page.getByRole("button", { name: "Edit class" }).click();
    await page.getByRole("dialog", { name: "Class settings" }).waitFor();
    await shootBoth(page, "class-settings");
    // Editing the schedule in the dialog: its row names it once, and the dialog scrolls within the window.
    await page.getByRole("button", { name: "Tue, Thu · 13:00–14:30" }).click();
    await page.getByRole("group", { name: "Days it meets" }).waitFor();
    const shownTitles = await page.getByRole("dialog").getByText("When it meets", { exact: true }).evaluateAll((nodes) => nodes.filter((node) => node.getBoundingClientRect().width > 1).length);
    expect(shownTitles).toBe(1);
    await shootBoth(page, "class-settings-schedule");
    await page.getByRole("button", { name: "Cancel" }).click();
    await page.getByRole("button", { name: "Delete class" }).click();
    await page.getByText("Delete Organic Chemistry?").waitFor();
    await page.getByRole("button", { name: "Delete", exact: true }).click();
    await page.getByRole("dialog").waitFor({ state: "detached" });
    await nav(page, "Classes").click();
    await page.getByRole("heading", { name: "Your classes." }).waitFor();
    expect(await page.getByRole("button", { name: /^Organic Chemistry/ }).count()).toBe(0);
    await context.close();
  });

  it("says when the service cannot be reached, and when it shows the last loaded classes", async () => {
    await fault({ route: "GET /v1/classes", status: 503 });
    await fault({ route: "GET /v1/me/name", status: 503 });
    const first = await mainWindow(site.origin);
    await first.page.getByText("Tarvik cannot reach its service.").waitFor();
    await shoot(first.page, "unreachable");
    await first.context.close();
    await fault(null);

    const { page, context } = await mainWindow(site.origin);
    await page.getByRole("heading", { name: "Linear Algebra" }).waitFor();
    await fault({ route: "GET /v1/classes", drop: true });
    // Coming back from a lecture's review reloads the classes.
    await page.getByRole("button", { name: /^Subspaces/ }).click();
    await page.getByRole("button", { name: "Linear Algebra", exact: true }).click();
    await page.getByText("You're offline.").waitFor();
    await page.getByText("Showing your last loaded classes.").waitFor();
    await shoot(page, "offline");
    await fault(null);
    await page.getByRole("button", { name: "Try again" }).click();
    await page.getByText("You're offline.").waitFor({ state: "detached" });
    await context.close();
  });
});

describe("a service that stops answering part-way", () => {
  it("a class list that stalls ends in the notice within its bound, and Try again brings the classes", async () => {
    await fault({ route: "GET /v1/classes", stall_after: 12, times: 1 });
    const { page, context } = await mainWindow(site.origin);
    const since = performance.now();
    await page.getByText("Getting your classes ready…").waitFor();
    const took = await msUntil(page, "Tarvik cannot reach its service.", since);
    console.log(`stalled class list read -> notice: ${Math.round(took)} ms (bound ${READ_BOUND_MS} ms after the headers)`);
    expect(took).toBeLessThan(READ_BOUND_MS + DRAW_SLACK_MS);
    await shootBoth(page, "stalled-classes");
    await page.getByRole("button", { name: "Try again" }).click();
    await page.getByRole("heading", { name: "Linear Algebra" }).waitFor();
    await context.close();
  });

  it("start-up does not wait on terms that never answer, and says nothing of them", async () => {
    await fault({ route: "GET /v1/account/terms", delay_ms: 600_000, times: 1 });
    const { page, context } = await mainWindow(site.origin);
    const since = performance.now();
    await page.getByRole("heading", { name: "Linear Algebra" }).waitFor({ timeout: 8_000 });
    console.log(`start-up with stalled terms -> home: ${Math.round(performance.now() - since)} ms`);
    // Past the terms' own bound: other calls were answered meanwhile, so the service is not called offline.
    await page.waitForFunction((bound) => performance.now() > bound, ANSWER_BOUND_MS + 1_000, { timeout: 20_000 });
    expect(await page.getByText("You're offline.").count()).toBe(0);
    await context.close();
  });

  it("one offline notice on home and on a class page, gone when the service answers", async () => {
    const { page, context } = await mainWindow(site.origin);
    await page.getByRole("heading", { name: "Linear Algebra" }).waitFor();
    await page.getByText("Read section 4.1").waitFor();
    // Everything the home shell reads stalls before its answer starts.
    for (const route of ["GET /v1/classes", "GET /v1/home", "GET /v1/classes/:id/lectures", "GET /v1/me/name", "GET /v1/account/terms"]) {
      await fault({ route, delay_ms: 600_000, times: 1 });
    }
    await page.getByRole("button", { name: /^Subspaces/ }).click();
    const since = performance.now();
    await page.getByRole("button", { name: "Linear Algebra", exact: true }).click();
    const took = await msUntil(page, "You're offline.", since);
    console.log(`stalled reads (no answer at all) -> offline notice: ${Math.round(took)} ms (bound ${ANSWER_BOUND_MS} ms)`);
    expect(took).toBeLessThan(ANSWER_BOUND_MS + DRAW_SLACK_MS);
    // One notice and one Try again, whatever else failed; the lectures shown before stay without an error above them.
    await page.getByRole("button", { name: /Subspaces/ }).first().waitFor();
    expect(await page.getByRole("alert").count()).toBe(1);
    expect(await page.getByRole("button", { name: "Try again" }).count()).toBe(1);
    expect(await page.getByText("could not be loaded").count()).toBe(0);
    await shootBoth(page, "offline-class");
    await nav(page, "Home").click();
    await page.getByText("Read section 4.1").waitFor();
    expect(await page.getByRole("alert").count()).toBe(1);
    expect(await page.getByRole("button", { name: "Try again" }).count()).toBe(1);
    await shootBoth(page, "offline-home");
    const tryAgain = page.getByRole("button", { name: "Try again" });
    expect(await tryAgain.evaluate((button) => button.getBoundingClientRect().height)).toBeLessThanOrEqual(36);
    await tryAgain.click();
    await page.getByText("You're offline.").waitFor({ state: "detached" });
    expect(await page.getByRole("alert").count()).toBe(0);
    await context.close();
  });

  it("a home read the service refused shows one failure with one Try again", async () => {
    await fault({ route: "GET /v1/home", status: 503, times: 1 });
    const { page, context } = await mainWindow(site.origin);
    await page.getByText("To-dos could not be loaded. Check your connection and try again.").waitFor();
    await page.getByText("The last lecture could not be loaded.").waitFor();
    expect(await page.getByRole("alert").count()).toBe(1);
    expect(await page.getByRole("button", { name: "Try again" }).count()).toBe(1);
    await shootBoth(page, "home-read-refused");
    await page.getByRole("button", { name: "Try again" }).click();
    await page.getByText("Read section 4.1").waitFor();
    expect(await page.getByRole("alert").count()).toBe(0);
    await context.close();
  });

  it("a failed start stops saying so once the page loads again", async () => {
    const { page, context } = await mainWindow(site.origin);
    await page.getByRole("heading", { name: "Linear Algebra" }).waitFor();
    await fault({ route: "POST /v1/lectures", status: 503, times: 1 });
    await page.getByRole("button", { name: "Start recording" }).click();
    await page.getByText("Could not start. Check the connection and try again.").waitFor();
    await shootBoth(page, "start-failed");
    // Back from a lecture's review the class page loads again.
    await page.getByRole("button", { name: /^Subspaces/ }).click();
    await page.getByRole("button", { name: "Linear Algebra", exact: true }).click();
    await page.getByRole("heading", { name: "Lectures" }).waitFor();
    await page.getByText("Could not start. Check the connection and try again.").waitFor({ state: "detached" });
    await context.close();
  });
});

describe("the terms", () => {
  it("asks again when they changed; a refused agreement says so, and the next one takes the service's version", async () => {
    const changed = { current: "2027-01-01", agreed: { version: "2026-10-12", accepted_at: "2026-10-12T08:00:00Z", age_at_least: 18 } };
    await fault({ route: "GET /v1/account/terms", body: JSON.stringify(changed), times: 1 });
    const { page, context } = await mainWindow(site.origin);
    await page.getByRole("heading", { name: "Quick check." }).waitFor();
    const carryOn = page.getByRole("button", { name: "Continue" });
    expect(await carryOn.isDisabled()).toBe(true);
    await page.getByRole("checkbox").check();
    // The service's own current version is older than the one the page was told: it refuses.
    await carryOn.click();
    await page.getByText("Could not save that. Check the connection and try again.").waitFor();
    await shoot(page, "terms");
    await carryOn.click();
    await page.getByRole("heading", { name: "Linear Algebra" }).waitFor();
    await context.close();
  });
});

describe("signing in through the development server's sign-in stand-in", () => {
  it("by the e-mailed code", async () => {
    const { page, shell, context } = await mainWindow(signInSite.origin);
    await page.getByRole("heading", { name: /Hear your name/ }).waitFor();
    await page.getByRole("button", { name: "Continue with Google" }).waitFor();
    await page.getByLabel("Email").fill("ada@example.org");
    await page.getByRole("button", { name: "Email me a code" }).click();
    await page.getByText("Tick the box to agree first.").waitFor();
    // The cover mascot stands above the heading, in place of the mark.
    expect(await page.locator(".fig-cover-mascot").isVisible()).toBe(true);
    await shootBoth(page, "sign-in");
    await checkWindowControls(page, shell);
    await page.getByRole("checkbox").check();
    // With motion the sent address flies into the mascot.
    await page.emulateMedia({ reducedMotion: "no-preference" });
    await page.getByRole("button", { name: "Email me a code" }).click();
    await page.waitForFunction(() => document.getAnimations().some((animation) => animation instanceof CSSAnimation && animation.animationName === "fig-toss" && Number(animation.currentTime) > 350));
    await shoot(page, "sign-in-toss");
    await page.emulateMedia({ reducedMotion: "reduce" });
    await page.getByText("Sent to ada@example.org").waitFor();
    await shoot(page, "sign-in-code");
    const outbox = (await (await fetch(`${devserver.base}/dev/outbox`)).json()) as { to: string; code: string }[];
    const code = outbox.filter((mail) => mail.to === "ada@example.org").at(-1)!.code;
    await page.getByLabel("Code").fill(`${code.slice(0, 3)} ${code.slice(3)}`);
    await page.getByRole("heading", { name: "Linear Algebra" }).waitFor();
    expect(shell.secureItems.get("supabase.refresh")).toBeTruthy();
    await context.close();
  });

  it("again after the service refused the sign-in, back where the student was", async () => {
    const { page, context } = await mainWindow(signInSite.origin);
    const signIn = async (address: string) => {
      await page.getByLabel("Email").fill(address);
      await page.getByRole("checkbox").check();
      await page.getByRole("button", { name: "Email me a code" }).click();
      await page.getByText(`Sent to ${address}`).waitFor();
      const outbox = (await (await fetch(`${devserver.base}/dev/outbox`)).json()) as { to: string; code: string }[];
      await page.getByLabel("Code").fill(outbox.filter((mail) => mail.to === address).at(-1)!.code);
    };
    await signIn("grace@example.org");
    await nav(page, "Classes").click();
    await page.getByRole("button", { name: /^Linear Algebra/ }).click();
    await page.getByRole("heading", { name: "Lectures" }).waitFor();
    await fault({ route: "GET /v1/classes/:id/search", status: 401, code: "unauthorized", times: 1 });
    await page.getByRole("button", { name: "Search this class" }).click();
    await page.getByRole("searchbox", { name: "Search this class" }).fill("vectors");
    await page.keyboard.press("Enter");
    await page.getByText("Your sign-in has expired.").waitFor();
    expect(await page.getByText("Tarvik cannot reach its service.").count()).toBe(0);
    expect(await page.getByLabel("Email").inputValue()).toBe("grace@example.org");
    await shootBoth(page, "sign-in-expired");
    await signIn("grace@example.org");
    // The same student is back on the class page they left.
    await page.getByRole("heading", { name: "Lectures" }).waitFor();
    await page.getByRole("heading", { name: "Linear Algebra" }).waitFor();
    await context.close();
  });

  it("through the browser, whose sign-in comes back as a tarvik: link", async () => {
    const shell = new FakeShell();
    // The wait names the desktop's default browser.
    shell.answer("browser_name", "Firefox");
    // The system browser follows the authorize page; the stand-in answers with the callback link, which the
    // desktop program hands to the page once the wait is pictured.
    let callback: string | null = null;
    shell.answer("opener.open_url", async ({ url }: Record<string, unknown>) => {
      const answer = await fetch(String(url), { redirect: "manual" });
      callback = answer.headers.get("location")!;
      return null;
    });
    const { page, context } = await mainWindow(signInSite.origin, shell);
    await page.getByRole("checkbox").check();
    await page.getByRole("button", { name: "Continue with Google" }).click();
    await page.getByRole("heading", { name: "Finish in Firefox." }).waitFor();
    await expect.poll(() => callback).not.toBeNull();
    await shootBoth(page, "sign-in-browser-wait");
    expect(callback!.startsWith("tarvik://auth/callback?code=")).toBe(true);
    shell.fire("link://opened", callback!, "main");
    await page.getByRole("heading", { name: "Linear Algebra" }).waitFor();
    expect(shell.secureItems.get("supabase.refresh")).toBeTruthy();
    await context.close();
  });
});

// The frameless window's own buttons at the right end of the title strip: Maximize (then Restore) and Close,
// which hides the window; a look at 820 px as well.
async function checkWindowControls(page: Page, shell: FakeShell) {
  let maximized = false;
  shell.answer("window.toggle_maximize", () => {
    maximized = !maximized;
    return null;
  });
  shell.answer("window.is_maximized", () => maximized);
  const strip = page.locator("[data-tv-drag-region]").first();
  await strip.getByRole("button", { name: "Maximize" }).click();
  await page.setViewportSize({ width: 1200, height: 801 });
  await strip.getByRole("button", { name: "Restore" }).waitFor();
  await page.setViewportSize({ width: 820, height: 560 });
  await shoot(page, "sign-in-narrow");
  await page.setViewportSize({ width: 1200, height: 800 });
  await strip.getByRole("button", { name: "Close" }).click();
  await expect.poll(() => shell.callsOf("main_hide").length).toBe(1);
}
