import { describe, expect, it, vi } from "vitest";
import { readCaptureState } from "./capture-state";

describe("capture state records", () => {
  it("reports the first rejection by its paths and codes, never by what the record said", () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    expect(readCaptureState({ status: "recording", degraded: false, elapsedMs: 0, detail: 7, lectureId: "secret-lecture", lost: "speaker" })).toBeNull();
    expect(warn.mock.calls.map(([text]) => String(text))).toEqual([
      "capture state rejected by its schema (1 so far): detail invalid_type, lost invalid_value",
    ]);
    warn.mockRestore();
  });

  // The records as the recorder writes them read as themselves; a short report takes its defaults and loses
  // unknown keys.
  it.each([
    ['{"status":"starting","degraded":false,"elapsedMs":0}', {}],
    ['{"status":"recording","degraded":true,"elapsedMs":0,"detail":"Lost the microphone: io: gone","lost":"microphone"}', {}],
    ['{"status":"recording","degraded":false,"elapsedMs":12345,"lectureId":"lec-1"}', {}],
    ['{"status":"idle","degraded":false,"elapsedMs":0,"closed":"refused"}', {}],
    ['{"status":"idle","degraded":false,"elapsedMs":0,"closed":"replaced"}', {}],
    ['{"status":"error","degraded":false,"elapsedMs":0,"detail":"the recording stopped: x"}', {}],
    ['{"status":"stopping","degraded":false,"elapsedMs":0,"lost":"computer_sound"}', {}],
    ['{"status":"idle","unknown":1}', { status: "idle", degraded: false, elapsedMs: 0 }],
  ])("accepts %s", (json, changed) => {
    const payload: unknown = JSON.parse(json);
    expect(readCaptureState(payload)).toEqual(Object.keys(changed).length > 0 ? changed : payload);
  });

  it.each([
    ["no status", { degraded: false, elapsedMs: 0 }],
    ["an unknown status", { status: "paused" }],
    ["a negative elapsed time", { status: "recording", elapsedMs: -1 }],
    ["a fractional elapsed time", { status: "recording", elapsedMs: 1.5 }],
    ["degraded as text", { status: "recording", degraded: "true" }],
    ["an unknown lost source", { status: "recording", lost: "speaker" }],
    ["an unknown closing", { status: "idle", closed: "auth" }],
    ["a lecture id that is no text", { status: "recording", lectureId: 4 }],
    ["null", null],
    ["an array", [{ status: "idle" }]],
  ])("rejects %s", (_case, payload) => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    expect(readCaptureState(payload)).toBeNull();
    warn.mockRestore();
  });
});
