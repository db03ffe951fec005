import { describe, expect, it, vi } from "vitest";
import { buildPlatform, type Platform } from "./bridge";
import { FakeShell } from "./fake-shell";
import { defaultSettings, parseStoredSettings, SETTINGS_KEY, type DeviceSettings } from "./settings";

// Every in-process IPC step is a microtask; one macrotask later they have all run.
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

const DEFAULTS: DeviceSettings = {
  microphone: null,
  notchTime: true,
  notchTranscript: true,
  onName: "notch",
  usageStats: true,
  liveChatShare: { side: null, mini: null },
  island: null,
  islandAt: null,
  islandDown: null,
  keys: { assist: "Mod+Alt+Space", tuck: "Mod+Alt+KeyH" },
  yourAi: null,
  tarvikAi: false,
};

describe("settings normalising", () => {
  it("has the listed defaults", () => expect(defaultSettings()).toEqual(DEFAULTS));

  it("reports a stored record's failing keys once, by their paths and codes, and keeps its good keys", () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const stored = { microphone: 3, onName: "freeze", liveChatShare: { side: "wide", mini: 0.5 }, keys: { assist: "secret" }, yourAi: "claude" };
    expect(parseStoredSettings(JSON.stringify(stored))).toEqual({ ...DEFAULTS, onName: "freeze", liveChatShare: { side: null, mini: 0.5 }, yourAi: "claude" });
    parseStoredSettings("{not json");
    expect(warn.mock.calls.map(([text]) => String(text))).toEqual([
      "stored device settings rejected by its schema (1 so far): microphone invalid_type, liveChatShare.side invalid_type, keys.assist custom",
    ]);
    warn.mockRestore();
  });

  it.each([
    ["nothing stored", null, {}],
    ["JSON null", "null", {}],
    ["a JSON array", '[{"notchTime":false}]', {}],
    ["a number", "42", {}],
    ["text that is not JSON", "{notch", {}],
    ["an unknown field", '{"theme":"dark"}', {}],
    ["an empty microphone", '{"microphone":""}', {}],
    ["a chosen microphone", '{"microphone":"USB Mic"}', { microphone: "USB Mic" }],
    ["a boolean given as text", '{"notchTime":"false","usageStats":0}', {}],
    ["freeze on name", '{"onName":"freeze"}', { onName: "freeze" }],
    ["an unknown name reaction", '{"onName":"shout"}', {}],
    ["shares of 0, 1.5 and 1", '{"liveChatShare":{"side":0,"mini":1.5}}', {}],
    ["a share of 1 and one of 0.25", '{"liveChatShare":{"side":1,"mini":0.25}}', { liveChatShare: { side: 1, mini: 0.25 } }],
    ["shares that are not an object", '{"liveChatShare":[0.5,0.5]}', {}],
    ["island positions in and out of range", '{"islandAt":0,"islandDown":1.01,"island":"pill"}', { islandAt: 0, island: "pill" }],
    ["an unknown island look", '{"island":"bar"}', {}],
    ["an outside AI", '{"yourAi":"claude","tarvikAi":true}', { yourAi: "claude", tarvikAi: true }],
    ["an unknown outside AI", '{"yourAi":"clippy"}', {}],
    ["one bad share beside a good one", '{"liveChatShare":{"side":"wide","mini":0.25}}', { liveChatShare: { side: null, mini: 0.25 } }],
    ["a key that is no chord beside one that is", '{"keys":{"assist":"Mod+Mod+KeyA","tuck":"Mod+KeyT"}}', { keys: { assist: "Mod+Alt+Space", tuck: "Mod+KeyT" } }],
    ["a stored null where null is no value", '{"notchTime":null,"onName":null}', {}],
    ["nulls where null means no choice", '{"island":null,"yourAi":null,"islandAt":null}', {}],
    [
      "an assist equal to the default tuck",
      '{"keys":{"assist":"Mod+Alt+KeyH"}}',
      { keys: { assist: "Mod+Alt+Space", tuck: "Mod+Alt+KeyH" } },
    ],
    [
      "keys in another order that collide",
      '{"keys":{"assist":"Shift+Mod+KeyA","tuck":"Mod+Shift+KeyA"}}',
      { keys: { assist: "Mod+Shift+KeyA", tuck: "Mod+Alt+KeyH" } },
    ],
  ])("reads %s", (_case, stored, changes) => {
    expect(parseStoredSettings(stored)).toEqual({ ...DEFAULTS, ...changes });
  });
});

function windows(shell = new FakeShell()) {
  const open = (label: string): Platform => buildPlatform({ ipc: shell.ipc(label), userAgent: "X11; Linux" });
  return { shell, main: open("main"), mascot: open("mascot"), freeze: open("freeze") };
}

const stored = (shell: FakeShell) => parseStoredSettings(shell.secureItems.get(SETTINGS_KEY) ?? null);

describe("settings writes", () => {
  it("lays the patch over a fresh read, skips undefined keys, stores, announces and resolves with the record", async () => {
    const { shell, main, mascot } = windows();
    await settle();
    shell.secureItems.set(SETTINGS_KEY, JSON.stringify({ onName: "freeze", legacy: 1 }));
    const heard: DeviceSettings[] = [];
    mascot.settings.onChanged((settings) => heard.push(settings));
    await settle();

    const written = await main.settings.write({ notchTime: false, onName: undefined });
    await settle();

    expect(written).toEqual({ ...DEFAULTS, onName: "freeze", notchTime: false });
    expect(JSON.parse(shell.secureItems.get(SETTINGS_KEY)!)).toEqual(written);
    expect(heard).toEqual([written]);
  });

  it("runs one window's writes one after another, whatever the outcome of the one before", async () => {
    const { shell, main } = windows();
    await settle();
    let reads = 0;
    shell.answer("secure_get", () => {
      if (++reads === 1) throw new Error("keychain locked");
      return null;
    });
    const release = shell.hold("secure_get");
    const first = main.settings.write({ notchTime: false });
    const second = main.settings.write({ notchTranscript: false });
    await settle();
    expect(shell.callsOf("secure_get").length).toBe(1);
    release();
    await expect(first).rejects.toThrow("keychain locked");
    await expect(second).resolves.toMatchObject({ notchTime: true, notchTranscript: false });
    expect(shell.callsOf("secure_get").length).toBe(2);
  });

  it("resolves even when the announcement fails", async () => {
    const { shell, main } = windows();
    await settle();
    shell.fail("event.emit", "no windows");
    await expect(main.settings.write({ tarvikAi: true })).resolves.toMatchObject({ tarvikAi: true });
  });

  it("reads the defaults when the keychain read fails", async () => {
    const { shell, main } = windows();
    shell.fail("secure_get", "denied");
    await expect(main.settings.read()).resolves.toEqual(DEFAULTS);
  });

  it("keeps both changes when two windows write at the same moment", async () => {
    const { shell, main, mascot } = windows();
    await settle();
    // Both windows read before either stores: the later store is made from a stale record.
    const release = shell.hold("secure_set");
    const fromMain = main.settings.write({ notchTime: false });
    const fromMascot = mascot.settings.write({ islandAt: 0.25 });
    await settle();
    release();
    await Promise.all([fromMain, fromMascot]);
    await settle();
    await settle();
    expect(stored(shell)).toMatchObject({ notchTime: false, islandAt: 0.25 });
  });

  it("lets a later deliberate change of the same field win", async () => {
    const { shell, main, mascot } = windows();
    await settle();
    await main.settings.write({ notchTime: false });
    await settle();
    await mascot.settings.write({ notchTime: true });
    await settle();
    await settle();
    expect(stored(shell).notchTime).toBe(true);
    expect(shell.callsOf("secure_set").length).toBe(2);
  });
});
