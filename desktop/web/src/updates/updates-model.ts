import { createStore, type StoreApi } from "zustand/vanilla";
import type { CheckAnswer, LaunchRecord, UpdateSource } from "../platform/update-source";

export interface UpdatesState {
  // A version ready to install.
  offered: string | null;
  // The version whose installation is announced.
  updating: string | null;
  // The package is being installed; the restart follows.
  installing: boolean;
  // The version to announce as installed; undefined until the launch record is read.
  updated: string | null | undefined;
  // The running version.
  version: string | null;
  // A check the student asked for runs.
  looking: boolean;
  // The last check found nothing newer.
  latest: boolean;
}

export interface UpdatesModelInputs {
  source: UpdateSource;
  // Runs before every restart the model asks for (the usage reporter's last word).
  beforeRestart?: () => Promise<void>;
}

// The main window's updates: checked when the student's state is known, installed at once after a start when
// no lecture runs, otherwise offered; never installed during a lecture. Every failure is silent.
// What a check's answer says: a version on offer, that this is the latest, or (after a failure) nothing new, so
// the settings never call a version up to date that no check confirmed.
function checked(found: CheckAnswer): Partial<UpdatesState> {
  if (found === null) return { latest: false };
  return found === "latest" ? { latest: true } : { offered: found.version, latest: false };
}

export class UpdatesModel {
  readonly store: StoreApi<UpdatesState> = createStore<UpdatesState>(() => ({
    offered: null,
    updating: null,
    installing: false,
    updated: undefined,
    version: null,
    looking: false,
    latest: false,
  }));
  private busy: () => boolean = () => false;
  private installing: Promise<void> | null = null;
  private cancelled = false;
  private seenVersion: string | null = null;
  private releaseWait: (() => void) | null = null;
  private settled = false;

  constructor(private readonly inputs: UpdatesModelInputs) {}

  // Starts the model once the student's state is known. busy() is true while a lecture runs or starts.
  watch(onLectureEnded: (callback: () => void) => () => void, busy: () => boolean): () => void {
    this.busy = busy;
    const { source } = this.inputs;
    void Promise.all([source.check((version) => !busy() && this.announce(version)), source.launched()]).then(([found, launch]) => {
      if (found && found !== "latest" && !busy() && found.version !== launch?.failed) {
        void this.install(found.version);
        return;
      }
      this.announce(null);
      this.store.setState({ offered: null, latest: false, ...checked(found) });
    });
    return onLectureEnded(() => {
      void source.check().then((found) => this.store.setState(checked(found)));
    });
  }

  // Installs the offered version, unless a lecture runs.
  update(): void {
    const { offered } = this.store.getState();
    if (offered !== null && !this.busy()) void this.install(offered);
  }

  async lookNow(): Promise<void> {
    const { looking, updating } = this.store.getState();
    if (looking || updating !== null) return;
    this.store.setState({ looking: true });
    const [found, launch] = await Promise.all([this.inputs.source.check(), this.inputs.source.launched()]);
    this.store.setState((state) => ({
      looking: false,
      version: launch?.version ?? state.version,
      ...checked(found),
    }));
  }

  // Fills `updated` and `version` from the launch record, once. Only a start in a version other than the last
  // one seen is an update: the very first start of a new install announces nothing.
  async settle(): Promise<void> {
    if (this.settled) return;
    this.settled = true;
    const launch: LaunchRecord | null = await this.inputs.source.launched();
    const updated = launch !== null && launch.previous !== null && launch.previous !== launch.version ? launch.version : null;
    this.store.setState({ updated, version: launch?.version ?? null });
  }

  // The "updating" notice has been on screen long enough.
  seen(): void {
    this.seenVersion = this.store.getState().updating;
    if (this.seenVersion !== null) this.release();
  }

  lectureStarted(): void {
    const { updating, installing } = this.store.getState();
    if (updating === null || installing) return;
    if (this.installing) this.cancelled = true;
    this.announce(null);
    this.release();
  }

  dismiss(): void {
    this.store.setState({ updated: null });
  }

  private announce(version: string | null) {
    if (version !== this.store.getState().updating) this.seenVersion = null;
    this.store.setState({ updating: version });
  }

  private release() {
    this.releaseWait?.();
    this.releaseWait = null;
  }

  // One install at a time; a second request joins the one running.
  private install(version: string): Promise<void> {
    this.installing ??= this.runInstall(version).finally(() => (this.installing = null));
    return this.installing;
  }

  private async runInstall(version: string): Promise<void> {
    this.cancelled = false;
    this.announce(version);
    if (this.seenVersion !== version) await new Promise<void>((resolve) => (this.releaseWait = resolve));
    try {
      if (!this.cancelled && !this.busy()) {
        await this.inputs.beforeRestart?.();
        await this.inputs.source.restart(() => {
          const allowed = !this.cancelled && !this.busy();
          if (allowed) this.store.setState({ installing: true });
          return allowed;
        });
      }
    } catch {
      // Silent: the version stays offered and the student can try again.
    }
    this.announce(null);
    this.store.setState({ installing: false, offered: version });
  }
}
