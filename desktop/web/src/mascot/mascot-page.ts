import type { Clock } from "../shared/logic/clock";
import { LectureModel } from "../lecture/lecture-model";
import type { Platform } from "../platform/bridge";
import { NotchUsageReporter } from "./notch-usage";
import { FreezeTrigger } from "./freeze-trigger";
import { NotchSettings } from "./notch-settings";
import { PanelModel } from "./panel-model";

export interface MascotPage {
  platform: Platform;
  clock: Clock;
  lecture: LectureModel;
  panel: PanelModel;
  freeze: FreezeTrigger;
  notch: NotchSettings;
  // Reports what the student did in the notch to the usage log, only with the student's consent.
  report(action: string): void;
  dispose(): void;
}

// The models of the mascot window, built once for the window's life.
export function createMascotPage(platform: Platform, clock: Clock): MascotPage {
  const lecture = new LectureModel(platform.capture, clock);
  const freeze = new FreezeTrigger(platform, lecture.store);
  const notch = new NotchSettings(platform.settings);
  const panel = new PanelModel(platform.mascot, clock, lecture.store, {
    elsewhere: freeze.takes,
    greet: true,
    away: lecture,
    pointer: (on) => lecture.pointerOnCard(on),
  });
  const stops = [
    freeze.onRefused(() => panel.reveal()),
    platform.mascot.onPlacement(() => {
      notch.refresh();
      freeze.readSettings();
    }),
    panel.store.subscribe((state, previous) => state.open && !previous.open && notch.refresh()),
  ];
  const usage = new NotchUsageReporter({
    usage: platform.usage,
    settings: platform.settings,
    panel: panel.store,
    lecture: lecture.store,
    clock,
    onTuck: (callback) => panel.onTucked(callback),
    onOutside: (callback) => panel.onFoldedOutside(callback),
  });
  const report = (action: string) => usage.tap(action);
  return {
    platform,
    clock,
    lecture,
    panel,
    freeze,
    notch,
    report,
    dispose() {
      for (const stop of stops) stop();
      usage.dispose();
      panel.dispose();
      freeze.dispose();
      lecture.dispose();
    },
  };
}
