import { describe, expect, it } from "vitest";
import { cleanText, cutUtf16 } from "./clean-text";
import * as records from "./records";
import { chatRequest, lectureStart } from "./requests";

const schedule = {
  days: ["mon", "wed"],
  start: "09:00",
  end: "10:30",
  time_zone: "Europe/Berlin",
  semester_start: "2026-09-01",
  semester_end: "2027-01-31",
};
const classRecord = { id: "c1", name: "Linear Algebra", venue: "room", schedule };

describe("ClassRecord", () => {
  it("fills defaults, reads unknown look values as the first choice and drops unlisted keys", () => {
    const read = records.classRecord.parse({
      ...classRecord,
      schedule: undefined,
      color: "magenta",
      symbol: "astrology",
      mode: 3,
      tone: null,
      secret: "dropped",
    });
    expect(read).toEqual({
      id: "c1",
      name: "Linear Algebra",
      venue: "room",
      schedule: null,
      color: "blue",
      symbol: "math",
      mode: "lecture",
      tone: "natural",
    });
  });

  it.each([
    ["an id with NUL", { ...classRecord, id: "a\u0000b" }, "no NUL in an id"],
    ["an empty id", { ...classRecord, id: "" }, undefined],
    ["a blank name", { ...classRecord, name: "   " }, undefined],
    ["a name of 81 characters", { ...classRecord, name: "x".repeat(81) }, undefined],
    ["an unknown venue", { ...classRecord, venue: "garden" }, undefined],
    ["a day twice", { ...classRecord, schedule: { ...schedule, days: ["mon", "mon"] } }, "each day once"],
    ["no days", { ...classRecord, schedule: { ...schedule, days: [] } }, undefined],
    ["an end before the start", { ...classRecord, schedule: { ...schedule, end: "08:59" } }, "a class ends after it starts"],
    ["an end equal to the start", { ...classRecord, schedule: { ...schedule, end: "09:00" } }, "a class ends after it starts"],
    ["24:00", { ...classRecord, schedule: { ...schedule, end: "24:00" } }, undefined],
    ["an unknown zone", { ...classRecord, schedule: { ...schedule, time_zone: "Mars/Olympus" } }, "an IANA time zone"],
    [
      "a semester that ends first",
      { ...classRecord, schedule: { ...schedule, semester_end: "2026-08-31" } },
      "the semester ends after it starts",
    ],
  ])("refuses %s", (_case, value, message) => {
    const result = records.classRecord.safeParse(value);
    expect(result.success).toBe(false);
    if (message) expect(result.error?.issues.map((issue) => issue.message)).toContain(message);
  });

  it("cleans and trims the name before checking its length", () => {
    const name = ` ${"a".repeat(79)}\u0000\ud800 `;
    expect(records.classRecord.parse({ ...classRecord, name }).name).toBe("a".repeat(79) + "\ufffd");
  });
});

describe("records with defaults and optional keys", () => {
  const summary = { id: "l1", date: "2026-10-12", status: "ended", duration_ms: 1000, opening: null };

  it("fills the listed defaults", () => {
    expect(records.homeData.parse({ followups: [], followups_has_more: false, latest: null })).toEqual({
      followups: [],
      followups_has_more: false,
      latest: null,
      latest_by_class: [],
    });
    expect(records.chatEvent.parse({ type: "done", citations_ms: [1], invented_ms: [] })).toEqual({
      type: "done",
      citations_ms: [1],
      invented_ms: [],
      sources: [],
      held_back: [],
    });
    expect(records.latestLecture.parse({ ...summary, class_id: "c1", about: null })).not.toHaveProperty("idea_count");
  });

  it.each([
    ["a negative time", records.lectureSummary, { ...summary, duration_ms: -1 }],
    ["a fractional time", records.lectureSummary, { ...summary, duration_ms: 1.5 }],
    ["a title of 201 characters", records.lectureSummary, { ...summary, title: "t".repeat(201) }],
    ["an unknown chat event type", records.chatEvent, { type: "thinking", text: "" }],
    ["a source that is not http", records.chatEvent, { type: "done", citations_ms: [], invented_ms: [], sources: [{ url: "ftp://x", title: "" }] }],
    ["a source address with a blank", records.chatEvent, { type: "done", citations_ms: [], invented_ms: [], sources: [{ url: "https://a b", title: "" }] }],
    ["an icon that is not a PNG data address", records.chatEvent, { type: "done", citations_ms: [], invented_ms: [], sources: [{ url: "https://a", title: "", icon: "data:image/gif;base64,AAAA" }] }],
    ["an own file id that is no UUID", records.ownMaterial, { id: "own:1234", class_id: "c", class_name: "", pages: 1, chars: 0 }],
    ["an origin with a path", records.lmsStatus, { paired: true, lms: "canvas", origin: "https://lms.example.edu/courses", last_sync_at: null, courses: [] }],
    ["a moment without a zone", records.termsStatus, { current: "2026-10-12", agreed: { version: "2026-10-12", accepted_at: "2026-10-12T10:00:00", age_at_least: 13 } }],
    ["a client id with a slash", records.connectedApp, { client_id: "a/b", name: "", uri: null, logo_uri: null, granted_at: "2026-10-12T10:00:00Z" }],
    ["51 follow-ups", records.homeData, { followups: Array(51).fill({ id: "f", lecture_id: "l", class_id: "c", date: "", index: 0, text: "", anchor_ms: 0, completed: false }), followups_has_more: true, latest: null }],
  ])("refuses %s", (_case, schema, value) => {
    expect(schema.safeParse(value).success).toBe(false);
  });

  it("accepts the forms the refusals are measured against", () => {
    expect(records.chatEvent.safeParse({ type: "done", citations_ms: [], invented_ms: [], sources: [{ url: "HTTPS://Example.org/x", title: "t", icon: "data:image/png;base64,iVBORw0KGgo=" }] }).success).toBe(true);
    expect(records.ownMaterial.safeParse({ id: "own:0F8FAD5B-D9CB-469F-A165-70867728950E", class_id: "c", class_name: "", pages: 1, chars: 0 }).success).toBe(true);
    expect(records.lmsStatus.safeParse({ paired: true, lms: "canvas", origin: "https://lms.example.edu:8443", last_sync_at: "2026-10-12T10:00:00+02:00", courses: [] }).success).toBe(true);
  });
});

describe("request bodies", () => {
  it("cuts long history turns to 8000 code units without splitting a surrogate pair", () => {
    const content = "a".repeat(7999) + "😀" + "b".repeat(100);
    const body = chatRequest.parse({ lecture_id: "l", chat_id: "c", message: " hi ", history: [{ role: "student", content }] });
    expect(body.history[0]!.content).toBe("a".repeat(7999));
    expect(body).toMatchObject({ mode: "fast", search: false, message: "hi" });
  });

  it("drops an invalid time zone from a lecture start", () => {
    expect(lectureStart.parse({ class_id: "c", venue: "room", time_zone: "Not/AZone" })).toEqual({ class_id: "c", venue: "room" });
  });
});

describe("clean text", () => {
  it.each([
    ["a\u0000b", "ab"],
    ["lone \ud83d high", "lone \ufffd high"],
    ["lone \ude00 low", "lone \ufffd low"],
    ["pair 😀 kept", "pair 😀 kept"],
  ])("cleans %j", (input, clean) => expect(cleanText(input)).toBe(clean));

  it.each([
    ["abcdef", 3, "abc"],
    ["ab😀", 3, "ab"],
    ["ab😀", 4, "ab😀"],
    ["short", 10, "short"],
  ])("cuts %j at %i units", (input, units, cut) => expect(cutUtf16(input, units)).toBe(cut));
});
