import { describe, expect, it } from "vitest";
import { buildPlatform } from "../platform/bridge";
import { FakeShell } from "../platform/fake-shell";
import { SETTINGS_KEY } from "../platform/settings";
import { GeneralModel, microphoneOptions } from "./general-model";

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

async function open() {
  const shell = new FakeShell();
  const platform = buildPlatform({ ipc: shell.ipc("main"), userAgent: "X11; Linux" });
  const changes: [string, unknown][] = [];
  const model = new GeneralModel(platform, (setting, value) => changes.push([setting, value]));
  shell.answer("microphones", [
    { name: "Built-in Microphone", builtIn: true, isDefault: true },
    { name: "USB Mic", builtIn: false, isDefault: false },
    { name: "USB Mic", builtIn: false, isDefault: false },
  ]);
  shell.answer("login_item_get", true);
  await model.load();
  const stored = () => JSON.parse(shell.secureItems.get(SETTINGS_KEY) ?? "{}") as Record<string, unknown>;
  return { shell, platform, model, changes, stored, state: () => model.store.getState() };
}

describe("general settings", () => {
  it("loads the device settings, the login item and the microphones at once", async () => {
    const t = await open();
    expect(t.state()).toMatchObject({ loaded: true, openAtLogin: true, notchTime: true, microphone: null });
    expect(t.state().microphones).toHaveLength(3);
  });

  it("writes each change to the device settings and reports it", async () => {
    const t = await open();
    await t.model.showNotchTime(false);
    await t.model.chooseOnName("freeze");
    await t.model.chooseMicrophone("USB Mic");
    await t.model.chooseMicrophone("auto");
    await t.model.openAtLogin(false);
    expect(t.stored()).toMatchObject({ notchTime: false, onName: "freeze", microphone: null });
    expect(t.shell.callsOf("login_item_set").map((call) => call.args)).toEqual([{ on: false }]);
    expect(t.changes.map(([setting]) => setting)).toEqual(["notchTime", "onName", "microphone", "microphone", "openAtLogin"]);
  });

  it("a failed write puts back exactly the fields it changed", async () => {
    const t = await open();
    t.shell.fail("secure_set", "keychain locked");
    await t.model.shareUsage(false);
    t.shell.fail("login_item_set", "no autostart folder");
    await t.model.openAtLogin(false);
    expect(t.state()).toMatchObject({ usageStats: true, openAtLogin: true });
  });

  it("writes the island look only when it differs from the look in force", async () => {
    const t = await open();
    // Linux screens have no notch: the pill is the look in force until one is chosen.
    await t.model.chooseIsland("pill");
    expect(t.shell.callsOf("secure_set")).toHaveLength(0);
    await t.model.chooseIsland("notch");
    expect(t.stored()).toMatchObject({ island: "notch" });
  });

  it("follows a change another window wrote", async () => {
    const t = await open();
    const other = buildPlatform({ ipc: t.shell.ipc("mascot"), userAgent: "X11; Linux" });
    await other.settings.write({ notchTranscript: false });
    await settle();
    expect(t.state().notchTranscript).toBe(false);
  });
});

describe("microphone options", () => {
  it("lists each name once and keeps an unplugged choice as not connected", () => {
    const microphones = [
      { name: "Built-in", builtIn: true, isDefault: true },
      { name: "Desk", builtIn: false, isDefault: false },
      { name: "Desk", builtIn: false, isDefault: false },
    ];
    expect(microphoneOptions(microphones, "Headset").map((option) => [option.label, option.fact])).toEqual([
      ["Automatic", "Uses Built-in"],
      ["Built-in", null],
      ["Desk", null],
      ["Headset", "Not connected"],
    ]);
    expect(microphoneOptions(microphones, "Desk")).toHaveLength(3);
  });

  it.each([
    ["the computer's own microphone", [{ name: "Hall", builtIn: false, isDefault: true }, { name: "Laptop", builtIn: true, isDefault: false }], "Uses Laptop"],
    ["the system's default without an own one", [{ name: "Hall", builtIn: false, isDefault: true }], "Uses Hall"],
    ["neither among the listed", [{ name: "Hall", builtIn: false, isDefault: false }], "The computer’s own microphone"],
    ["no microphone at all", [], "The computer’s own microphone"],
  ])("says that Automatic uses %s", (_case, microphones, fact) => {
    expect(microphoneOptions(microphones, null)[0]).toEqual({ value: "auto", label: "Automatic", fact });
  });
});
