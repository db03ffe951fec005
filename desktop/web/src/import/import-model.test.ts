import { describe, expect, it, vi } from "vitest";
import type { ClassRecord, LmsCourse, LmsStatus } from "@tarvik/api/records";
import type { LmsImport } from "@tarvik/api/requests";
import { IMPORT_PROBLEMS, ImportModel, returnLink, type ImportApi } from "./import-model";

const course = (n: number, more: Partial<LmsCourse> = {}): LmsCourse => ({
  lms_id: `c-${n}`,
  name: `Course ${n}`,
  suggested_name: `Course ${n}`,
  code: null,
  term: null,
  teachers: [],
  schedule: null,
  current: true,
  also: [],
  class_id: null,
  match_class_id: null,
  upcoming: 0,
  items: 0,
  ...more,
});

const status = (courses: LmsCourse[], more: Partial<LmsStatus> = {}): LmsStatus => ({
  paired: true,
  lms: "canvas",
  origin: "https://canvas.example.edu",
  last_sync_at: "2026-10-12T08:00:00Z",
  courses,
  ...more,
});

const classOf = (entry: LmsImport["courses"][number]): ClassRecord => ({
  id: `class-${entry.lms_id}`,
  name: entry.name,
  venue: "room",
  schedule: null,
  color: "blue",
  symbol: "math",
  mode: "lecture",
  tone: "natural",
});

// A course system whose answers tests change as they go; `returned` fires the return source.
function setup(initial: LmsStatus = status([])) {
  const world = { status: initial, imports: [] as LmsImport[], failImportAt: -1 };
  const api = {
    getLms: vi.fn(async () => world.status),
    pairLms: vi.fn(async () => ({ url: "https://service.example/pair", expires_at: "2026-10-12T09:00:00Z" })),
    importLms: vi.fn(async (body: LmsImport) => {
      world.imports.push(body);
      if (world.imports.length - 1 === world.failImportAt) throw new TypeError("offline");
      return { classes: body.courses.map(classOf) };
    }),
    updateLms: vi.fn(async () => ({ url: "https://service.example/update", status: world.status })),
    disconnectLms: vi.fn(async () => undefined),
  } satisfies ImportApi;
  const links = new Set<(url: string) => void>();
  const returns = new Set<() => void>();
  const opened: string[] = [];
  const onImported = vi.fn();
  const make = () =>
    new ImportModel({
      api,
      openLink: async (url) => void opened.push(url),
      deepLinks: { onOpen: (callback) => (links.add(callback), () => links.delete(callback)) },
      returns: (callback) => (returns.add(callback), () => returns.delete(callback)),
      onImported,
    });
  const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
  return {
    world,
    api,
    opened,
    onImported,
    make,
    settle,
    link: (url: string) => [...links].forEach((callback) => callback(url)),
    returned: () => [...returns].forEach((callback) => callback()),
    listening: () => ({ links: links.size, returns: returns.size }),
  };
}

describe("importing picked courses", () => {
  it("sends 45 courses in batches of 20, 20 and 5 and reports the classes", async () => {
    const t = setup(status(Array.from({ length: 45 }, (_, n) => course(n))));
    const model = t.make();
    model.open();
    await t.settle();
    expect(model.store.getState().phase).toBe("found");
    await model.importPicked();
    expect(t.world.imports.map((body) => body.courses.length)).toEqual([20, 20, 5]);
    expect(model.store.getState()).toMatchObject({ phase: "done", added: 45 });
    expect(t.onImported).toHaveBeenCalledWith(expect.arrayContaining([expect.objectContaining({ id: "class-c-44" })]));
  });

  it("keeps the classes of earlier batches when a later one fails, and reads the list again", async () => {
    const t = setup(status(Array.from({ length: 45 }, (_, n) => course(n))));
    t.world.failImportAt = 2;
    const model = t.make();
    model.open();
    await t.settle();
    t.world.status = status(t.world.status.courses.map((entry, n) => (n < 40 ? { ...entry, class_id: `class-${entry.lms_id}` } : entry)));
    t.api.getLms.mockClear();
    await model.importPicked();
    await t.settle();
    expect(model.store.getState()).toMatchObject({ phase: "found", problem: IMPORT_PROBLEMS.import });
    expect(t.onImported).not.toHaveBeenCalled();
    expect(t.api.getLms).toHaveBeenCalledTimes(1);
    expect(model.store.getState().picked).toEqual(["c-40", "c-41", "c-42", "c-43", "c-44"]);
  });

  it("never toggles nor sends a course already imported; a match joins its class", async () => {
    const t = setup(
      status([course(1, { class_id: "class-old" }), course(2, { current: false }), course(3, { match_class_id: "class-x", suggested: true, current: false })]),
    );
    const model = t.make();
    model.open();
    await t.settle();
    expect(model.store.getState().picked).toEqual(["c-3"]);
    model.toggle("c-1");
    model.toggle("c-2");
    expect(model.store.getState().picked).toEqual(["c-3", "c-2"]);
    await model.importPicked();
    expect(t.world.imports[0]!.courses).toEqual([
      { lms_id: "c-2", name: "Course 2", venue: "room", class_id: null },
      { lms_id: "c-3", name: "Course 3", venue: "room", class_id: "class-x" },
    ]);
  });
});

describe("the way back from the browser", () => {
  it.each([
    ["tarvik://canvas/done", "done"],
    ["  TARVIK://Canvas/DONE/?from=ext#top ", "done"],
    ["tarvik://canvas/skip#x", "skip"],
    ["tarvik://canvas/doneness", null],
    ["tarvik://canvas/done/extra", null],
    ["tarvik://canvas/", null],
  ])("%j reads as %s", (url, expected) => {
    expect(returnLink(url)).toBe(expected);
  });

  it("a return while idle does nothing; after connecting it reads the status and finds the courses", async () => {
    const t = setup(status([], { paired: false, lms: null, origin: null, last_sync_at: null }));
    const model = t.make();
    model.open();
    await t.settle();
    expect(model.store.getState().phase).toBe("idle");
    t.api.getLms.mockClear();
    t.returned();
    expect(t.api.getLms).not.toHaveBeenCalled();

    await model.connect();
    expect(t.opened).toEqual(["https://service.example/pair"]);
    expect(model.store.getState().phase).toBe("waiting");
    t.world.status = status([course(1)]);
    t.returned();
    await t.settle();
    expect(model.store.getState()).toMatchObject({ phase: "found", picked: ["c-1"] });
    expect(t.listening().returns).toBe(0);
  });

  it("a done link refreshes and a skip link runs the showing presentation's skip, only while it shows", async () => {
    const t = setup(status([], { paired: true }));
    const shown = t.make();
    const hidden = t.make();
    const skip = vi.fn();
    shown.open(skip);
    await t.settle();
    expect(shown.store.getState().phase).toBe("waiting");
    expect(hidden.store.getState().phase).toBe("idle");
    t.world.status = status([course(1)]);
    t.link("tarvik://canvas/done");
    await t.settle();
    expect(shown.store.getState().phase).toBe("found");
    expect(hidden.store.getState().phase).toBe("idle");
    t.link("tarvik://canvas/skip");
    expect(skip).toHaveBeenCalledTimes(1);
    shown.close();
    t.link("tarvik://canvas/skip");
    expect(skip).toHaveBeenCalledTimes(1);
    expect(t.listening()).toEqual({ links: 0, returns: 0 });
  });

  it("after an update it keeps listening until the sync time changes", async () => {
    const t = setup(status([course(1)]));
    const model = t.make();
    model.open();
    await t.settle();
    await model.update();
    expect(t.opened).toEqual(["https://service.example/update"]);
    expect(t.listening().returns).toBe(1);
    t.returned();
    await t.settle();
    expect(t.listening().returns).toBe(1);
    t.world.status = status([course(1), course(2)], { last_sync_at: "2026-10-12T08:05:00Z" });
    t.returned();
    await t.settle();
    expect(t.listening().returns).toBe(0);
    expect(model.store.getState().lms?.courses).toHaveLength(2);
  });

  it("a status that arrives after a disconnect is dropped", async () => {
    const t = setup(status([course(1)]));
    const model = t.make();
    let answer!: (value: LmsStatus) => void;
    t.api.getLms.mockImplementationOnce(() => new Promise((resolve) => (answer = resolve)));
    model.open();
    await model.disconnect();
    answer(status([course(1)]));
    await t.settle();
    expect(model.store.getState()).toMatchObject({ phase: "idle", lms: null });
  });

  it("failures leave the phase where it was and say what failed", async () => {
    const t = setup(status([], { paired: false }));
    const model = t.make();
    t.api.pairLms.mockRejectedValueOnce(new TypeError("offline"));
    await model.connect();
    expect(model.store.getState()).toMatchObject({ phase: "idle", problem: IMPORT_PROBLEMS.connect });
    t.api.disconnectLms.mockRejectedValueOnce(new TypeError("offline"));
    await model.disconnect();
    expect(model.store.getState().problem).toBe(IMPORT_PROBLEMS.disconnect);
    t.api.updateLms.mockRejectedValueOnce(new TypeError("offline"));
    await model.update();
    expect(model.store.getState()).toMatchObject({ updating: false, problem: IMPORT_PROBLEMS.update });
  });
});
