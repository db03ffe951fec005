import { SHELL_COMMANDS, type ShellIpc } from "./ipc";
import { logFailure } from "./page-log";

export type Unsubscribe = () => void;

interface Listener {
  id: number;
  event: string;
  callback: (payload: unknown) => void;
  // "pending" until the shell confirms; "dropped" once unsubscribed.
  state: "pending" | "live" | "dropped";
}

// Event subscriptions and emits of one window. One instance per window, on that window's IPC.
export class WindowEvents {
  private readonly listeners = new Map<number, Listener>();
  private nextId = 1;

  constructor(private readonly ipc: ShellIpc) {
    ipc.onNativeEvent((event, payload) => this.deliver(event, payload));
  }

  // Returns at once. An unsubscribe before the shell confirmed removes the listener the moment the confirmation
  // arrives; `ready` runs once the listener is confirmed and still wanted.
  listen(event: string, callback: (payload: unknown) => void, ready?: () => void): Unsubscribe {
    const listener: Listener = { id: this.nextId++, event, callback, state: "pending" };
    this.listeners.set(listener.id, listener);
    this.ipc.invoke(SHELL_COMMANDS.listen, { event, id: listener.id }).then(
      () => {
        if (listener.state === "dropped") {
          this.unlisten(listener);
          return;
        }
        listener.state = "live";
        ready?.();
      },
      () => this.listeners.delete(listener.id),
    );
    return () => {
      if (listener.state === "dropped") return;
      const confirmed = listener.state === "live";
      listener.state = "dropped";
      if (confirmed) this.unlisten(listener);
    };
  }

  emit(event: string, payload: unknown): Promise<void> {
    return this.ipc.invoke(SHELL_COMMANDS.emit, { event, payload }).then(() => undefined);
  }

  private unlisten(listener: Listener) {
    this.listeners.delete(listener.id);
    // A window that is going may not answer; its listeners go with it.
    this.ipc.invoke(SHELL_COMMANDS.unlisten, { event: listener.event, id: listener.id }).catch(logFailure("stop listening to an event", "debug"));
  }

  private deliver(event: string, payload: unknown) {
    for (const listener of [...this.listeners.values()]) {
      if (listener.event === event && listener.state !== "dropped") listener.callback(payload);
    }
  }
}
