import { createStore, type StoreApi } from "zustand/vanilla";
import type { Layout } from "../shared/logic/navigation";
import type { DeviceSettings, SettingsPatch } from "../platform/settings";
import { logFailure } from "../platform/page-log";

// The chat's share of the live page's body in the side and mini layouts (see chat-split); null: the page's own.
export type ChatShares = DeviceSettings["liveChatShare"];

export interface ChatShareSettings {
  read(): Promise<DeviceSettings>;
  write(patch: SettingsPatch): Promise<unknown>;
}

// The chat shares the student chose, remembered in the device settings. Both layouts' shares are written together,
// so until the stored ones are read a choice is shown but not written: it would write the other layout's as null.
// A choice made meanwhile stays over the stored one when the read lands.
export class ChatShareModel {
  readonly store: StoreApi<ChatShares> = createStore<ChatShares>()(() => ({ side: null, mini: null }));
  private storedRead = false;

  constructor(
    private readonly settings: ChatShareSettings,
    private readonly tap: (action: string) => void,
  ) {}

  load(): void {
    void this.settings.read().then(
      (stored) => {
        this.storedRead = true;
        this.store.setState((own) => ({ side: own.side ?? stored.liveChatShare.side, mini: own.mini ?? stored.liveChatShare.mini }));
      },
      (failure) => {
        this.storedRead = true;
        logFailure("read the chat sharing choice")(failure);
      },
    );
  }

  shareIn(layout: Layout, shares: ChatShares = this.store.getState()): number | null {
    return layout === "full" ? null : shares[layout];
  }

  // The full layout has no split: a choice there is ignored.
  choose(layout: Layout, share: number | null): void {
    if (layout === "full") return;
    this.tap("chat_resize");
    this.store.setState({ [layout]: share });
    if (this.storedRead) void this.settings.write({ liveChatShare: this.store.getState() }).catch(logFailure("remember the chat sharing choice"));
  }
}
