import { createStore, type StoreApi } from "zustand/vanilla";
import type { ApiClient } from "@tarvik/api/client";
import { ApiError } from "@tarvik/api/errors";
import type { ClassRecord } from "@tarvik/api/records";
import type { LectureModel } from "./lecture-model";
import type { CaptureOptions, Platform } from "../platform/bridge";
import type { DeviceSettings } from "../platform/settings";
import type { Clock } from "../shared/logic/clock";
import { ISLAND_ANCHOR } from "./island-follow";
import { logFailure, reportProblem } from "../platform/page-log";

export interface CurrentLecture {
  lectureId: string;
  // Null for a lecture taken on after a reload until its class is read.
  classId: string | null;
  look: { name: string; color: string; symbol: string };
}

export interface StageState {
  starting: boolean;
  // The last start error or end notice for the home and class screens, or null.
  status: string | null;
  // The capture reports a lecture starting, recording or stopping.
  live: boolean;
  current: CurrentLecture | null;
  // The class of a lecture taken on after a reload could not be read; the read is tried again until it is.
  classUnread: boolean;
}

export interface StartedLecture {
  lectureId: string;
  title: string;
  classId: string;
}

export interface Stage {
  readonly store: StoreApi<StageState>;
  start(cls: ClassRecord, slides?: readonly string[]): Promise<void>;
  stop(): Promise<void>;
  started(): StartedLecture | null;
  // Calls back when a lecture this window started is no longer live, however it finished.
  onEnded(callback: (lecture: StartedLecture) => void): () => void;
  // Calls back when the service ended a lecture this window started: its review opens.
  onReview(callback: (lecture: StartedLecture) => void): () => void;
  // Clears a start error that blamed the connection (the page loaded again since).
  forgetStartFailure(): void;
  // Reads the class of a lecture taken on after a reload again at once, when its last read failed.
  retryClass(): void;
  dispose(): void;
}

// What the stage waits on besides the native side: the clock for its retries, and the window whose "online" event
// says the network is back.
export interface StageCues {
  clock: Clock;
  host: Pick<Window, "addEventListener" | "removeEventListener">;
}

export const START_TEXTS = {
  tooManyLive: "Two recordings of yours are running. Stop one, then start this class.",
  failed: "Could not start. Check the connection and try again.",
} as const;

export const END_NOTICES = {
  replaced: "This lecture moved to your other device. It keeps recording there.",
  neverStarted: "This lecture could not start. Try again.",
  notResumed: "This lecture could not be resumed. What reached Tarvik is saved.",
  offline: "Stopped while offline. What reached Tarvik is saved.",
} as const;

const LIVE_STATUSES = new Set(["starting", "recording", "stopping"]);
const DEFAULT_ISLAND_LOOK = "pill";
// The look of a lecture whose class is not known (one this window took on after a reload).
export const DEFAULT_LOOK = { name: "Your lecture", color: "blue", symbol: "math" } as const;

// The live page's notice while the class of a lecture taken on after a reload cannot be read.
export const CLASS_UNREAD = {
  title: "Couldn’t load this lecture’s class",
  line: "Recording goes on. Its name and slides show once it loads.",
} as const;

// A failed class read is tried again after a pause that doubles from the first to the longest; the network's
// return, the session's reconnect and the notice's "Try again" try it at once.
export const CLASS_RETRY_FIRST_MS = 2_000;
export const CLASS_RETRY_LONGEST_MS = 60_000;

// The options the native recorder starts a lecture's capture with.
export function captureOptions(
  ticket: { session_token: string; lecture_id: string; session_id: string },
  settings: Pick<DeviceSettings, "microphone" | "keys">,
  sessionUrl: string,
): CaptureOptions {
  return {
    venue: "room",
    microphone: settings.microphone ? { deviceId: settings.microphone } : "built-in",
    sessionUrl,
    sessionToken: ticket.session_token,
    lectureId: ticket.lecture_id,
    sessionId: ticket.session_id,
    keys: settings.keys,
  };
}

// The notice for a capture that went idle without the service ending the lecture.
export function endNotice(closed: string | null, wasStarting: boolean): string {
  if (closed === "replaced") return END_NOTICES.replaced;
  if (closed !== null) return wasStarting ? END_NOTICES.neverStarted : END_NOTICES.notResumed;
  return END_NOTICES.offline;
}

const startErrorText = (error: unknown) =>
  error instanceof ApiError && error.status === 409 && error.code === "too_many_live" ? START_TEXTS.tooManyLive : START_TEXTS.failed;

const systemTimeZone = () => Intl.DateTimeFormat().resolvedOptions().timeZone;

// The main window's lecture start and stop: a lecture at the service, the native capture on its ticket, the mascot
// at the island and the window flown into it; at the end the window comes back and the review opens.
export function createStage(platform: Platform, api: ApiClient, sessionUrl: string, lecture: LectureModel, cues: StageCues): Stage {
  const store = createStore<StageState>(() => ({ starting: false, status: null, live: false, current: null, classUnread: false }));
  const endedCallbacks = new Set<(lecture: StartedLecture) => void>();
  const reviewCallbacks = new Set<(lecture: StartedLecture) => void>();
  let started: StartedLecture | null = null;
  let mascotShown = false;
  let captureStatus: string | null = null;
  let serviceEnded = false;
  let degraded = false;
  // The class read of a lecture taken on after a reload, until the class is known or the lecture is over: a newer
  // read replaces the record, which makes the answers of the one before stale.
  let classRead: { lectureId: string; reading: boolean; pause_ms: number; cancelRetry: () => void } | null = null;

  // The window comes back even when the mascot cannot be hidden: a window left flown away has no way back.
  async function endSteps() {
    mascotShown = false;
    await platform.mascot.hide().catch(logFailure("hide the mascot"));
    await platform.mainWindow.layout("full").catch(logFailure("lay out the main window"));
    await platform.mainWindow.show().catch(logFailure("show the main window"));
  }

  // A lecture that was already live when this page loaded (the page's process was lost and the page reloaded): the
  // window takes it on as its own, with its Stop, its end steps, its chat and its review; its class is looked up to
  // dress it. The chat needs only the lecture, so it works before that read and without it.
  function adopt(lectureId: string) {
    started = { lectureId, title: DEFAULT_LOOK.name, classId: "" };
    mascotShown = true;  // the mascot's window stayed up with the lecture; its page finds the lecture as this one did
    store.setState({ current: { lectureId, classId: null, look: DEFAULT_LOOK } });
    classRead = { lectureId, reading: false, pause_ms: CLASS_RETRY_FIRST_MS, cancelRetry: () => undefined };
    void readClass();
  }

  // The class's id comes with the lecture, its look with the student's classes; a failure keeps what was read.
  async function readClass() {
    const read = classRead;
    if (!read || read.reading || !started) return;
    read.cancelRetry();
    read.reading = true;
    const { lectureId } = read;
    const current = () => classRead === read;
    try {
      if (!started.classId) {
        const { class_id: classId } = await api.getLecture(lectureId);
        if (!current()) return;
        started = { ...started, classId };
        store.setState({ current: { lectureId, classId, look: DEFAULT_LOOK } });
      }
      const { classId } = started;
      const cls = (await api.listClasses()).classes.find((candidate) => candidate.id === classId);
      if (!current()) return;
      if (cls) {
        started = { ...started, title: cls.name };
        store.setState({ current: { lectureId, classId, look: { name: cls.name, color: cls.color, symbol: cls.symbol } } });
      } else {
        reportProblem("the lecture taken on after a reload is of a class the student no longer has; it keeps the plain look");
      }
      endClassRead();
    } catch (failure) {
      if (!current()) return;
      logFailure(`read the class of the lecture taken on after a reload (trying again in ${read.pause_ms / 1000} s)`)(failure);
      read.reading = false;
      read.cancelRetry = cues.clock.schedule(read.pause_ms, () => void readClass());
      read.pause_ms = Math.min(read.pause_ms * 2, CLASS_RETRY_LONGEST_MS);
      store.setState({ classUnread: true });
    }
  }

  function endClassRead() {
    classRead?.cancelRetry();
    classRead = null;
    if (store.getState().classUnread) store.setState({ classUnread: false });
  }

  const retryClass = () => {
    if (store.getState().classUnread) void readClass();
  };
  cues.host.addEventListener("online", retryClass);

  const stopCapture = platform.capture.onState((report) => {
    const before = captureStatus;
    captureStatus = report.status;
    if (report.status === "starting") serviceEnded = false;
    const live = LIVE_STATUSES.has(report.status);
    const wasLive = before !== null && LIVE_STATUSES.has(before);
    const reconnected = degraded && !report.degraded;
    degraded = report.degraded;
    if (before === null && live && !started && report.lectureId !== undefined) adopt(report.lectureId);
    store.setState({ live });
    if (live && reconnected) retryClass();
    if (!wasLive || live) return;
    endClassRead();
    if (report.status === "idle" && !serviceEnded) {
      store.setState({ status: endNotice(report.closed ?? null, before === "starting") });
    }
    if (mascotShown) void endSteps();
    if (started) for (const callback of endedCallbacks) callback(started);
  });
  const stopLecture = lecture.onEnded(() => {
    serviceEnded = true;
    if (mascotShown) void endSteps();
    if (started) for (const callback of reviewCallbacks) callback(started);
  });

  return {
    store,
    started: () => started,
    async start(cls, slides) {
      if (store.getState().starting) return;
      endClassRead();
      store.setState({ starting: true, status: null, current: null });
      let recording = false;
      try {
        const [ticket, settings] = await Promise.all([
          api.startLecture({ class_id: cls.id, venue: "room", time_zone: systemTimeZone(), ...(slides ? { slides: [...slides] } : {}) }),
          platform.settings.read(),
        ]);
        await platform.capture.start(captureOptions(ticket, settings, sessionUrl));
        recording = true;
        started = { lectureId: ticket.lecture_id, title: cls.name, classId: cls.id };
        store.setState({ current: { lectureId: ticket.lecture_id, classId: cls.id, look: { name: cls.name, color: cls.color, symbol: cls.symbol } } });
        await platform.mascot.show(ISLAND_ANCHOR, { look: settings.island ?? DEFAULT_ISLAND_LOOK, at: settings.islandAt, down: settings.islandDown });
        mascotShown = true;
        await platform.mainWindow.flyToNotch();
      } catch (error) {
        // Once the capture runs the lecture is recording: the live page shows it, not a start error.
        if (!recording) store.setState({ status: startErrorText(error) });
      } finally {
        store.setState({ starting: false });
      }
    },
    forgetStartFailure() {
      if (store.getState().status === START_TEXTS.failed) store.setState({ status: null });
    },
    retryClass,
    async stop() {
      try {
        await platform.capture.stop();
      } catch {
        return;
      }
      await endSteps();
    },
    onEnded(callback) {
      endedCallbacks.add(callback);
      return () => endedCallbacks.delete(callback);
    },
    onReview(callback) {
      reviewCallbacks.add(callback);
      return () => reviewCallbacks.delete(callback);
    },
    dispose() {
      endClassRead();
      cues.host.removeEventListener("online", retryClass);
      stopCapture();
      stopLecture();
    },
  };
}
