import { createStore, type StoreApi } from "zustand/vanilla";
import type { ApiClient } from "@tarvik/api/client";
import type { ClassRecord, LmsCourse, LmsStatus } from "@tarvik/api/records";
import type { LmsImport } from "@tarvik/api/requests";
import type { Unsubscribe } from "../platform/events";

// Bringing classes in from the school's course system. The service pairs the account with a browser extension
// and lists the courses it found; this model shows that list, lets the student pick and imports the picks as
// classes. One instance per place of use: each presentation opens and closes its own.

export type ImportPhase = "idle" | "opening" | "waiting" | "found" | "importing" | "done";

export interface ImportState {
  phase: ImportPhase;
  lms: LmsStatus | null;
  picked: string[];
  added: number;
  problem: string | null;
  updating: boolean;
}

export const IMPORT_BATCH_MAX = 20;

export const IMPORT_PROBLEMS = {
  connect: "Could not open the page. Check the connection and try again.",
  import: "Could not add them. Check the connection and try again.",
  update: "Could not update. Check the connection and try again.",
  disconnect: "Could not disconnect. Try again.",
} as const;

export type ImportApi = Pick<ApiClient, "getLms" | "pairLms" | "importLms" | "updateLms" | "disconnectLms">;

// Signals that the student may have come back from the browser.
export type ReturnSource = (onReturn: () => void) => Unsubscribe;

export interface ImportModelOptions {
  api: ImportApi;
  openLink: (url: string) => Promise<void>;
  deepLinks: { onOpen(callback: (url: string) => void): Unsubscribe };
  onImported?: (classes: ClassRecord[]) => void;
  returns?: ReturnSource;
}

const initialState = (): ImportState => ({ phase: "idle", lms: null, picked: [], added: 0, problem: null, updating: false });

const RETURN_LINK = /^tarvik:\/\/canvas\/(done|skip)\/?(?:[?#].*)?$/i;

// "done" or "skip" for the browser's way back into the app, else null.
export function returnLink(url: string): "done" | "skip" | null {
  const match = RETURN_LINK.exec(url.trim());
  return match ? (match[1]!.toLowerCase() as "done" | "skip") : null;
}

// The window gains focus, or the document becomes visible.
export function windowReturns(host: Window): ReturnSource {
  return (onReturn) => {
    const visible = () => host.document.visibilityState === "visible" && onReturn();
    host.addEventListener("focus", onReturn);
    host.document.addEventListener("visibilitychange", visible);
    return () => {
      host.removeEventListener("focus", onReturn);
      host.document.removeEventListener("visibilitychange", visible);
    };
  };
}

export const isAdded = (course: LmsCourse) => course.class_id !== null;

function defaultPick(courses: readonly LmsCourse[]): string[] {
  return courses.filter((course) => !isAdded(course) && (course.suggested ?? course.current)).map((course) => course.lms_id);
}

export class ImportModel {
  readonly store: StoreApi<ImportState> = createStore<ImportState>(initialState);

  private onScreen = false;
  private linkOpen = false;
  private updateSince: string | null = null;
  private generation = 0;
  private skip: (() => void) | null = null;
  private statusRequest: Promise<void> | null = null;
  private wantsReturn = false;
  private stopReturns: Unsubscribe | null = null;
  private stopLinks: Unsubscribe | null = null;

  private readonly returns: ReturnSource | undefined;

  constructor(private readonly options: ImportModelOptions) {
    this.returns = options.returns ?? (typeof window === "undefined" ? undefined : windowReturns(window));
    this.store.subscribe(() => this.syncListeners());
  }

  private get state() {
    return this.store.getState();
  }

  private set(patch: Partial<ImportState>) {
    this.store.setState(patch);
  }

  open(skip?: () => void) {
    this.onScreen = true;
    this.skip = skip ?? null;
    if (this.state.phase === "waiting") this.wantsReturn = true;
    this.syncListeners();
    void this.refresh();
  }

  close() {
    this.onScreen = false;
    this.skip = null;
    this.wantsReturn = false;
    this.syncListeners();
  }

  refresh(): Promise<void> {
    if (this.statusRequest) return this.statusRequest;
    const generation = this.generation;
    const request = this.options.api.getLms().then(
      (status) => {
        if (generation === this.generation) this.apply(status);
      },
      () => undefined,
    );
    this.statusRequest = request.finally(() => (this.statusRequest = null));
    return this.statusRequest;
  }

  async connect() {
    const was = this.state.phase;
    if (was === "opening" || was === "importing") return;
    this.set({ phase: "opening", problem: null });
    try {
      const link = await this.options.api.pairLms();
      await this.options.openLink(link.url);
      this.linkOpen = true;
      this.wantsReturn = true;
      this.set({ phase: "waiting" });
    } catch {
      this.set({ phase: was, problem: IMPORT_PROBLEMS.connect });
    }
  }

  toggle(lms_id: string) {
    const { phase, lms, picked } = this.state;
    const course = lms?.courses.find((entry) => entry.lms_id === lms_id);
    if (phase !== "found" || !course || isAdded(course)) return;
    this.set({
      picked: picked.includes(lms_id) ? picked.filter((id) => id !== lms_id) : [...picked, lms_id],
      problem: null,
    });
  }

  async importPicked() {
    const { phase, lms, picked } = this.state;
    if (phase !== "found" || !lms) return;
    const courses: LmsImport["courses"] = lms.courses
      .filter((course) => picked.includes(course.lms_id) && !isAdded(course))
      .map((course) => ({ lms_id: course.lms_id, name: course.suggested_name, venue: "room", class_id: course.match_class_id }));
    if (courses.length === 0) return;
    this.set({ phase: "importing", problem: null });
    const classes: ClassRecord[] = [];
    for (let start = 0; start < courses.length; start += IMPORT_BATCH_MAX) {
      try {
        const answer = await this.options.api.importLms({ courses: courses.slice(start, start + IMPORT_BATCH_MAX) });
        classes.push(...answer.classes);
      } catch {
        this.set({ phase: "found", problem: IMPORT_PROBLEMS.import });
        // Earlier batches made classes: the list shows them as added.
        if (classes.length > 0) void this.refresh();
        return;
      }
    }
    this.set({ phase: "done", added: classes.length });
    this.options.onImported?.(classes);
  }

  async update() {
    if (this.state.updating) return;
    this.set({ updating: true, problem: null });
    try {
      const { url, status } = await this.options.api.updateLms();
      if (status.paired) {
        await this.options.openLink(url);
        this.updateSince = status.last_sync_at ?? "";
      }
      this.set({ updating: false });
      this.apply(status);
    } catch {
      this.set({ updating: false, problem: IMPORT_PROBLEMS.update });
    }
  }

  async disconnect() {
    try {
      await this.options.api.disconnectLms();
    } catch {
      this.set({ problem: IMPORT_PROBLEMS.disconnect });
      return;
    }
    this.generation++;
    this.linkOpen = false;
    this.updateSince = null;
    this.wantsReturn = false;
    this.store.setState(initialState(), true);
  }

  private apply(status: LmsStatus) {
    const { phase, picked } = this.state;
    if (phase === "opening" || phase === "importing") {
      this.set({ lms: status });
      return;
    }
    const next: ImportPhase = status.courses.length > 0 ? "found" : status.paired || this.linkOpen ? "waiting" : "idle";
    const open = new Set(status.courses.filter((course) => !isAdded(course)).map((course) => course.lms_id));
    if (this.updateSince !== null && (status.last_sync_at ?? "") !== this.updateSince) this.updateSince = null;
    this.wantsReturn = next === "waiting" || this.updateSince !== null;
    this.set({
      phase: next,
      lms: status,
      picked: phase === "found" ? picked.filter((id) => open.has(id)) : defaultPick(status.courses),
    });
  }

  private handleLink = (url: string) => {
    const link = returnLink(url);
    if (link === "done") void this.refresh();
    else if (link === "skip") this.skip?.();
  };

  private syncListeners() {
    const phase = this.state.phase;
    const wantsLinks = this.onScreen && (phase === "opening" || phase === "waiting" || phase === "found");
    if (wantsLinks && !this.stopLinks) this.stopLinks = this.options.deepLinks.onOpen(this.handleLink);
    if (!wantsLinks && this.stopLinks) {
      this.stopLinks();
      this.stopLinks = null;
    }
    const wantsReturns = this.onScreen && this.wantsReturn && this.returns !== undefined;
    if (wantsReturns && !this.stopReturns) this.stopReturns = this.returns!(() => void this.refresh());
    if (!wantsReturns && this.stopReturns) {
      this.stopReturns();
      this.stopReturns = null;
    }
  }
}
