import { createStore, type StoreApi } from "zustand/vanilla";
import type { ApiClient } from "@tarvik/api/client";
import { ApiError } from "@tarvik/api/errors";

// A copy of the student's data, and deleting the account.

export interface AccountDataState {
  downloading: boolean;
  deletion: "idle" | "asking" | "deleting";
  dataNote: string | null;
}

export const ACCOUNT_NOTES = {
  downloading: "Downloading in your browser.",
  downloadFailed: "Could not get your data. Check the connection and try again.",
  lectureLive: "Stop the lecture first.",
  deleteFailed: "Could not delete your account. Check the connection and try again.",
} as const;

export interface AccountDataOptions {
  api: Pick<ApiClient, "exportAccount" | "deleteAccount">;
  openLink: (url: string) => Promise<void>;
  // The dialog closes and the main root signs out.
  onDeleted: () => void;
}

const initialState = (): AccountDataState => ({ downloading: false, deletion: "idle", dataNote: null });

export class AccountDataModel {
  readonly store: StoreApi<AccountDataState> = createStore<AccountDataState>(initialState);

  constructor(private readonly options: AccountDataOptions) {}

  // Only a web address is opened, and only an opened one counts as a download under way.
  async download() {
    if (this.store.getState().downloading) return;
    this.store.setState({ downloading: true, dataNote: null });
    try {
      const { url } = await this.options.api.exportAccount();
      if (!/^https?:\/\//i.test(url)) throw new Error("not a web address");
      await this.options.openLink(url);
      this.store.setState({ downloading: false, dataNote: ACCOUNT_NOTES.downloading });
    } catch {
      this.store.setState({ downloading: false, dataNote: ACCOUNT_NOTES.downloadFailed });
    }
  }

  askDelete() {
    this.store.setState({ deletion: "asking", dataNote: null });
  }

  cancelDelete() {
    if (this.store.getState().deletion === "asking") this.store.setState({ deletion: "idle" });
  }

  async confirmDelete() {
    if (this.store.getState().deletion !== "asking") return;
    this.store.setState({ deletion: "deleting" });
    try {
      await this.options.api.deleteAccount();
    } catch (failure) {
      const live = failure instanceof ApiError && failure.status === 409 && failure.code === "lecture_live";
      this.store.setState({ deletion: "idle", dataNote: live ? ACCOUNT_NOTES.lectureLive : ACCOUNT_NOTES.deleteFailed });
      return;
    }
    this.store.setState(initialState(), true);
    this.options.onDeleted();
  }
}
