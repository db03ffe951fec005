import { describe, expect, it, vi } from "vitest";
import { defaultSettings, type DeviceSettings, type SettingsPatch } from "../platform/settings";
import { ChatShareModel, type ChatShares } from "./chat-share-model";

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

// Settings whose read the test answers when it chooses.
function fakeSettings(stored: ChatShares) {
  let answer: { resolve(settings: DeviceSettings): void; reject(failure: unknown): void } | null = null;
  const writes: SettingsPatch[] = [];
  const settings = {
    read: () => new Promise<DeviceSettings>((resolve, reject) => (answer = { resolve, reject })),
    write: async (patch: SettingsPatch) => void writes.push(patch),
  };
  return {
    settings,
    writes,
    readLands: () => answer!.resolve({ ...defaultSettings(), liveChatShare: stored }),
    readFails: () => answer!.reject(new Error("bridge gone")),
  };
}

type Step = ["choose", "side" | "mini" | "full", number | null] | ["load"] | ["read lands"] | ["read fails"];

describe("ChatShareModel", () => {
  const stored: ChatShares = { side: 0.4, mini: 0.2 };
  it.each<[string, Step[], ChatShares, ChatShares[]]>([
    ["shows the stored shares once read", [["read lands"]], stored, []],
    ["writes both layouts' shares after the read", [["read lands"], ["choose", "mini", 0.7]], { side: 0.4, mini: 0.7 }, [{ side: 0.4, mini: 0.7 }]],
    // Written before the read, the side's unknown share would have been stored as null.
    ["keeps a choice made before the read over the stored one, written once the read lands", [["choose", "mini", 0.7], ["read lands"]], { side: 0.4, mini: 0.7 }, [{ side: 0.4, mini: 0.7 }]],
    ["keeps a choice of the page's own split made before the read over the stored share", [["choose", "side", null], ["read lands"]], { side: null, mini: 0.2 }, [{ side: null, mini: 0.2 }]],
    ["writes the latest of several choices made before the read, once", [["choose", "mini", 0.7], ["choose", "mini", 0.6], ["read lands"]], { side: 0.4, mini: 0.6 }, [{ side: 0.4, mini: 0.6 }]],
    ["writes the next choice once the read landed", [["choose", "mini", 0.7], ["read lands"], ["choose", "mini", 1]], { side: 0.4, mini: 1 }, [{ side: 0.4, mini: 0.7 }, { side: 0.4, mini: 1 }]],
    ["a failed read lets later choices be written", [["read fails"], ["choose", "side", 0.5]], { side: 0.5, mini: null }, [{ side: 0.5, mini: null }]],
    ["a choice made before a failed read is written once it failed", [["choose", "mini", 0.7], ["read fails"]], { side: null, mini: 0.7 }, [{ side: null, mini: 0.7 }]],
    ["going back to the page's own split is written as null", [["read lands"], ["choose", "side", null]], { side: null, mini: 0.2 }, [{ side: null, mini: 0.2 }]],
    // React's strict mode runs the page's load effect twice.
    ["a second read overwrites no choice made since the first", [["read lands"], ["choose", "side", null], ["load"], ["read lands"]], { side: null, mini: 0.2 }, [{ side: null, mini: 0.2 }]],
    ["the full layout has no share to choose", [["choose", "full", 0.5], ["read lands"], ["choose", "full", 0.5]], stored, []],
  ])("%s", async (_, steps, shown, written) => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const fake = fakeSettings(stored);
    const tap = vi.fn();
    const model = new ChatShareModel(fake.settings, tap);
    model.load();
    for (const step of steps) {
      if (step[0] === "choose") model.choose(step[1], step[2]);
      else if (step[0] === "load") model.load();
      else if (step[0] === "read lands") fake.readLands();
      else fake.readFails();
      await settle();
    }
    expect(model.store.getState()).toEqual(shown);
    expect(fake.writes).toEqual(written.map((liveChatShare) => ({ liveChatShare })));
    expect(tap).toHaveBeenCalledTimes(steps.filter((step) => step[0] === "choose" && step[1] !== "full").length);
    warn.mockRestore();
  });

  it("logs a read that failed", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const fake = fakeSettings({ side: null, mini: null });
    new ChatShareModel(fake.settings, () => undefined).load();
    fake.readFails();
    await settle();
    expect(warn).toHaveBeenCalledWith("could not read the chat sharing choice: Error: bridge gone");
    warn.mockRestore();
  });

  it.each([
    ["full", null],
    ["side", 0.4],
    ["mini", null],
  ] as const)("the share in the %s layout", (layout, share) => {
    const model = new ChatShareModel(fakeSettings({ side: null, mini: null }).settings, () => undefined);
    model.store.setState({ side: 0.4 });
    expect(model.shareIn(layout)).toBe(share);
  });
});
