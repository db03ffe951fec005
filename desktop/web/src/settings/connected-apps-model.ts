import { createStore, type StoreApi } from "zustand/vanilla";
import type { ApiClient } from "@tarvik/api/client";
import { ApiError } from "@tarvik/api/errors";
import type { ConnectedApp } from "@tarvik/api/records";
import { logFailure } from "../platform/page-log";

// The outside AI apps connected to the student's account through the service's MCP server.

export interface ConnectedAppsState {
  status: "loading" | "ready" | "unavailable";
  apps: ConnectedApp[];
  message: string | null;
  // The app whose address was just copied, "address" for the plain copy, or null.
  copied: string | null;
}

export interface ConnectedAppsOptions {
  api: Pick<ApiClient, "listConnectedApps" | "removeConnectedApp">;
  serverUrl: string;
  writeClipboard: (text: string) => Promise<void>;
  openLink: (url: string) => Promise<void>;
}

const newestFirst = (apps: ConnectedApp[]) => [...apps].sort((a, b) => Date.parse(b.granted_at) - Date.parse(a.granted_at));

export class ConnectedAppsModel {
  readonly store: StoreApi<ConnectedAppsState> = createStore<ConnectedAppsState>(() => ({
    status: "loading",
    apps: [],
    message: null,
    copied: null,
  }));
  private readonly removing = new Set<string>();

  constructor(private readonly options: ConnectedAppsOptions) {}

  get serverUrl() {
    return this.options.serverUrl;
  }

  private get state() {
    return this.store.getState();
  }

  async load() {
    try {
      const { apps } = await this.options.api.listConnectedApps();
      this.store.setState({ apps: apps.filter((app) => !this.removing.has(app.client_id)), status: "ready" });
    } catch {
      this.store.setState({ status: this.state.status === "ready" ? "ready" : "unavailable" });
    }
  }

  async remove(client_id: string) {
    const app = this.state.apps.find((entry) => entry.client_id === client_id);
    if (!app || this.removing.has(client_id)) return;
    this.removing.add(client_id);
    this.store.setState({ apps: this.state.apps.filter((entry) => entry !== app), message: null });
    try {
      await this.options.api.removeConnectedApp(client_id);
    } catch (failure) {
      // An app the service already forgot is gone either way.
      if (!(failure instanceof ApiError && failure.status === 404)) {
        this.store.setState({
          apps: newestFirst([...this.state.apps, app]),
          message: `Could not remove ${app.name}. Check the connection and try again.`,
        });
      }
    } finally {
      this.removing.delete(client_id);
    }
  }

  copy(): Promise<void> {
    return this.copyAs("address");
  }

  // Copies the address, then opens the app's page where it is pasted.
  async add(app: string, connectorPage: string) {
    await this.copyAs(app);
    await this.options.openLink(connectorPage).catch(logFailure("open the connector's page"));
  }

  settle() {
    if (this.state.copied !== null) this.store.setState({ copied: null });
  }

  private async copyAs(copied: string) {
    try {
      await this.options.writeClipboard(this.options.serverUrl);
      this.store.setState({ copied });
    } catch {
      this.store.setState({ copied: null });
    }
  }
}
