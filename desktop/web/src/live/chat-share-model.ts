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
// so a choice made before the stored ones are read waits for that read (written at once, the other layout's
// unknown share would be stored as null); a stored share never overwrites a choice made meanwhile.
export class ChatShareModel {
  readonly store: StoreApi<ChatShares> = createStore<ChatShares>()(() => ({ side: null, mini: null }));
  // The layouts given a share before the stored ones were read; null once they were (or could not be).
  private chosenEarly: Set<keyof ChatShares> | null = new Set();

  constructor(
    private readonly settings: ChatShareSettings,
    private readonly tap: (action: string) => void,
  ) {}

  load(): void {
    void this.settings.read().then(
      (stored) => this.readLanded(stored.liveChatShare),
      (failure) => {
        logFailure("read the chat sharing choice")(failure);
        this.readLanded(null);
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
    if (this.chosenEarly) this.chosenEarly.add(layout);
    else this.write();
  }

  // Only the first read counts: a later one would overwrite choices made since.
  private readLanded(stored: ChatShares | null): void {
    const early = this.chosenEarly;
    if (early === null) return;
    this.chosenEarly = null;
    if (stored) this.store.setState((own) => ({ side: early.has("side") ? own.side : stored.side, mini: early.has("mini") ? own.mini : stored.mini }));
    if (early.size > 0) this.write();
  }

  private write(): void {
    void this.settings.write({ liveChatShare: this.store.getState() }).catch(logFailure("remember the chat sharing choice"));
  }
}
