import { createStore, type StoreApi } from "zustand/vanilla";
import { DEFAULT_KEYS, type LectureKeys } from "../platform/chords";
import type { Platform } from "../platform/bridge";

export interface NotchSettingsState {
  notchTime: boolean;
  notchTranscript: boolean;
  keys: LectureKeys;
}

// What the island shows, from the device settings. Read at start and again when the island is placed or its
// panel opens; it does not follow every settings change.
export class NotchSettings {
  readonly store: StoreApi<NotchSettingsState> = createStore<NotchSettingsState>()(() => ({
    notchTime: true,
    notchTranscript: true,
    keys: DEFAULT_KEYS,
  }));

  constructor(private readonly settings: Platform["settings"]) {
    this.refresh();
  }

  refresh() {
    this.settings.read().then(
      ({ notchTime, notchTranscript, keys }) => this.store.setState({ notchTime, notchTranscript, keys }),
      () => undefined,
    );
  }
}
