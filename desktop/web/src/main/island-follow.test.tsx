// @vitest-environment jsdom
import { act } from "react";
import { createRoot } from "react-dom/client";
import { expect, it, vi } from "vitest";
import { buildPlatform, type Platform } from "../platform/bridge";
import { FakeShell } from "../platform/fake-shell";
import { useIslandFollowsSettings } from "./island-follow";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

function Follower({ platform, recording }: { platform: Platform; recording: boolean }) {
  useIslandFollowsSettings(platform, recording);
  return null;
}

it("during a lecture a change of the island look moves the mascot; other changes and other times do not", async () => {
  const shell = new FakeShell();
  const platform = buildPlatform({ ipc: shell.ipc("main"), host: window });
  const root = createRoot(document.createElement("div"));
  const shows = () => shell.callsOf("mascot_show").map((call) => call.args);
  act(() => root.render(<Follower platform={platform} recording={false} />));
  await act(() => platform.settings.write({ island: "notch" }));
  act(() => root.render(<Follower platform={platform} recording />));
  await vi.waitFor(() => expect(shell.listenerCount("settings://changed")).toBeGreaterThan(1));
  await act(() => platform.settings.write({ notchTime: false }));
  await act(() => platform.settings.write({ island: "pill", islandAt: 0.25 }));
  await vi.waitFor(() => expect(shows()).toEqual([{ anchor: "top", spot: { look: "pill", at: 0.25, down: null } }]));
  act(() => root.render(<Follower platform={platform} recording={false} />));
  await act(() => platform.settings.write({ island: "notch" }));
  expect(shows()).toHaveLength(1);
  act(() => root.unmount());
});
