import { useEffect } from "react";
import { useStore } from "zustand";
import type { StoreApi } from "zustand/vanilla";
import type { LectureState } from "./lecture-model";
import type { Platform } from "../platform/bridge";
import type { DeviceSettings } from "../platform/settings";
import { logFailure } from "../platform/page-log";

// Linux screens have no notch: the island hangs from the top as a pill unless the student chose the notch look.
export const ISLAND_ANCHOR = "top";
const DEFAULT_LOOK = "pill";

// While a lecture records, a change of the island's look in the settings moves the mascot to it at once. Not while
// it starts or stops: a look changed just after Stop would bring the island back.
export function useIslandFollowsSettings(platform: Platform, lecture: StoreApi<LectureState>) {
  const recording = useStore(lecture, (state) => state.status === "recording");
  useEffect(() => {
    if (!recording) return;
    // Unknown until the settings were first read; only a change after that moves the mascot.
    let island: DeviceSettings["island"] | undefined;
    void platform.settings.read().then(
      (settings) => (island ??= settings.island),
      () => undefined,
    );
    return platform.settings.onChanged((changed) => {
      if (island === undefined || changed.island === island) return;
      island = changed.island;
      void platform.settings
        .read()
        .then((settings) => platform.mascot.show(ISLAND_ANCHOR, { look: settings.island ?? DEFAULT_LOOK, at: settings.islandAt, down: settings.islandDown }))
        .catch(logFailure("show the island in its new look"));
    });
  }, [platform, recording]);
}
