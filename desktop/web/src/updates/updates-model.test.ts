import { describe, expect, it, vi } from "vitest";
import type { LaunchRecord, UpdateSource } from "../platform/update-source";
import { UpdatesModel } from "./updates-model";

// A source with a published version (or none, or "unreachable" when every check fails), a launch record, and a
// log of installs.
function fakeSource(published: string | null, launch: LaunchRecord | null) {
  const restarts: string[] = [];
  let gate: Promise<void> = Promise.resolve();
  const source: UpdateSource & { restarts: string[]; holdCheck(): () => void } = {
    restarts,
    holdCheck() {
      let release!: () => void;
      gate = new Promise((resolve) => (release = resolve));
      return release;
    },
    async check(onFound) {
      if (published === "unreachable") return null;
      if (published !== null) onFound?.(published);
      await gate;
      return published === null ? "latest" : { version: published };
    },
    async restart(allow) {
      if (published !== null && published !== "unreachable" && allow()) restarts.push(published);
    },
    launched: async () => launch,
  };
  return source;
}

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

function lectures() {
  const ended = new Set<() => void>();
  let busy = false;
  return {
    onEnded: (callback: () => void) => (ended.add(callback), () => ended.delete(callback)),
    busy: () => busy,
    set: (value: boolean) => (busy = value),
    end() {
      busy = false;
      for (const callback of ended) callback();
    },
  };
}

const launch = (previous: string | null, failed: string | null = null): LaunchRecord => ({ version: "0.1.33", previous, failed });

describe("updates model", () => {
  it("installs a found version at start once its notice was seen, after the usage reporter's last word", async () => {
    const source = fakeSource("0.1.34", launch("0.1.33"));
    const release = source.holdCheck();
    const beforeRestart = vi.fn(async () => undefined);
    const model = new UpdatesModel({ source, beforeRestart });
    const lecture = lectures();
    model.watch(lecture.onEnded, lecture.busy);
    await flush();
    // The notice is up while the package downloads.
    expect(model.store.getState().updating).toBe("0.1.34");
    model.seen();
    release();
    await flush();
    expect(source.restarts).toEqual(["0.1.34"]);
    expect(beforeRestart).toHaveBeenCalledOnce();
    expect(model.store.getState()).toMatchObject({ installing: false, updating: null, offered: "0.1.34" });
  });

  it("only offers a version whose install failed before, and installs it when the student asks", async () => {
    const source = fakeSource("0.1.34", launch("0.1.33", "0.1.34"));
    const model = new UpdatesModel({ source });
    const lecture = lectures();
    model.watch(lecture.onEnded, lecture.busy);
    await flush();
    expect(model.store.getState()).toMatchObject({ offered: "0.1.34", updating: null, latest: false });
    expect(source.restarts).toEqual([]);
    model.update();
    await flush();
    expect(model.store.getState().updating).toBe("0.1.34");
    model.seen();
    await flush();
    expect(source.restarts).toEqual(["0.1.34"]);
  });

  it("drops the announced install when a lecture starts and installs only outside a lecture", async () => {
    const source = fakeSource("0.1.34", launch("0.1.33"));
    const model = new UpdatesModel({ source });
    const lecture = lectures();
    model.watch(lecture.onEnded, lecture.busy);
    await flush();
    expect(model.store.getState().updating).toBe("0.1.34");
    lecture.set(true);
    model.lectureStarted();
    await flush();
    expect(model.store.getState()).toMatchObject({ updating: null, offered: "0.1.34" });
    model.update();
    await flush();
    expect(model.store.getState().updating).toBeNull();
    lecture.end();
    model.update();
    model.seen();
    await flush();
    expect(source.restarts).toEqual(["0.1.34"]);
  });

  it("checks again after every lecture", async () => {
    const source = fakeSource(null, launch("0.1.33"));
    const model = new UpdatesModel({ source });
    const lecture = lectures();
    lecture.set(true);
    model.watch(lecture.onEnded, lecture.busy);
    await flush();
    expect(model.store.getState()).toMatchObject({ offered: null, latest: true });
    const check = vi.spyOn(source, "check").mockResolvedValue({ version: "0.1.35" });
    lecture.end();
    await flush();
    expect(check).toHaveBeenCalledOnce();
    expect(model.store.getState()).toMatchObject({ offered: "0.1.35", latest: false });
  });

  it.each([
    ["the first start after an update", launch("0.1.32"), "0.1.33"],
    ["a start of the same version", launch("0.1.33"), null],
    ["the very first start of a new install", launch(null), null],
    ["no launch record", null, null],
  ])("settles %s", async (_, record, updated) => {
    const model = new UpdatesModel({ source: fakeSource(null, record) });
    expect(model.store.getState().updated).toBeUndefined();
    await model.settle();
    expect(model.store.getState()).toMatchObject({ updated, version: record?.version ?? null });
  });

  it.each([
    ["nothing newer", null, { latest: true, offered: null }],
    ["a newer version", "0.1.34", { latest: false, offered: "0.1.34" }],
    ["a check that failed", "unreachable", { latest: false, offered: null }],
  ])("looks now and knows the version, with %s", async (_, published, expected) => {
    const model = new UpdatesModel({ source: fakeSource(published, launch("0.1.33")) });
    const looking = model.lookNow();
    expect(model.store.getState().looking).toBe(true);
    await looking;
    expect(model.store.getState()).toMatchObject({ looking: false, version: "0.1.33", ...expected });
  });

  it("keeps an offer and claims no latest version when a check after a lecture fails", async () => {
    const source = fakeSource("0.1.34", launch("0.1.33"));
    const model = new UpdatesModel({ source });
    const lecture = lectures();
    lecture.set(true);
    model.watch(lecture.onEnded, lecture.busy);
    await flush();
    vi.spyOn(source, "check").mockResolvedValue(null);
    lecture.end();
    await flush();
    expect(model.store.getState()).toMatchObject({ offered: "0.1.34", latest: false });
  });
});
