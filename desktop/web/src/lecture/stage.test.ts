import { afterEach, describe, expect, it, vi } from "vitest";
import { ApiClient } from "@tarvik/api/client";
import type { ClassRecord } from "@tarvik/api/records";
import { LectureModel } from "./lecture-model";
import { realClock } from "../shared/logic/clock";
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
  const fetch = vi.fn(async (url: RequestInfo | URL, init?: RequestInit) => {
    if (init?.body !== undefined) requests.push(JSON.parse(String(init.body)));
    const answer = typeof reply === "function" ? reply(String(url)) : reply;
    return new Response(JSON.stringify(answer.body), { status: answer.status, headers: { "content-type": "application/json" } });
  });
  const api = new ApiClient({ baseUrl: "http://service.test", getToken: async () => "token", fetch });
  const lecture = new LectureModel(platform.capture, realClock);
  const stage: Stage = createStage(platform, api, SESSION_URL, lecture);
  stops.push(() => stage.dispose(), () => lecture.dispose());
  const order = () => shell.calls.map((call) => call.cmd).filter((cmd) => /^(capture_(start|stop)|mascot_|main_)/.test(cmd));
  const state = (status: string, extra: Record<string, unknown> = {}) => shell.fire("capture://state", { status, ...extra });
  // The capture state listeners are registered asynchronously; wait until both models listen.
  const ready = () => vi.waitFor(() => expect(shell.listenerCount("capture://state")).toBe(2));
  return { shell, platform, stage, requests, order, state, ready };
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

  it("keeps the plain look and logs why when the service cannot say whose lecture it is; the chat has the lecture, Stop still ends it", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const { stage, order } = loadedDuring({ status: "recording", degraded: false, elapsedMs: 0, lectureId: "lec-9" }, { status: 500, body: {} });
    await vi.waitFor(() => expect(warn).toHaveBeenCalledWith(expect.stringMatching(/^could not read the lecture taken on after a reload: /)));
    expect(stage.store.getState()).toMatchObject({ live: true, current: { lectureId: "lec-9", classId: null, look: DEFAULT_LOOK } });
    warn.mockRestore();
    await stage.stop();
    expect(order()).toEqual(["capture_stop", "mascot_hide", "main_layout", "main_show"]);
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
