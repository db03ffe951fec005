import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Browser, Page } from "playwright-core";
import { bundleForBrowser, launchChromium, serveDist, startDevServer, type Site } from "./harness";
import type * as Probe from "./probe";

declare global {
  interface Window {
    probe: typeof Probe;
  }
}

let browser: Browser;
let site: Site;
let devserver: Awaited<ReturnType<typeof startDevServer>>;
let page: Page;

beforeAll(async () => {
  const probe = await bundleForBrowser("./probe.ts");
  site = await serveDist({
    "e2e/probe.html": '<!doctype html><html lang="en"><head><meta charset="UTF-8"><script src="probe.js"></script></head><body></body></html>',
    "e2e/probe.js": probe,
  });
  devserver = await startDevServer(site.origin);
  site.connectTo(devserver.base);
  browser = await launchChromium();
  page = await browser.newPage();
  await page.goto(`${site.origin}/e2e/probe.html`);
});
afterAll(async () => {
  await browser?.close();
  devserver?.stop();
  await site?.close();
});

const STREAMS = ["line-ends", "crlf-only", "lone-cr", "fields", "unterminated", "bom"];
// Cuts inside the first line end, inside a multi-byte character, and between a CR and its LF.
const SPLITS = ["", "1", "15,16", "40,41,42", "57,58", "3,6,9,12,15,18,21,24,27,30,33,36,39,42,45,48,51,54,57,60"];

describe("the chat stream reader beside chromium's EventSource", () => {
  it.each(STREAMS)("reads the %s stream alike, however it is split", async (name) => {
    for (const split of SPLITS) {
      const url = `${devserver.base}/dev/streams/${name}?split=${split}`;
      const [ours, browsers] = await page.evaluate(
        ([address]) => Promise.all([window.probe.readerBlocks(address!), window.probe.eventSourceBlocks(address!, ["message", "delta", "named"])]),
        [url],
      );
      expect(ours, `${name} split at ${split}`).toEqual(browsers);
      expect(ours.length).toBeGreaterThan(0);
    }
  });

  it("turns the byte stream into chat events", async () => {
    const events = await page.evaluate((url) => window.probe.chatEvents(url), `${devserver.base}/dev/streams/line-ends?split=57,58`);
    expect(events.map((event) => event.type)).toEqual(["delta", "delta", "done"]);
  });
});

// Each method once, in an order where later calls use what earlier ones made; "$class" is the class made here.
const CALLS: [string, ...unknown[]][] = [
  ["getHome"],
  ["getLecture", "lec-linalg-1"],
  ["writeNotes", "lec-linalg-1"],
  ["listChats", "lec-linalg-1"],
  ["getChat", "chat-1"],
  ["setFollowupCompleted", "lec-linalg-1", 0, { completed: true, text: "Read 4.1", anchor_ms: 9500 }],
  ["getName"],
  ["putName", { first: "Ada", nickname: "Ada", last: null, variants: ["Ada"] }],
  ["getPreferences"],
  ["putPreferences", { sensitivity: "name" }],
  ["listClasses"],
  ["addClass", { name: "Physics", venue: "room", schedule: null }],
  ["putClassSchedule", "$class", { schedule: null }],
  ["putClassVenue", "$class", { venue: "video-call" }],
  ["putClassMode", "$class", { mode: "discussion" }],
  ["putClassTone", "$class", { tone: "simple" }],
  ["putClassName", "$class", { name: "Physics I" }],
  ["putClassLook", "$class", { color: "red", symbol: "physics" }],
  ["listClassLectures", "class-linalg"],
  ["searchClass", "class-linalg", "zero vector"],
  ["getClassSlides", "class-linalg"],
  ["pickLectureSlides", "lec-linalg-1", { deck_ids: ["deck-linalg-3"] }],
  ["getLectureSlides", "lec-linalg-1"],
  ["addMaterial", { class_id: "$class", title: "Notes", kind: "document", url: null, pages: [{ n: 1, title: null, text: "Forces", notes: null }] }],
  ["getTerms"],
  ["agreeToTerms", { version: "2026-10-12", age_at_least: 13 }],
  ["getLms"],
  ["pairLms"],
  ["importLms", { courses: [{ lms_id: "c-9", name: "Statistics", class_id: null }] }],
  ["updateLms"],
  ["disconnectLms"],
  ["listConnectedApps"],
  ["removeConnectedApp", "notes-app.example"],
  ["sendUsage", { app_version: "dev", os: "macos", events: [{ event: "ui_action", action: "app_open", from: "home", at: 1 }] }],
  ["exportAccount"],
  ["startLecture", { class_id: "class-linalg", venue: "room" }],
  ["deleteClass", "$class"],
  ["deleteLecture", "lec-linalg-1"],
  ["deleteAccount"],
];

describe("the REST client in chromium against the development server", () => {
  it("runs every method across origins", async () => {
    const results = await page.evaluate(
      async ([base, calls]) => {
        const api = window.probe.client(base!) as unknown as Record<string, (...args: unknown[]) => Promise<unknown>>;
        let made = "";
        const answers: Record<string, unknown> = {};
        for (const [method, ...args] of calls as [string, ...unknown[]][]) {
          const filled = JSON.parse(JSON.stringify(args).replaceAll('"$class"', JSON.stringify(made))) as unknown[];
          const answer = await api[method]!(...filled).catch((failure: unknown) => ({ failed: String(failure) }));
          if (method === "addClass") made = (answer as { id: string }).id;
          answers[method] = answer ?? null;
        }
        return { answers };
      },
      [devserver.base, CALLS] as const,
    );
    const failures = Object.entries(results.answers).filter(([, answer]) => typeof answer === "object" && answer !== null && "failed" in answer);
    expect(failures).toEqual([]);
    expect(Object.keys(results.answers).length).toBe(CALLS.length);
    expect(results.answers.putClassLook).toMatchObject({ name: "Physics I", color: "red", symbol: "physics", mode: "discussion", tone: "simple" });
    expect(results.answers.startLecture).toMatchObject({ role: "source" });
  });

  it("streams a chat answer", async () => {
    const events = await page.evaluate(async (base) => {
      const seen: { type: string }[] = [];
      await window.probe
        .client(base)
        .chat({ lecture_id: "lec-none", chat_id: "c", message: "hi", history: [] }, (event) => seen.push(event))
        .catch((failure: { status?: number }) => seen.push({ type: `status ${failure.status}` }));
      return seen;
    }, devserver.base);
    // The account was deleted above: the lecture is gone and the refusal comes before any event.
    expect(events).toEqual([{ type: "status 404" }]);
  });
});
