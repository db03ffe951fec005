import * as requests from "@tarvik/api/requests";
import type { ClassRecord, LatestLecture, LectureSummary } from "@tarvik/api/records";
import { chatAnswer } from "./chat.ts";
import { freeColor, sameCourse, symbolFor } from "./class-look.ts";
import { markImported } from "./course-system.ts";
import { noContent, notFound, ok, checked, refuse, type Route, type RouteContext } from "./routes.ts";
import { CURRENT_TERMS, seedData, type StoredLecture } from "./seed.ts";
import { newToken, newUuid, type DevStore } from "./store.ts";

const OWN_FILES_PER_CLASS = 20;
const LINK_LIFETIME_MS = 15 * 60_000;

function summaryOf(entry: StoredLecture): LectureSummary {
  const { lecture } = entry;
  return {
    id: lecture.id,
    date: lecture.date,
    status: lecture.status,
    duration_ms: entry.duration_ms,
    opening: entry.opening,
    title: entry.title,
  };
}

function latestOf(entry: StoredLecture): LatestLecture {
  const notes = entry.lecture.notes;
  return {
    ...summaryOf(entry),
    class_id: entry.lecture.class_id,
    about: entry.about,
    idea_count: notes ? notes.ideas.length : null,
    term_count: notes ? notes.terms.length : null,
  };
}

const newest = (entries: StoredLecture[]) =>
  [...entries].sort((a, b) => b.lecture.date.localeCompare(a.lecture.date))[0] ?? null;

export function restRoutes(store: DevStore): Route[] {
  const data = () => store.data;
  const classOf = (id: string) => data().classes.find((record) => record.id === id) ?? notFound();
  const lectureOf = (id: string) => store.lecture(id) ?? notFound();
  const changed = <T>(value: T): T => {
    store.saved();
    return value;
  };
  const route = (method: Route["method"], pattern: string, handle: Route["handle"]): Route => ({
    method,
    pattern: "/v1" + pattern,
    signedIn: true,
    handle,
  });
  const classChange = (what: string, apply: (record: ClassRecord, body: unknown) => void, schema: { safeParse(v: unknown): { success: true; data: unknown } | { success: false } }) =>
    route("PUT", `/classes/:id/${what}`, ({ params, body }) => {
      const record = classOf(params.id!);
      apply(record, checked(schema, body));
      return ok(changed(record));
    });
  const expiresAt = () => new Date(Date.now() + LINK_LIFETIME_MS).toISOString();

  return [
    route("GET", "/home", () => ({
      status: 200,
      json: {
        followups: data().followups.slice(0, 50),
        followups_has_more: data().followups.length > 50,
        latest: (() => {
          const entry = newest(data().lectures);
          return entry ? latestOf(entry) : null;
        })(),
        latest_by_class: data()
          .classes.map((record) => newest(data().lectures.filter((entry) => entry.lecture.class_id === record.id)))
          .filter((entry): entry is StoredLecture => entry !== null)
          .map(latestOf),
      },
    })),
    route("PUT", "/lectures/:id/followups/:n", ({ params, body }) => {
      const change = checked(requests.followupChange, body);
      const followup = data().followups.find((f) => f.lecture_id === params.id && String(f.index) === params.n) ?? notFound();
      Object.assign(followup, change);
      return changed(noContent);
    }),
    route("POST", "/lectures", ({ body }) => {
      const start = checked(requests.lectureStart, body);
      classOf(start.class_id);
      if (data().lectures.some((entry) => entry.lecture.status === "live")) refuse(409, "too_many_live");
      const lecture_id = store.newId("lec");
      const session_token = newToken();
      const decks = (data().decks[start.class_id] ?? []).filter((deck) => start.slides?.includes(deck.id));
      data().lectures.push({
        lecture: {
          id: lecture_id,
          class_id: start.class_id,
          date: new Date().toISOString().slice(0, 10),
          status: "live",
          source_user_id: "phase-0-student",
          segments: [],
          notes: null,
          wrap: null,
          markers: [],
          cards: [],
        },
        duration_ms: 0,
        title: null,
        opening: null,
        about: null,
        chats: [],
        slides: { decks: decks.map((deck) => ({ deck, picked_by: "student" as const })), slides: [] },
        session_token,
      });
      return ok(changed({ lecture_id, session_id: `session-${lecture_id}`, session_token, role: "source" }));
    }),
    route("GET", "/lectures/:id", ({ params }) => ok(lectureOf(params.id!).lecture)),
    route("POST", "/lectures/:id/notes", ({ params }) => {
      const entry = lectureOf(params.id!);
      entry.lecture.notes ??= {
        title: entry.title ?? "Notes",
        summary: entry.lecture.segments.map((segment) => segment.text).join(" ").slice(0, 2000),
        ideas: [],
        check: [],
        terms: [],
        alerts: [],
      };
      return ok(changed({ notes: entry.lecture.notes }));
    }),
    route("GET", "/lectures/:id/chats", ({ params }) =>
      ok({
        chats: lectureOf(params.id!).chats.map((chat) => ({
          id: chat.id,
          title: chat.title,
          updated_at: chat.updated_at,
          turns: chat.turns.length,
        })),
      }),
    ),
    route("GET", "/chats/:id", ({ params }) => {
      const chat = data().lectures.flatMap((entry) => entry.chats).find((c) => c.id === params.id) ?? notFound();
      return ok({ chat });
    }),
    route("DELETE", "/lectures/:id", ({ params }) => {
      lectureOf(params.id!);
      data().lectures = data().lectures.filter((entry) => entry.lecture.id !== params.id);
      data().followups = data().followups.filter((f) => f.lecture_id !== params.id);
      return changed(noContent);
    }),
    route("POST", "/chat", ({ body }) => {
      const question = checked(requests.chatRequest, body);
      const entry = lectureOf(question.lecture_id);
      const answer = chatAnswer(entry, question);
      store.saved();
      return { status: 200, events: answer };
    }),

    route("GET", "/me/name", () => ok({ name: data().name })),
    route("PUT", "/me/name", ({ body }) => {
      data().name = checked(requests.nameBody, body);
      return ok(changed({ name: data().name }));
    }),
    route("GET", "/me/preferences", () => ok(data().preferences)),
    route("PUT", "/me/preferences", ({ body }) => {
      data().preferences = checked(requests.preferencesBody, body);
      return ok(changed(data().preferences));
    }),

    route("GET", "/classes", () => ok({ classes: data().classes })),
    route("POST", "/classes", ({ body }) => {
      const creation = checked(requests.classCreation, body);
      const record: ClassRecord = {
        id: store.newId("class"),
        name: creation.name,
        venue: creation.venue,
        schedule: creation.schedule ?? null,
        color: freeColor(data().classes),
        symbol: symbolFor(creation.name),
        mode: "lecture",
        tone: "natural",
      };
      data().classes.push(record);
      data().decks[record.id] = [];
      return ok(changed(record));
    }),
    classChange("schedule", (record, body) => (record.schedule = (body as { schedule: ClassRecord["schedule"] }).schedule), requests.classScheduleChange),
    classChange("venue", (record, body) => Object.assign(record, body), requests.classVenueChange),
    classChange("mode", (record, body) => Object.assign(record, body), requests.classModeChange),
    classChange("tone", (record, body) => Object.assign(record, body), requests.classToneChange),
    classChange("name", (record, body) => Object.assign(record, body), requests.classNameChange),
    classChange("look", (record, body) => Object.assign(record, body), requests.classLookChange),
    route("DELETE", "/classes/:id", ({ params }) => {
      classOf(params.id!);
      const recording = data().lectures.some((entry) => entry.lecture.class_id === params.id && entry.lecture.status === "live");
      if (recording) refuse(409, "recording");
      data().classes = data().classes.filter((record) => record.id !== params.id);
      return changed(noContent);
    }),
    route("GET", "/classes/:id/lectures", ({ params }) => {
      classOf(params.id!);
      return ok({ lectures: data().lectures.filter((entry) => entry.lecture.class_id === params.id).map(summaryOf) });
    }),
    route("GET", "/classes/:id/search", ({ params, query }) => {
      classOf(params.id!);
      const words = (query.get("q") ?? "").toLowerCase().trim();
      const hits = data()
        .lectures.filter((entry) => entry.lecture.class_id === params.id)
        .flatMap((entry) =>
          entry.lecture.segments
            .filter((segment) => words !== "" && segment.text.toLowerCase().includes(words))
            .map((segment) => ({ lecture_id: entry.lecture.id, start_ms: segment.start_ms, text: segment.text.slice(0, 400) })),
        )
        .slice(0, 20);
      return ok({ hits });
    }),
    route("GET", "/classes/:id/slides", ({ params }) => {
      classOf(params.id!);
      const decks = data().decks[params.id!] ?? [];
      return ok({ guess: decks[0] ? { deck_id: decks[0].id, why: ["newest"] } : null, decks });
    }),
    route("PUT", "/lectures/:id/slides", ({ params, body }) => {
      const pick = checked(requests.deckPickBody, body);
      const entry = lectureOf(params.id!);
      const decks = (data().decks[entry.lecture.class_id] ?? []).filter((deck) => pick.deck_ids.includes(deck.id));
      entry.slides.decks = decks.map((deck) => ({ deck, picked_by: "student" as const }));
      return ok(changed({ decks, picked_by: decks.length > 0 ? "student" : null }));
    }),
    route("GET", "/lectures/:id/slides", ({ params }) => ok(lectureOf(params.id!).slides)),
    route("POST", "/materials", ({ body }) => {
      const upload = checked(requests.materialUpload, body);
      const owner = data().classes.find((record) => record.id === upload.class_id) ?? refuse(404, "no_class");
      const own = data().materials.filter((material) => material.class_id === owner.id);
      if (own.length >= OWN_FILES_PER_CLASS) refuse(409, "full");
      const material = {
        id: `own:${newUuid()}`,
        class_id: owner.id,
        class_name: owner.name,
        pages: upload.pages.length,
        chars: upload.pages.reduce((sum, page) => sum + page.text.length + (page.notes?.length ?? 0), 0),
      };
      data().materials.push(material);
      (data().decks[owner.id] ??= []).push({
        id: material.id,
        title: upload.title,
        module: null,
        kind: upload.kind,
        pages: material.pages,
        readable: true,
        source: "own",
        url: upload.url,
      });
      return ok(changed(material));
    }),
    route("DELETE", "/materials/:id", ({ params }) => {
      data().materials = data().materials.filter((material) => material.id !== params.id);
      for (const [class_id, decks] of Object.entries(data().decks)) data().decks[class_id] = decks.filter((deck) => deck.id !== params.id);
      return changed(noContent);
    }),

    route("DELETE", "/account", () => {
      const fresh = seedData();
      store.data = { ...fresh, classes: [], lectures: [], followups: [], decks: {}, name: null, materials: [], apps: [], terms: { current: CURRENT_TERMS, agreed: null } };
      return changed(noContent);
    }),
    route("POST", "/account/export", ({ origin }) => ok({ url: `${origin}/dev/export.json`, expires_at: expiresAt() })),
    route("GET", "/account/terms", () => ok(data().terms)),
    route("POST", "/account/terms", ({ body }) => {
      const agreement = checked(requests.termsAgreement, body);
      if (agreement.version !== data().terms.current) refuse(409, "not_current");
      data().terms.agreed = { version: agreement.version, accepted_at: new Date().toISOString(), age_at_least: agreement.age_at_least };
      return ok(changed(data().terms));
    }),

    route("GET", "/lms", () => ok(data().lms)),
    route("POST", "/lms/pairing", ({ origin }) => ok({ url: `${origin}/dev/lms/pair`, expires_at: expiresAt() })),
    route("POST", "/lms/import", ({ body }) => {
      const wanted = checked(requests.lmsImport, body);
      const classes = wanted.courses.map((course) => {
        const schedule = data().lms.courses.find((listed) => listed.lms_id === course.lms_id)?.schedule ?? null;
        // The class it joins: the one the student's list named, else one of the same course.
        const existing = course.class_id
          ? data().classes.find((record) => record.id === course.class_id)
          : data().classes.find((record) => sameCourse(record.name, course.name));
        if (existing) {
          existing.schedule ??= schedule;
          return existing;
        }
        const record: ClassRecord = {
          id: store.newId("class"), name: course.name, venue: course.venue, schedule,
          color: freeColor(data().classes), symbol: symbolFor(course.name), mode: "lecture", tone: "natural",
        };
        data().classes.push(record);
        data().decks[record.id] = [];
        return record;
      });
      markImported(data().lms, wanted.courses.map((course, index) => ({ lms_id: course.lms_id, class_id: classes[index]!.id })));
      return ok(changed({ classes }));
    }),
    route("POST", "/lms/update", ({ origin }) => {
      data().lms.last_sync_at = data().lms.paired ? new Date().toISOString() : data().lms.last_sync_at;
      return ok(changed({ url: `${origin}/dev/lms/update`, status: data().lms }));
    }),
    route("DELETE", "/lms", () => {
      data().lms = { paired: false, lms: null, origin: null, last_sync_at: null, courses: [] };
      return changed(noContent);
    }),
    route("GET", "/connections", () => ok({ apps: data().apps })),
    route("DELETE", "/connections/:client_id", ({ params }) => {
      data().apps = data().apps.filter((app) => app.client_id !== params.client_id);
      return changed(noContent);
    }),
    route("POST", "/usage", ({ body }) => {
      const report = checked(requests.usageReport, body);
      return ok({ accepted: report.events.length, dropped: 0 });
    }),
  ];
}

export type { RouteContext };
