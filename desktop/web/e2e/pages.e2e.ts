import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Browser } from "playwright-core";
import { FakeShell } from "../src/platform/fake-shell";
import { normaliseSettings } from "../src/platform/settings";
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
  it("load all three, and a settings announcement reaches the mascot and freeze windows", async () => {
    const shell = new FakeShell();
    const context = await browser.newContext();
    const main = await openWindow(context, shell, "main", `${site.origin}/index.html`);
    const mascot = await openWindow(context, shell, "mascot", `${site.origin}/mascot.html`);
    const freeze = await openWindow(context, shell, "freeze", `${site.origin}/freeze.html`, {
      __TV_FREEZE__: { name: "Ada" },
    });

    await main.page.getByRole("button", { name: "Tarvik home" }).waitFor();
    await freeze.page.getByText("Ada").waitFor();
    expect(await mascot.page.evaluate(() => document.body.className)).toBe("cp-transparent");
    for (const window of [mascot, freeze]) {
      await window.page.locator('[data-setting="notchTime"]', { hasText: "on" }).waitFor();
    }
    await expect.poll(() => shell.callsOf("main_show", "main").length).toBe(1);

    await expect.poll(() => shell.listenerCount("settings://changed", "freeze")).toBeGreaterThan(0);
    await expect.poll(() => shell.listenerCount("settings://changed", "mascot")).toBeGreaterThan(0);
    shell.fire("settings://changed", normaliseSettings({ notchTime: false }));
    for (const window of [mascot, freeze]) {
      await window.page.locator('[data-setting="notchTime"]', { hasText: "off" }).waitFor();
    }
    for (const window of [mascot, freeze]) expect(window.errors).toEqual([]);
    await context.close();
  });
});
