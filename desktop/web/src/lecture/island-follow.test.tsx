// @vitest-environment jsdom
import { act } from "react";
import { createRoot } from "react-dom/client";
import { expect, it, vi } from "vitest";
import { createStore, type StoreApi } from "zustand/vanilla";
import { initialLectureState, type LectureState } from "./lecture-model";
import { buildPlatform, type Platform } from "../platform/bridge";
import { FakeShell } from "../platform/fake-shell";
import { useIslandFollowsSettings } from "./island-follow";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

function Follower({ platform, lecture }: { platform: Platform; lecture: StoreApi<LectureState> }) {
  useIslandFollowsSettings(platform, lecture);
  return null;
}

function setUp() {
  const shell = new FakeShell();
  const platform = buildPlatform({ ipc: shell.ipc("main"), host: window });
  const lecture = createStore<LectureState>(() => initialLectureState());
  const root = createRoot(document.createElement("div"));
  act(() => root.render(<Follower platform={platform} lecture={lecture} />));
  const status = (status: LectureState["status"]) => act(() => lecture.setState({ status }));
  return { shell, platform, root, status, shows: () => shell.callsOf("mascot_show").map((call) => call.args) };
}

it("while recording a change of the island look moves the mascot; other changes and other times do not", async () => {
  const { shell, platform, root, status, shows } = setUp();
  await act(() => platform.settings.write({ island: "notch" }));
  status("recording");
  await vi.waitFor(() => expect(shell.listenerCount("settings://changed")).toBeGreaterThan(1));
  await act(() => platform.settings.write({ notchTime: false }));
  await act(() => platform.settings.write({ island: "pill", islandAt: 0.25 }));
  await vi.waitFor(() => expect(shows()).toEqual([{ anchor: "top", spot: { look: "pill", at: 0.25, down: null } }]));
  status("idle");
  await act(() => platform.settings.write({ island: "notch" }));
  expect(shows()).toHaveLength(1);
  act(() => root.unmount());
});

it.each(["starting", "stopping"] as const)("a look changed while the lecture is %s leaves the island alone", async (phase) => {
  const { platform, root, status, shows } = setUp();
  await act(() => platform.settings.write({ island: "notch" }));
  status(phase);
  await act(() => platform.settings.write({ island: "pill" }));
  // A read after the write has gone the same way a follow-up would have.
  await act(() => platform.settings.read());
  expect(shows()).toEqual([]);
  act(() => root.unmount());
});
