import { createStore, type StoreApi } from "zustand/vanilla";
import type { ApiClient } from "../api/client";
import type { ClassRecord } from "../api/records";
import type { Platform } from "../platform/bridge";

export interface StageState {
  starting: boolean;
  // The last start or end text for the home and class screens, or null.
  status: string | null;
  // The capture reports a lecture starting, recording or stopping.
  live: boolean;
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
  // Calls back when a lecture this window started has ended.
  onEnded(callback: (lecture: StartedLecture) => void): () => void;
  dispose(): void;
}

export const START_FAILED = "Could not start recording. Check the connection and try again.";
const LIVE_STATUSES = new Set(["starting", "recording", "stopping"]);

// The lecture start and stop of this window in its plainest form: a lecture at the service, then the native
// capture on its ticket. The full flow (mascot, flight to the notch, slides) replaces this module.
export function createStage(platform: Platform, api: ApiClient, sessionUrl: string): Stage {
  const store = createStore<StageState>(() => ({ starting: false, status: null, live: false }));
  const ended = new Set<(lecture: StartedLecture) => void>();
  let started: StartedLecture | null = null;
  const stopListening = platform.capture.onState((payload) => {
    const status = (payload as { status?: unknown } | null)?.status;
    const live = typeof status === "string" && LIVE_STATUSES.has(status);
    const wasLive = store.getState().live;
    store.setState({ live });
    if (wasLive && !live && started) for (const callback of ended) callback(started);
  });
  return {
    store,
    started: () => started,
    async start(cls, slides) {
      if (store.getState().starting) return;
      store.setState({ starting: true, status: null });
      try {
        const ticket = await api.startLecture({ class_id: cls.id, venue: cls.venue, slides: slides ? [...slides] : undefined });
        const settings = await platform.settings.read();
        await platform.capture.start({
          venue: cls.venue,
          microphone: settings.microphone ? { deviceId: settings.microphone } : "default",
          sessionUrl,
          sessionToken: ticket.session_token,
          lectureId: ticket.lecture_id,
          sessionId: ticket.session_id,
          keys: settings.keys,
        });
        started = { lectureId: ticket.lecture_id, title: cls.name, classId: cls.id };
      } catch {
        store.setState({ status: START_FAILED });
      } finally {
        store.setState({ starting: false });
      }
    },
    async stop() {
      await platform.capture.stop().catch(() => undefined);
    },
    onEnded(callback) {
      ended.add(callback);
      return () => ended.delete(callback);
    },
    dispose: stopListening,
  };
}
