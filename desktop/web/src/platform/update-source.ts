// The layer over the shell's updater and process plug-ins that the main window's updates model drives. Keychain
// bookkeeping across restarts: "tv.last-version" is the version seen at the previous start, "tv.installing" the
// version whose installation was started and not yet seen running.

import { logFailure } from "./page-log";

export const LAST_VERSION_KEY = "tv.last-version";
export const INSTALLING_KEY = "tv.installing";

export const UPDATER_COMMANDS = {
  version: "app.version",
  check: "updater.check",
  download: "updater.download",
  install: "updater.install",
  restart: "process.restart",
} as const;

export interface LaunchRecord {
  // The running program's version.
  version: string;
  // "tv.last-version" before this start, or null on the first start.
  previous: string | null;
  // A version whose installation did not bring it up, or null.
  failed: string | null;
}

// A newer version (downloaded and kept), "latest" when the updater found nothing newer, or null when the check
// or the download failed: then nothing is known either way.
export type CheckAnswer = { version: string } | "latest" | null;

export interface UpdateSource {
  // `onFound` hears a newer version before its download.
  check(onFound?: (version: string) => void): Promise<CheckAnswer>;
  // Installs the kept package and restarts, when there is one and allow() says so at that moment.
  restart(allow: () => boolean): Promise<void>;
  // Computed once per page load; null when any part of it fails.
  launched(): Promise<LaunchRecord | null>;
}

export interface UpdateSourceInputs {
  invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown>;
  secureStore: {
    get(key: string): Promise<string | null>;
    set(key: string, value: string): Promise<void>;
    delete(key: string): Promise<void>;
  };
}

export function noUpdates(): UpdateSource {
  return { check: async () => "latest" as const, restart: async () => undefined, launched: async () => null };
}

export function createUpdateSource({ invoke, secureStore }: UpdateSourceInputs): UpdateSource {
  let kept: string | null = null;
  let running: Promise<CheckAnswer> | null = null;
  const listeners: ((version: string) => void)[] = [];
  let found: string | null = null;
  let launch: Promise<LaunchRecord | null> | null = null;

  async function checkOnce(): Promise<CheckAnswer> {
    const offer = await invoke(UPDATER_COMMANDS.check);
    const version = (offer as { version?: unknown } | null)?.version;
    if (typeof version !== "string") return "latest";
    found = version;
    for (const listener of listeners.splice(0)) listener(version);
    await invoke(UPDATER_COMMANDS.download);
    kept = version;
    return { version };
  }

  return {
    check(onFound) {
      if (kept !== null) return Promise.resolve({ version: kept });
      if (onFound) {
        // A caller that joins after the version is known hears it at once.
        if (running && found !== null) onFound(found);
        else listeners.push(onFound);
      }
      running ??= checkOnce()
        .catch(() => null)
        .finally(() => {
          running = null;
          found = null;
          listeners.length = 0;
        });
      return running;
    },
    async restart(allow) {
      const version = kept;
      if (version === null || !allow()) return;
      await secureStore.set(INSTALLING_KEY, version).catch(logFailure("remember the update being installed"));
      await invoke(UPDATER_COMMANDS.install);
      await invoke(UPDATER_COMMANDS.restart);
    },
    launched() {
      launch ??= (async () => {
        try {
          const version = await invoke(UPDATER_COMMANDS.version);
          if (typeof version !== "string") return null;
          const [previous, installing] = await Promise.all([secureStore.get(LAST_VERSION_KEY), secureStore.get(INSTALLING_KEY)]);
          // Written only when something changed: a start with a locked keyring then asks nothing of it.
          if (previous !== version) await secureStore.set(LAST_VERSION_KEY, version);
          if (installing !== null) await secureStore.delete(INSTALLING_KEY);
          return { version, previous, failed: installing !== null && installing !== version ? installing : null };
        } catch {
          return null;
        }
      })();
      return launch;
    },
  };
}
