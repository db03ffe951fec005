import { afterEach, describe, expect, it, vi } from "vitest";
import { ApiClient } from "@tarvik/api/client";
import { buildPlatform } from "../platform/bridge";
import { FakeShell } from "../platform/fake-shell";
import { developmentIdentity } from "../platform/sign-in";
import { ManualClock } from "../shared/logic/manual-clock";
import { ServiceStatus } from "../shared/logic/service-status";
import { DEVELOPMENT_CLASS, homePage, MainWindowModel, shownScreen, SIGN_OUT_FLUSH_MS, usagePlace, type PlaceInputs } from "./main-window-model";

const BASE = "http://127.0.0.1:8787";
const TICKET = { lecture_id: "lec-1", session_id: "ses-1", session_token: "tok-1", role: "source" };
const stops: (() => void)[] = [];
afterEach(() => stops.splice(0).forEach((stop) => stop()));

// The service answers every read; the usage log's sends never arrive.
function setup({ autoRecordSeconds = null }: { autoRecordSeconds?: number | null } = {}) {
  const shell = new FakeShell();
  const clock = new ManualClock(Date.parse("2026-10-07T12:00:00Z"));
  const platform = buildPlatform({ ipc: shell.ipc("main"), authFactory: () => developmentIdentity(), clock });
  const answers: Record<string, unknown> = {
    "/v1/me/name": { name: { first: "Ada", nickname: null, last: null, variants: ["Ada"] } },
    "/v1/account/terms": { current: "2026-10-12", agreed: { version: "2026-10-12", accepted_at: "2026-10-12T08:00:00Z", age_at_least: 18 } },
    "/v1/classes": { classes: [] },
    "/v1/home": { followups: [], followups_has_more: false, latest: null, latest_by_class: [] },
    "/v1/lectures": TICKET,
  };
  const asked: string[] = [];
  const fetch = async (input: string | URL | Request) => {
    const path = new URL(String(input)).pathname;
    asked.push(path);
    if (path === "/v1/usage") return new Promise<Response>(() => undefined);
    return path in answers ? Response.json(answers[path]) : new Response(null, { status: 404 });
  };
  const service = new ServiceStatus();
  const api = new ApiClient({ baseUrl: BASE, getToken: () => platform.auth.token(), fetch: fetch as typeof globalThis.fetch, watch: service });
  const model = new MainWindowModel({ platform, api, sessionUrl: "ws://127.0.0.1:8787/v1/session", clock, service, host: new EventTarget(), autoRecordSeconds });
  const start = () => stops.push(model.start());
  const ready = () => vi.waitFor(() => expect(model.identity.state.phase).toBe("ready"));
  const capture = async (status: string) => {
    await vi.waitFor(() => expect(shell.listenerCount("capture://state")).toBe(2));
    shell.fire("capture://state", { status });
    await vi.waitFor(() => expect(model.live).toBe(status !== "idle"));
  };
  return { shell, clock, model, service, asked, start, ready, capture };
}

describe("navigation", () => {
  it("opens the screen asked for, reloads the classes on the class screens, and shows home to the next account", async () => {
    const { model, asked, start, ready } = setup();
    start();
    await ready();
    const first = model.accountFor(model.identity.state.accountKey);
    asked.length = 0;
    model.goTo("classes");
    expect(shownScreen(model.state, model.identity.state.accountKey)).toBe("classes");
    await vi.waitFor(() => expect(asked).toEqual(expect.arrayContaining(["/v1/me/name", "/v1/classes"])));

    await model.identity.signOut();
    const key = model.identity.state.accountKey;
    expect(shownScreen(model.state, key)).toBe("home");
    expect(model.accountFor(key)).not.toBe(first);
    expect(model.accountFor(key)).toBe(model.accountFor(key));
  });

  it("keeps the home shell's own page while the screen stays, and opens a reviewed lecture's class", async () => {
    const { model, start, ready } = setup();
    start();
    await ready();
    const key = model.identity.state.accountKey;
    model.keepShellPage("followups");
    expect(homePage(model.state, key)).toBe("followups");
    expect(homePage(model.state, key + 1)).toBe("home");

    model.openLecture({ lectureId: "lec-9", title: "Week 3", classId: "cls-3" });
    expect(model.state.review).toEqual({ lectureId: "lec-9", title: "Week 3", classId: "cls-3", cards: [], ended: false });
    expect(homePage(model.state, key)).toBe("home");
    const select = vi.spyOn(model.accountFor(key).home, "select");
    model.goTo("class");
    expect(select).toHaveBeenCalledWith("cls-3");
    expect(homePage(model.state, key)).toBe("class");
  });
});

describe("signing out", () => {
  it("waits for the usage log's send at most SIGN_OUT_FLUSH_MS before the account goes", async () => {
    const { model, clock, start, ready } = setup();
    start();
    await ready();
    const signOut = vi.spyOn(model.identity, "signOut");
    model.signOut();
    clock.advance(SIGN_OUT_FLUSH_MS - 1);
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(signOut).not.toHaveBeenCalled();
    clock.advance(1);
    await vi.waitFor(() => expect(signOut).toHaveBeenCalledTimes(1));
  });

  it("lets a sign-in the service refused during a lecture ask again only once the lecture ends", async () => {
    const { model, service, start, ready, capture } = setup();
    start();
    await ready();
    const expired = vi.spyOn(model.identity, "signInExpired");
    await capture("recording");
    service.signInLost();
    expect(expired).not.toHaveBeenCalled();
    await capture("idle");
    expect(expired).toHaveBeenCalledTimes(1);
  });
});

describe("the window's layout", () => {
  it("returns to the full layout when the lecture ends, and when the window refuses another", async () => {
    const { model, shell, start, ready, capture } = setup();
    start();
    await ready();
    await capture("recording");
    model.layOut("side");
    expect(model.state.layout).toBe("side");
    await capture("idle");
    expect(model.state.layout).toBe("full");
    expect(shell.callsOf("main_layout").map((call) => call.args.layout)).toEqual(["side", "full"]);

    shell.fail("main_layout", "no such layout");
    model.layOut("mini");
    await vi.waitFor(() => expect(model.state.layout).toBe("full"));
  });
});

describe("the usage log's place", () => {
  const at = (inputs: Partial<PlaceInputs>): PlaceInputs => ({
    phase: "ready",
    settingsTab: null,
    live: false,
    layout: "full",
    screen: "home",
    review: null,
    reviewView: null,
    ...inputs,
  });
  const review = { lectureId: "lec-1", title: null, classId: null, cards: [], ended: false };
  it.each([
    ["nothing while loading", at({ phase: "loading" }), null],
    ["the terms count as signing in", at({ phase: "terms" }), { screen: "signin", tab: null, layout: null }],
    ["set-up", at({ phase: "setup" }), { screen: "setup", tab: null, layout: null }],
    ["the settings over any screen", at({ settingsTab: "notch", live: true }), { screen: "settings", tab: "notch", layout: null }],
    ["a lecture with its layout", at({ live: true, layout: "mini" }), { screen: "live", tab: null, layout: "mini" }],
    ["the review with its view", at({ screen: "review", review, reviewView: "notes" as never }), { screen: "review", tab: "notes", layout: null }],
    ["a review without a lecture is home", at({ screen: "review" }), { screen: "home", tab: null, layout: null }],
    ["a class page", at({ screen: "class" }), { screen: "class", tab: null, layout: null }],
  ])("%s", (_name, inputs, place) => expect(usagePlace(inputs)).toEqual(place));
});

describe("a test build's recording", () => {
  it("records one lecture of the development class for the seconds asked", async () => {
    const { model, shell, clock, start, ready } = setup({ autoRecordSeconds: 2 });
    start();
    await ready();
    await vi.waitFor(() => expect(shell.callsOf("capture_start")).toHaveLength(1));
    expect(model.stage.store.getState().current?.classId).toBe(DEVELOPMENT_CLASS.id);
    clock.advance(1999);
    expect(shell.callsOf("capture_stop")).toHaveLength(0);
    clock.advance(1);
    await vi.waitFor(() => expect(shell.callsOf("capture_stop")).toHaveLength(1));
  });
});
