import { afterEach, describe, expect, it, vi } from "vitest";
import { ApiClient } from "@tarvik/api/client";
import type { ClassRecord } from "@tarvik/api/records";
import { LectureModel } from "./lecture-model";
import { realClock } from "../shared/logic/clock";
import { ManualClock } from "../shared/logic/manual-clock";
import { buildPlatform } from "../platform/bridge";
import { FakeShell } from "../platform/fake-shell";
import { createStage, DEFAULT_LOOK, END_NOTICES, START_TEXTS, type Stage } from "./stage";

const SESSION_URL = "ws://service.test/v1/session";
const CLASS: ClassRecord = {
  id: "cls-1",
  name: "Linear Algebra",
  venue: "room",
  schedule: null,
  color: "green",
  symbol: "math",
  mode: "lecture",
  tone: "natural",
};
const TICKET = { lecture_id: "lec-1", session_id: "ses-1", session_token: "tok-1", role: "source" };

type Reply = { status: number; body: unknown };
const stops: (() => void)[] = [];
afterEach(() => stops.splice(0).forEach((stop) => stop()));

// `reply` answers every request, or each by its address.
function setup(reply: Reply | ((url: string) => Reply) = { status: 200, body: TICKET }, shell = new FakeShell()) {
  const platform = buildPlatform({ ipc: shell.ipc("main"), host: {} as Window });
  const requests: unknown[] = [];
  const clock = new ManualClock();
  // Each request's path and the time on the stage's clock when it went out.
  const asked: { path: string; at: number }[] = [];
  const fetch = vi.fn(async (url: RequestInfo | URL, init?: RequestInit) => {
    asked.push({ path: new URL(String(url)).pathname, at: clock.now() });
    if (init?.body !== undefined) requests.push(JSON.parse(String(init.body)));
    const answer = typeof reply === "function" ? reply(String(url)) : reply;
    return new Response(JSON.stringify(answer.body), { status: answer.status, headers: { "content-type": "application/json" } });
  });
  const api = new ApiClient({ baseUrl: "http://service.test", getToken: async () => "token", fetch });
  const lecture = new LectureModel(platform.capture, realClock);
  const host = new EventTarget();
  const stage: Stage = createStage(platform, api, SESSION_URL, lecture, { clock, host });
  stops.push(() => stage.dispose(), () => lecture.dispose());
  const order = () => shell.calls.map((call) => call.cmd).filter((cmd) => /^(capture_(start|stop)|mascot_|main_)/.test(cmd));
  const state = (status: string, extra: Record<string, unknown> = {}) => shell.fire("capture://state", { status, ...extra });
  // The capture state listeners are registered asynchronously; wait until both models listen.
  const ready = () => vi.waitFor(() => expect(shell.listenerCount("capture://state")).toBe(2));
  return { shell, platform, stage, requests, order, state, ready, clock, host, asked };
}

describe("start", () => {
  it.each([
    ["a stored microphone goes as its device id", "usb-mic-7", { deviceId: "usb-mic-7" }],
    ["no stored microphone goes as the built-in one", null, "built-in"],
  ])("%s", async (_name, microphone, expected) => {
    const { shell, platform, stage, requests, order } = setup();
    await platform.settings.write({ microphone, island: "notch", islandAt: 0.4 });
    await stage.start(CLASS, ["deck-1"]);
    expect(requests).toEqual([{ class_id: "cls-1", venue: "room", time_zone: expect.any(String), slides: ["deck-1"] }]);
    expect(shell.callsOf("capture_start")[0]?.args).toEqual({
      options: {
        venue: "room",
        microphone: expected,
        sessionUrl: SESSION_URL,
        sessionToken: "tok-1",
        lectureId: "lec-1",
        sessionId: "ses-1",
        keys: expect.any(Object),
      },
    });
    expect(shell.callsOf("mascot_show")[0]?.args).toEqual({ anchor: "top", spot: { look: "notch", at: 0.4, down: null } });
    expect(order()).toEqual(["capture_start", "mascot_show", "main_fly_to_notch"]);
    expect(stage.store.getState()).toMatchObject({
      starting: false,
      status: null,
      current: { lectureId: "lec-1", classId: "cls-1", look: { name: "Linear Algebra", color: "green", symbol: "math" } },
    });
    expect(stage.started()).toEqual({ lectureId: "lec-1", title: "Linear Algebra", classId: "cls-1" });
  });

  it.each([
    ["409 too_many_live", { status: 409, body: { error: "too_many_live" } }, START_TEXTS.tooManyLive],
    ["409 of another code", { status: 409, body: { error: "conflict" } }, START_TEXTS.failed],
    ["a server error", { status: 500, body: {} }, START_TEXTS.failed],
  ])("a start answered with %s shows its text and starts nothing", async (_name, reply, text) => {
    const { stage, order } = setup(reply);
    await stage.start(CLASS);
    expect(stage.store.getState()).toMatchObject({ starting: false, status: text, current: null });
    expect(order()).toEqual([]);
  });

  it("a failing capture start reads as could not start; a failure after it does not (the lecture records)", async () => {
    const failing = setup();
    failing.shell.fail("capture_start", "no microphone");
    await failing.stage.start(CLASS);
    expect(failing.stage.store.getState()).toMatchObject({ status: START_TEXTS.failed, current: null });
    expect(failing.order()).toEqual(["capture_start"]);

    const recording = setup();
    recording.shell.fail("mascot_show", "no display");
    await recording.stage.start(CLASS);
    expect(recording.stage.store.getState()).toMatchObject({ status: null, current: { lectureId: "lec-1" } });
    expect(recording.order()).toEqual(["capture_start", "mascot_show"]);
  });
});

describe("end", () => {
  it("stop runs capture_stop, then hides the mascot and brings the window back, even when the hide fails", async () => {
    const { shell, stage, order } = setup();
    await stage.start(CLASS);
    shell.fail("mascot_hide", "gone");
    shell.fail("main_layout", "no layout");
    await stage.stop();
    expect(order().slice(3)).toEqual(["capture_stop", "mascot_hide", "main_layout", "main_show"]);
    expect(shell.callsOf("main_layout")[0]?.args).toEqual({ layout: "full" });
  });

  it("a failing stop leaves the window as it is", async () => {
    const { shell, stage, order } = setup();
    await stage.start(CLASS);
    shell.fail("capture_stop", "busy");
    await stage.stop();
    expect(order().slice(3)).toEqual(["capture_stop"]);
  });

  it.each([
    ["replaced by another device", "starting", "replaced", END_NOTICES.replaced],
    ["closed while still starting", "starting", "refused", END_NOTICES.neverStarted],
    ["closed while recording", "recording", "refused", END_NOTICES.notResumed],
    ["not closed by the service", "recording", undefined, END_NOTICES.offline],
  ])("a capture going idle %s shows its notice and brings the window back", async (_name, from, closed, notice) => {
    const { stage, state, order, ready } = setup();
    await ready();
    await stage.start(CLASS);
    state(from);
    await vi.waitFor(() => expect(stage.store.getState().live).toBe(true));
    state("idle", closed ? { closed } : {});
    await vi.waitFor(() => expect(stage.store.getState().status).toBe(notice));
    await vi.waitFor(() => expect(order().slice(3)).toEqual(["mascot_hide", "main_layout", "main_show"]));
  });

  it("the service's end opens the review once and leaves no notice when the capture then goes idle", async () => {
    const { shell, stage, state, order, ready } = setup();
    await ready();
    const reviews: unknown[] = [];
    stage.onReview((lecture) => reviews.push(lecture));
    await stage.start(CLASS);
    state("recording");
    shell.fire("session://message", { type: "ended", reason: "stopped" });
    await vi.waitFor(() => expect(reviews).toEqual([{ lectureId: "lec-1", title: "Linear Algebra", classId: "cls-1" }]));
    state("idle");
    await vi.waitFor(() => expect(stage.store.getState().live).toBe(false));
    expect(stage.store.getState().status).toBeNull();
    await vi.waitFor(() => expect(order().slice(3)).toEqual(["mascot_hide", "main_layout", "main_show"]));
  });

  it("a change to error sets no notice", async () => {
    const { stage, state, ready } = setup();
    await ready();
    await stage.start(CLASS);
    state("recording");
    state("error", { detail: "device lost" });
    await vi.waitFor(() => expect(stage.store.getState().live).toBe(false));
    expect(stage.store.getState().status).toBeNull();
  });
});

describe("a page loaded during a lecture", () => {
  const LECTURE = { id: "lec-9", class_id: "cls-1", date: "2026-12-18", status: "live", source_user_id: null, segments: [], notes: null, wrap: null, markers: [], cards: [] };
  const service = (url: string): Reply =>
    url.endsWith("/v1/lectures/lec-9") ? { status: 200, body: LECTURE } : url.endsWith("/v1/classes") ? { status: 200, body: { classes: [CLASS] } } : { status: 404, body: {} };
  const loadedDuring = (state: Record<string, unknown>, reply: Reply | ((url: string) => Reply) = service) => {
    const shell = new FakeShell();
    shell.answer("capture_state", state);
    return setup(reply, shell);
  };

  it("takes on the running lecture with its class's look, and its end brings the window back and opens the review", async () => {
    const { shell, stage, state, order } = loadedDuring({ status: "recording", degraded: false, elapsedMs: 61000, lectureId: "lec-9" });
    const reviews: unknown[] = [];
    stage.onReview((lecture) => reviews.push(lecture));
    await vi.waitFor(() => expect(stage.store.getState().live).toBe(true));
    await vi.waitFor(() =>
      expect(stage.store.getState().current).toEqual({ lectureId: "lec-9", classId: "cls-1", look: { name: "Linear Algebra", color: "green", symbol: "math" } }),
    );
    shell.fire("session://message", { type: "ended", reason: "stopped" });
    state("idle");
    await vi.waitFor(() => expect(reviews).toEqual([{ lectureId: "lec-9", title: "Linear Algebra", classId: "cls-1" }]));
    await vi.waitFor(() => expect(order()).toEqual(["mascot_hide", "main_layout", "main_show"]));
  });

  const RECORDING = { status: "recording", degraded: false, elapsedMs: 0, lectureId: "lec-9" };
  const GREEN_LOOK = { name: "Linear Algebra", color: "green", symbol: "math" };
  // Lets every answer already asked for land: the fake service answers within the same turn.
  const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

  it("keeps the plain look with the notice and logs why when the service cannot say whose lecture it is; Stop still ends it, and the end stops the reads", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const { stage, order, state, ready, clock, asked } = loadedDuring(RECORDING, { status: 500, body: {} });
    await ready();
    await vi.waitFor(() => expect(stage.store.getState().classUnread).toBe(true));
    expect(warn).toHaveBeenCalledWith(expect.stringMatching(/^could not read the class of the lecture taken on after a reload \(trying again in 2 s\): ApiError: /));
    expect(stage.store.getState()).toMatchObject({ live: true, current: { lectureId: "lec-9", classId: null, look: DEFAULT_LOOK } });
    await stage.stop();
    expect(order()).toEqual(["capture_stop", "mascot_hide", "main_layout", "main_show"]);
    state("idle");
    await vi.waitFor(() => expect(stage.store.getState()).toMatchObject({ live: false, classUnread: false }));
    clock.advance(10 * 60_000);
    await settle();
    expect(asked).toHaveLength(1);
    warn.mockRestore();
  });

  it("tries a failed read again after pauses that double up to a minute, then dresses the lecture and clears the notice", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    let failures = 7;
    const { stage, clock, asked } = loadedDuring(RECORDING, (url) => (url.endsWith("/v1/lectures/lec-9") && failures-- > 0 ? { status: 503, body: {} } : service(url)));
    const reads = () => asked.filter((request) => request.path === "/v1/lectures/lec-9");
    for (const [tries, pause] of [2, 4, 8, 16, 32, 60, 60].map((seconds, index) => [index + 1, seconds * 1000] as const)) {
      await vi.waitFor(() => expect(warn).toHaveBeenCalledTimes(tries));
      expect(warn).toHaveBeenLastCalledWith(expect.stringContaining(`(trying again in ${pause / 1000} s)`));
      clock.advance(pause - 1);
      await settle();
      expect(reads()).toHaveLength(tries);
      clock.advance(1);
      await vi.waitFor(() => expect(reads()).toHaveLength(tries + 1));
    }
    expect(reads().map((request) => request.at)).toEqual([0, 2, 6, 14, 30, 62, 122, 182].map((seconds) => seconds * 1000));
    await vi.waitFor(() => expect(stage.store.getState()).toMatchObject({ classUnread: false, current: { lectureId: "lec-9", classId: "cls-1", look: GREEN_LOOK } }));
    expect(stage.started()).toEqual({ lectureId: "lec-9", title: "Linear Algebra", classId: "cls-1" });
    clock.advance(10 * 60_000);
    await settle();
    expect(asked).toHaveLength(9);
    warn.mockRestore();
  });

  it("the network's return, the session's reconnect and Try again read at once, once at a time, and only what is still missing", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    let classesDown = true;
    const { stage, state, ready, host, asked } = loadedDuring(RECORDING, (url) => (url.endsWith("/v1/classes") && classesDown ? { status: 500, body: {} } : service(url)));
    await ready();
    // The lecture was read: its class id brings the slides; the look waits for the classes.
    await vi.waitFor(() => expect(stage.store.getState()).toMatchObject({ classUnread: true, current: { classId: "cls-1", look: DEFAULT_LOOK } }));
    const classReads = () => asked.filter((request) => request.path === "/v1/classes").length;
    host.dispatchEvent(new Event("online"));
    await vi.waitFor(() => expect(classReads()).toBe(2));
    state("recording", { degraded: true, lectureId: "lec-9" });
    await settle();
    expect(classReads()).toBe(2);
    state("recording", { degraded: false, lectureId: "lec-9" });
    await vi.waitFor(() => expect(classReads()).toBe(3));
    await vi.waitFor(() => expect(warn).toHaveBeenCalledTimes(3));
    classesDown = false;
    stage.retryClass();
    stage.retryClass();
    await vi.waitFor(() => expect(stage.store.getState()).toMatchObject({ classUnread: false, current: { look: GREEN_LOOK } }));
    expect(classReads()).toBe(4);
    expect(asked.filter((request) => request.path === "/v1/lectures/lec-9")).toHaveLength(1);
    warn.mockRestore();
  });

  it("an idle capture takes on nothing, and a report that came first wins over the answer", async () => {
    const idle = loadedDuring({ status: "idle", degraded: false, elapsedMs: 0 });
    await vi.waitFor(() => expect(idle.shell.callsOf("capture_state").length).toBe(2));
    expect(idle.stage.store.getState()).toMatchObject({ live: false, current: null });

    const shell = new FakeShell();
    const release = shell.hold("capture_state");
    let answered = 0;
    shell.answer("capture_state", () => {
      answered++;
      return { status: "recording", degraded: false, elapsedMs: 0, lectureId: "lec-9" };
    });
    const raced = setup(service, shell);
    await raced.ready();
    raced.state("idle");
    release();
    await vi.waitFor(() => expect(answered).toBe(2));
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(raced.stage.store.getState()).toMatchObject({ live: false, current: null });
  });
});
