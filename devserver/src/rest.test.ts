import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { ApiClient } from "@tarvik/api/client";
import { ApiError } from "@tarvik/api/errors";
import type { ChatEvent } from "@tarvik/api/records";
import { startDevServer } from "./test-server.ts";

// The web UI's own client, whose every answer is checked against the UI's record schemas.
describe("the REST stand-in answers every client method with records the UI accepts", () => {
  let dev: Awaited<ReturnType<typeof startDevServer>>;
  let api: ApiClient;
  before(async () => {
    dev = await startDevServer();
    api = new ApiClient({ baseUrl: dev.base + "/", getToken: async () => "dev:phase-0-student" });
  });
  after(() => dev.close());

  it("reads home, lectures, chats, slides, name, preferences, terms, course system and connected apps", async () => {
    const home = await api.getHome();
    assert.equal(home.latest?.id, "lec-linalg-1");
    const lecture = await api.getLecture("lec-linalg-1");
    assert.equal(lecture.segments.length, 3);
    assert.equal((await api.writeNotes("lec-linalg-1")).notes.title, "Subspaces");
    const { chats } = await api.listChats("lec-linalg-1");
    assert.equal((await api.getChat(chats[0]!.id)).chat.turns.length, 2);
    assert.equal((await api.getClassSlides("class-linalg")).guess?.deck_id, "deck-linalg-3");
    assert.equal((await api.getLectureSlides("lec-linalg-1")).slides.length, 3);
    assert.equal((await api.pickLectureSlides("lec-linalg-1", { deck_ids: ["deck-linalg-3"] })).picked_by, "student");
    assert.equal((await api.getName()).name?.first, "Ada");
    assert.equal((await api.putName({ first: " Grace ", nickname: null, last: "Hopper", variants: ["Grace"] })).name?.first, "Grace");
    assert.equal((await api.putPreferences({ sensitivity: "name" })).sensitivity, "name");
    assert.equal((await api.getPreferences()).sensitivity, "name");
    assert.equal((await api.getTerms()).agreed?.version, "2026-10-12");
    assert.equal((await api.agreeToTerms({ version: "2026-10-12", age_at_least: 13 })).agreed?.age_at_least, 13);
    assert.equal((await api.getLms()).paired, false);
    assert.match((await api.pairLms()).url, /^http/);
    assert.equal((await api.updateLms()).status.paired, false);
    assert.equal((await api.importLms({ courses: [{ lms_id: "c-1", name: "Statistics", class_id: null }] })).classes[0]!.name, "Statistics");
    await api.disconnectLms();
    const { apps } = await api.listConnectedApps();
    await api.removeConnectedApp(apps[0]!.client_id);
    assert.deepEqual((await api.listConnectedApps()).apps, []);
    assert.deepEqual(await api.sendUsage({ app_version: "dev", os: "macos", events: [{ event: "ui_action", action: "app_open", from: "home", at: 1 }] }), { accepted: 1, dropped: 0 });
    assert.match((await api.exportAccount()).url, /\/dev\/export\.json$/);
  });

  it("changes classes and follow-ups, finds transcript text and keeps course files", async () => {
    const created = await api.addClass({ name: "  Organic Chemistry ", venue: "room" });
    assert.equal(created.name, "Organic Chemistry");
    const schedule = { days: ["tue" as const], start: "13:00", end: "14:00", time_zone: "America/New_York", semester_start: null, semester_end: null };
    assert.deepEqual((await api.putClassSchedule(created.id, { schedule })).schedule, schedule);
    assert.equal((await api.putClassVenue(created.id, { venue: "video-call" })).venue, "video-call");
    assert.equal((await api.putClassMode(created.id, { mode: "discussion" })).mode, "discussion");
    assert.equal((await api.putClassTone(created.id, { tone: "formal" })).tone, "formal");
    assert.equal((await api.putClassName(created.id, { name: "Organic Chemistry II" })).name, "Organic Chemistry II");
    assert.deepEqual(await api.putClassLook(created.id, { color: "amber", symbol: "chemistry" }).then((r) => [r.color, r.symbol]), ["amber", "chemistry"]);
    assert.ok((await api.listClasses()).classes.some((record) => record.id === created.id));
    assert.equal((await api.listClassLectures("class-linalg")).lectures.length, 1);
    assert.equal((await api.searchClass("class-linalg", "zero vector & #1")).hits.length, 0);
    assert.equal((await api.searchClass("class-linalg", "zero vector")).hits[0]?.start_ms, 4200);

    await api.setFollowupCompleted("lec-linalg-1", 0, { completed: true, text: "Read 4.1", anchor_ms: 9500 });
    assert.equal((await api.getHome()).followups[0]!.completed, true);

    const material = await api.addMaterial({ class_id: created.id, title: "Reactions.pdf", kind: "pdf", url: null, pages: [{ n: 1, title: null, text: "Alkenes", notes: null }] });
    assert.equal(material.chars, 7);
    assert.ok((await api.getClassSlides(created.id)).decks.some((deck) => deck.id === material.id));
    await api.deleteMaterial(material.id);
    await api.deleteClass(created.id);
  });

  it("starts a lecture once, streams a chat answer, and deletes lectures and the account", async () => {
    const ticket = await api.startLecture({ class_id: "class-linalg", venue: "room", time_zone: "Nowhere/Land" });
    assert.equal(ticket.role, "source");
    await assert.rejects(api.startLecture({ class_id: "class-linalg", venue: "room" }), (e: unknown) => e instanceof ApiError && e.status === 409 && e.code === "too_many_live");
    await assert.rejects(api.deleteClass("class-linalg"), (e: unknown) => e instanceof ApiError && e.code === "recording");

    const events: ChatEvent[] = [];
    await api.chat({ lecture_id: "lec-linalg-1", chat_id: "chat-new", message: "Why the zero vector?", history: [] }, (e) => events.push(e));
    assert.equal(events.at(-1)?.type, "done");
    assert.match(events.filter((e) => e.type === "delta").map((e) => (e.type === "delta" ? e.text : "")).join(""), /zero vector/);
    const empty: ChatEvent[] = [];
    await api.chat({ lecture_id: ticket.lecture_id, chat_id: "chat-live", message: "Anything yet?", history: [] }, (e) => empty.push(e));
    assert.deepEqual(empty, [{ type: "error", reason: "no_transcript" }]);

    await api.deleteLecture("lec-linalg-1");
    await assert.rejects(api.getLecture("lec-linalg-1"), (e: unknown) => e instanceof ApiError && e.status === 404);
    await api.deleteAccount();
    assert.deepEqual((await api.listClasses()).classes, []);
  });

  it("refuses a request without a token and a body that breaks its form", async () => {
    const anonymous = await fetch(dev.base + "/v1/home");
    assert.equal(anonymous.status, 401);
    assert.deepEqual(await anonymous.json(), { error: "unauthorized" });
    await assert.rejects(api.putPreferences({ sensitivity: "loud" as "off" }), (e: unknown) => e instanceof ApiError && e.status === 400 && e.code === "invalid");
  });
});
