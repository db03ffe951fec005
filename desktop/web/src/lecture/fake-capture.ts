import type { Platform } from "../platform/bridge";
import type { CaptureState } from "../platform/capture-state";

type Capture = Platform["capture"];

// The bridge's `capture` member for model tests: tests fire its events and read the requests it was given.
export function fakeCapture() {
  const listeners = { state: new Set<(state: CaptureState) => void>(), message: new Set<(p: unknown) => void>(), assist: new Set<() => void>() };
  const sent: [string, ...unknown[]][] = [];
  const failing = new Set<string>();
  const request =
    (name: string) =>
    (...args: unknown[]) => {
      sent.push([name, ...args]);
      return failing.has(name) ? Promise.reject(new Error("refused")) : Promise.resolve(null);
    };
  const on =
    <T>(set: Set<T>) =>
    (callback: T) => {
      set.add(callback);
      return () => void set.delete(callback);
    };
  const capture = {
    onState: on(listeners.state),
    onSessionMessage: on(listeners.message),
    onRejected: () => () => undefined,
    onAssist: on(listeners.assist),
    assist: request("assist"),
    cardFeedback: request("cardFeedback"),
    cardDismissed: request("cardDismissed"),
    pinProfessor: request("pinProfessor"),
    catchUp: request("catchUp"),
    suggest: request("suggest"),
    keepGoing: request("keepGoing"),
    setMode: request("setMode"),
    stop: request("stop"),
  } as unknown as Capture;
  return {
    capture,
    sent,
    failing,
    state: (payload: Partial<CaptureState> & Pick<CaptureState, "status">) => listeners.state.forEach((callback) => callback({ degraded: false, elapsedMs: 0, ...payload })),
    message: (payload: unknown) => listeners.message.forEach((callback) => callback(payload)),
    assistAsked: () => listeners.assist.forEach((callback) => callback()),
    listenerCount: () => listeners.state.size + listeners.message.size + listeners.assist.size,
  };
}
