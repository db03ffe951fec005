import { describe, expect, it } from "vitest";
import { FakeShell } from "./fake-shell";
import { buildPlatform } from "./bridge";
import { createUpdateSource, INSTALLING_KEY, LAST_VERSION_KEY } from "./update-source";

function setUp(running = "0.1.33") {
  const shell = new FakeShell();
  const ipc = shell.ipc("main");
  const platform = buildPlatform({ ipc, host: undefined as unknown as Window });
  shell.answer("app.version", running);
  const source = createUpdateSource({ invoke: (cmd, args) => ipc.invoke(cmd, args), secureStore: platform.secureStore });
  return { shell, source };
}

const tick = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("update source", () => {
  it("shares one check and one download between callers and tells each the version before the download", async () => {
    const { shell, source } = setUp();
    shell.answer("updater.check", { version: "0.1.34", currentVersion: "0.1.33", date: "", body: "" });
    const release = shell.hold("updater.download");
    const heard: string[] = [];
    const first = source.check((version) => heard.push(`first ${version}`));
    const second = source.check((version) => heard.push(`second ${version}`));
    await tick();
    expect(heard).toEqual(["first 0.1.34", "second 0.1.34"]);
    release();
    expect(await Promise.all([first, second])).toEqual([{ version: "0.1.34" }, { version: "0.1.34" }]);
    expect(shell.callsOf("updater.check")).toHaveLength(1);
    expect(shell.callsOf("updater.download")).toHaveLength(1);
    // The kept package answers without asking again.
    expect(await source.check()).toEqual({ version: "0.1.34" });
    expect(shell.callsOf("updater.check")).toHaveLength(1);
  });

  it("answers latest when nothing is newer and null when a step fails, and can check again", async () => {
    const { shell, source } = setUp();
    shell.answer("updater.check", null);
    expect(await source.check()).toBe("latest");
    shell.fail("updater.check", "Host not found");
    expect(await source.check()).toBeNull();
    shell.answer("updater.check", { version: "0.1.34" });
    shell.fail("updater.download", "the package's signature does not verify");
    expect(await source.check()).toBeNull();
    expect(shell.callsOf("updater.check")).toHaveLength(3);
  });

  it("marks the version it installs, installs and restarts; nothing without a kept package or when refused", async () => {
    const { shell, source } = setUp();
    await source.restart(() => true);
    expect(shell.callsOf("updater.install")).toHaveLength(0);
    shell.answer("updater.check", { version: "0.1.34" });
    await source.check();
    await source.restart(() => false);
    expect(shell.callsOf("updater.install")).toHaveLength(0);
    await source.restart(() => true);
    expect(shell.secureItems.get(INSTALLING_KEY)).toBe("0.1.34");
    expect(shell.calls.map((call) => call.cmd).filter((cmd) => /updater\.install|process\.restart/.test(cmd))).toEqual(["updater.install", "process.restart"]);
  });

  it.each([
    ["a first start", {}, { previous: null, failed: null }],
    ["a start after an update", { [LAST_VERSION_KEY]: "0.1.32", [INSTALLING_KEY]: "0.1.33" }, { previous: "0.1.32", failed: null }],
    ["a start after a failed install", { [LAST_VERSION_KEY]: "0.1.33", [INSTALLING_KEY]: "0.1.34" }, { previous: "0.1.33", failed: "0.1.34" }],
  ])("keeps the launch record of %s and moves the bookkeeping on once", async (_, stored, record) => {
    const { shell, source } = setUp();
    for (const [key, value] of Object.entries(stored)) shell.secureItems.set(key, value);
    expect(await source.launched()).toEqual({ version: "0.1.33", ...record });
    expect(await source.launched()).toEqual({ version: "0.1.33", ...record });
    expect(shell.callsOf("app.version")).toHaveLength(1);
    expect(shell.secureItems.get(LAST_VERSION_KEY)).toBe("0.1.33");
    expect(shell.secureItems.has(INSTALLING_KEY)).toBe(false);
  });

  it("writes nothing to the keychain on a start where nothing changed", async () => {
    const { shell, source } = setUp();
    shell.secureItems.set(LAST_VERSION_KEY, "0.1.33");
    expect(await source.launched()).toEqual({ version: "0.1.33", previous: "0.1.33", failed: null });
    expect(shell.callsOf("secure_set")).toHaveLength(0);
    expect(shell.callsOf("secure_delete")).toHaveLength(0);
  });

  it("gives no launch record when the keychain fails", async () => {
    const { shell, source } = setUp();
    shell.fail("secure_get", "the keyring is locked");
    expect(await source.launched()).toBeNull();
  });
});
