import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Browser } from "playwright-core";
import { FakeShell } from "../src/platform/fake-shell";
import { launchChromium, openWindow, serveDist } from "./harness";

let browser: Browser;
let site: Awaited<ReturnType<typeof serveDist>>;

beforeAll(async () => {
  browser = await launchChromium();
  // No service answers here: the main page shows that it cannot reach it.
  site = await serveDist();
});
afterAll(async () => {
  await browser?.close();
  await site?.close();
});

describe("the built pages with the fake shell", () => {
  it("load all three: the main window shows itself, the mascot its island and the freeze window its first view", async () => {
    const shell = new FakeShell();
    const context = await browser.newContext();
    const main = await openWindow(context, shell, "main", `${site.origin}/index.html`);
    const mascot = await openWindow(context, shell, "mascot", `${site.origin}/mascot.html`);
    const freeze = await openWindow(context, shell, "freeze", `${site.origin}/freeze.html`, {
      __TV_FREEZE__: { name: "Ada" },
    });

    await main.page.getByRole("button", { name: "Tarvik home" }).waitFor();
    await freeze.page.getByRole("dialog", { name: "They just said your name: Ada" }).waitFor();
    await mascot.page.getByRole("button", { name: "Open the lecture panel" }).waitFor();
    expect(await mascot.page.evaluate(() => document.body.className)).toBe("tv-transparent");
    await expect.poll(() => shell.callsOf("main_show", "main").length).toBe(1);
    for (const window of [mascot, freeze]) expect(window.errors).toEqual([]);
    await context.close();
  });
});
