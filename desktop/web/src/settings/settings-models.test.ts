import { expect, it, vi } from "vitest";
import { buildPlatform } from "../platform/bridge";
import { FakeShell } from "../platform/fake-shell";
import { settingsModels, type SettingsInputs } from "./settings-models";

it("reports general changes by their usage names and values, and forgets the usage log when the account is deleted", async () => {
  const shell = new FakeShell();
  const platform = buildPlatform({ ipc: shell.ipc("main"), userAgent: "X11; Linux" });
  const usage = { tap: vi.fn(), changed: vi.fn(), lectureUnavailable: vi.fn(), forget: vi.fn() };
  const identity = { accountDeleted: vi.fn(async () => undefined), refresh: vi.fn(async () => undefined) };
  const api = { deleteAccount: vi.fn(async () => undefined) };
  const props = { platform, api, identity, who: { accountKey: 1 }, usage, mcpUrl: "", screen: "home", onScreen: vi.fn() } as unknown as SettingsInputs;
  const models = settingsModels(props);
  await models.general.load();
  await models.general.chooseMicrophone("USB Mic");
  await models.general.showNotchTime(false);
  expect(usage.changed.mock.calls).toEqual([
    ["microphone", "chosen"],
    ["notch_time", "off"],
  ]);

  models.account.askDelete();
  await models.account.confirmDelete();
  await vi.waitFor(() => expect(identity.accountDeleted).toHaveBeenCalled());
  expect(usage.forget).toHaveBeenCalledTimes(1);
});
