import { describe, expect, it, vi } from "vitest";
import { ApiError } from "@tarvik/api/errors";
import type { ClassRecord, Followup, HomeData, SearchHits } from "@tarvik/api/records";
import { FIRST_CLASS_NAME, HOME_TEXTS, HomeModel, type HomeApi } from "./home-model";

const record = (id: string, extra: Partial<ClassRecord> = {}): ClassRecord => ({
  id,
  name: id,
  venue: "room",
  schedule: null,
  color: "blue",
  symbol: "math",
  mode: "lecture",
  tone: "natural",
  ...extra,
});

const todo = (id: string, completed = false): Followup => ({ id, lecture_id: "lec", class_id: "a", date: "2026-10-05", index: 0, text: `do ${id}`, anchor_ms: 10, completed });
const home = (followups: Followup[]): HomeData => ({ followups, followups_has_more: false, latest: null, latest_by_class: [] });

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((yes, no) => ((resolve = yes), (reject = no)));
  return { promise, resolve, reject };
}

function service(classes: ClassRecord[] = [record("a"), record("b")]) {
  const api = {
    listClasses: vi.fn(async () => ({ classes: [...classes] })),
    addClass: vi.fn(async (body: { name: string }) => record(`new-${body.name}`, { name: body.name })),
    listClassLectures: vi.fn(async () => ({ lectures: [] })),
    getHome: vi.fn(async () => home([])),
    setFollowupCompleted: vi.fn(async () => undefined),
    putClassSchedule: vi.fn(async (id: string) => record(id)),
    putClassName: vi.fn(async (id: string) => record(id)),
    putClassLook: vi.fn(async (id: string) => record(id)),
    putClassMode: vi.fn(async (id: string) => record(id)),
    putClassTone: vi.fn(async (id: string) => record(id)),
    deleteClass: vi.fn(async () => undefined),
    searchClass: vi.fn(async (): Promise<SearchHits> => ({ hits: [] })),
  };
  const model = new HomeModel(api as unknown as HomeApi, { now: () => Date.parse("2026-10-07T12:00:00Z") }, () => "UTC");
  return { api, model, state: () => model.state };
}

describe("loading", () => {
  it("a student without classes gets one class, even when two loads run at once", async () => {
    const { api, model, state } = service([]);
    const made = deferred<ClassRecord>();
    api.addClass.mockReturnValueOnce(made.promise);
    const loads = [model.load(), model.load()];
    await vi.waitFor(() => expect(api.addClass).toHaveBeenCalledOnce());
    made.resolve(record("mine", { name: FIRST_CLASS_NAME }));
    await Promise.all(loads);
    expect(api.addClass).toHaveBeenCalledWith({ name: FIRST_CLASS_NAME, venue: "room", schedule: null });
    expect(state()).toMatchObject({ status: "ready", selectedId: "mine", adding: false });
    expect(state().classes.map((c) => c.id)).toEqual(["mine"]);
  });

  it("when that class cannot be made the add form shows, and it is never tried again", async () => {
    const { api, model, state } = service([]);
    api.addClass.mockRejectedValueOnce(new TypeError("Failed to fetch"));
    await model.load();
    expect(state()).toMatchObject({ status: "ready", classes: [], adding: true });
    await model.load();
    expect(api.addClass).toHaveBeenCalledOnce();
  });

  it("a failed reload keeps the classes shown; the student's own choice survives a reload", async () => {
    const { api, model, state } = service();
    await model.load();
    expect(state().selectedId).toBe("a");
    model.select("b");
    await model.load();
    expect(state().selectedId).toBe("b");
    api.listClasses.mockRejectedValueOnce(new TypeError("Failed to fetch"));
    await model.load();
    expect(state()).toMatchObject({ status: "unavailable", selectedId: "b" });
    expect(state().classes).toHaveLength(2);
  });
});

describe("to-dos", () => {
  it("a tick saved while the home data reloads survives the reload's older answer", async () => {
    const { api, model, state } = service();
    api.getHome.mockResolvedValueOnce(home([todo("t1"), todo("t2")]));
    await model.refreshHome();
    const reload = deferred<HomeData>();
    api.getHome.mockReturnValueOnce(reload.promise);
    const reloading = model.refreshHome();
    await model.completeFollowup(state().followups.items[0]!, true);
    // The reload was asked before the save finished: it still says "open".
    reload.resolve(home([todo("t1"), todo("t2")]));
    await reloading;
    expect(state().followups.items.map((item) => item.completed)).toEqual([true, false]);
    // A later reload is the service's word again.
    api.getHome.mockResolvedValueOnce(home([todo("t1", false)]));
    await model.refreshHome();
    expect(state().followups.items[0]!.completed).toBe(false);
  });

  it("a failed tick says so and keeps the box as it was; a failed reload keeps the list", async () => {
    const { api, model, state } = service();
    api.getHome.mockResolvedValueOnce(home([todo("t1")]));
    await model.refreshHome();
    api.setFollowupCompleted.mockRejectedValueOnce(new TypeError("Failed to fetch"));
    await model.completeFollowup(state().followups.items[0]!, true);
    expect(state().followups).toMatchObject({ error: HOME_TEXTS.tickFailed, pending: [] });
    expect(state().followups.items[0]!.completed).toBe(false);
    api.getHome.mockRejectedValueOnce(new TypeError("Failed to fetch"));
    await model.refreshHome();
    expect(state().followups).toMatchObject({ status: "unavailable", error: HOME_TEXTS.followupsFailed });
    expect(state().followups.items).toHaveLength(1);
  });
});

describe("class changes", () => {
  it("adds a class with its schedule in the system's zone and selects it; a page load in flight is dropped", async () => {
    const { api, model, state } = service();
    await model.load();
    const slowList = deferred<{ classes: ClassRecord[] }>();
    api.listClasses.mockReturnValueOnce(slowList.promise);
    const loading = model.load();
    model.startAdding();
    model.editDraft({ name: "  Physics ", schedule: { days: ["tue"], start: "08:00", end: "09:00" } });
    await model.saveClass();
    expect(api.addClass).toHaveBeenCalledWith({
      name: "Physics",
      venue: "room",
      schedule: { days: ["tue"], start: "08:00", end: "09:00", time_zone: "UTC", semester_start: null, semester_end: null },
    });
    slowList.resolve({ classes: [record("a")] });
    await loading;
    expect(state()).toMatchObject({ selectedId: "new-Physics", adding: false });
    expect(state().classes.map((c) => c.id)).toEqual(["a", "b", "new-Physics"]);
  });

  it.each([
    ["the first fails, the second succeeds", [false, true], "second"],
    ["the first succeeds, the second fails", [true, false], "first"],
  ])("two quick renames where %s", async (_, outcomes, name) => {
    const { api, model } = service();
    await model.load();
    const answers = [deferred<ClassRecord>(), deferred<ClassRecord>()];
    api.putClassName.mockReturnValueOnce(answers[0]!.promise).mockReturnValueOnce(answers[1]!.promise);
    const first = model.renameClass("a", "first");
    const second = model.renameClass("a", "second");
    for (const [index, ok] of outcomes.entries()) {
      if (ok) answers[index]!.resolve(record("a"));
      else answers[index]!.reject(new TypeError("Failed to fetch"));
      await (index === 0 ? first : second);
    }
    expect(model.classOf("a")!.name).toBe(name);
  });

  it("a failed look change restores both fields", async () => {
    const { api, model } = service();
    await model.load();
    model.openSettings("a");
    api.putClassLook.mockRejectedValueOnce(new TypeError("Failed to fetch"));
    await model.setLook("a", { color: "red", symbol: "art" });
    expect(model.classOf("a")).toMatchObject({ color: "blue", symbol: "math" });
    expect(model.state.settings?.status).toBe(HOME_TEXTS.editFailed);
  });

  it("deleting the selected class selects the first remaining one; deleting the last opens the add form", async () => {
    const { model, state } = service();
    await model.load();
    model.select("b");
    await model.deleteClass("b");
    expect(state()).toMatchObject({ selectedId: "a", adding: false });
    await model.deleteClass("a");
    expect(state()).toMatchObject({ selectedId: null, adding: true, classes: [] });
  });

  it("a class that records cannot be deleted", async () => {
    const { api, model, state } = service();
    await model.load();
    model.openSettings("a");
    api.deleteClass.mockRejectedValueOnce(new ApiError(409, "/classes/a", "recording"));
    await model.deleteClass("a");
    expect(state().settings).toEqual({ classId: "a", deleting: false, status: HOME_TEXTS.deleteRecording });
    expect(state().classes).toHaveLength(2);
  });

  it("a schedule save that fails keeps the form with its text", async () => {
    const { api, model, state } = service();
    await model.load();
    model.editSchedule();
    model.changeSchedule({ days: ["mon"] });
    api.putClassSchedule.mockRejectedValueOnce(new TypeError("Failed to fetch"));
    await model.saveSchedule();
    expect(state().scheduleEdit).toMatchObject({ classId: "a", saving: false, status: HOME_TEXTS.scheduleFailed });
  });
});

describe("class search", () => {
  it("only the newest request shows its answer", async () => {
    const { api, model } = service();
    const old = deferred<SearchHits>();
    api.searchClass.mockReturnValueOnce(old.promise);
    model.search.open("a");
    model.search.setQuery(" zero vector ");
    const first = model.search.search();
    expect(api.searchClass).toHaveBeenCalledWith("a", "zero vector");
    model.search.setQuery("subspace");
    old.resolve({ hits: [{ lecture_id: "l", start_ms: 0, text: "zero" }] });
    await first;
    expect(model.search.store.getState()).toMatchObject({ status: "idle", hits: [] });
  });
});
