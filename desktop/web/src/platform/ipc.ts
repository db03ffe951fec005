// The one place where the page meets the native shell. Everything else in the UI goes through `ShellIpc`.
//
// Contract with the native side (GTK + WebKitGTK):
// - Before the page's own scripts run, the shell injects `window.__TARVIK__ = {key, label}`: the per-launch key
//   that every command carries, and this window's label ("main", "mascot" or "freeze").
// - Commands: `window.webkit.messageHandlers.tarvik.postMessage({cmd, args, key})` returns a Promise (a script
//   message handler with reply). It resolves with the command's result as a JavaScript value (a command that
//   returns nothing resolves with null) and rejects with the command's error text.
// - Events: the native side calls `window.__tarvik_event(name, payload)` with the payload passed as an argument,
//   never spliced into script text. It calls it only for event names this window listens to.
// - Shell commands the bridge uses beside the app commands (names in SHELL_COMMANDS):
//     "event.listen"     {event, id}       → null once the native side delivers `event` to this window
//     "event.unlisten"   {event, id}       → null
//     "event.emit"       {event, payload}  → null; delivered to every window that listens, this one too
//     "window.is_visible" {}               → boolean: whether this window is shown
//     "window.is_maximized" {}             → boolean: whether this window is maximized
//     "opener.open_url"  {url}             → null; opens the address in the system's default handler
//     "window.start_dragging" {}           → null once the window manager moves this window with the pointer,
//                                            from the mouse button held on the page
//     "window.toggle_maximize" {}          → null; maximizes this window, or brings a maximized one back
//   Other granted shell names answer "`<name>` is not available on Linux".
// - Reports for the program's log: `postMessage({key, log, level})` (see page-log.ts), beside the commands.

import { reportProblem } from "./page-log";

export const SHELL_COMMANDS = {
  listen: "event.listen",
  unlisten: "event.unlisten",
  emit: "event.emit",
  isVisible: "window.is_visible",
  isMaximized: "window.is_maximized",
  openUrl: "opener.open_url",
  startDragging: "window.start_dragging",
  toggleMaximize: "window.toggle_maximize",
} as const;

export type WindowLabel = "main" | "mascot" | "freeze";

export interface IpcMessage {
  cmd: string;
  args: Record<string, unknown>;
  key: string;
}

// A command failure, carrying the native error text as its message.
export class IpcError extends Error {
  override readonly name = "IpcError";
}

export type NativeEventSink = (name: string, payload: unknown) => void;

export interface ShellIpc {
  readonly label: WindowLabel | string;
  invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown>;
  // The single receiver of native events for this window; set once by the event hub.
  onNativeEvent(sink: NativeEventSink): void;
}

interface NativeWindow {
  __TARVIK__?: { key: string; label: string };
  __tarvik_event?: NativeEventSink;
  webkit?: { messageHandlers?: { tarvik?: { postMessage(message: IpcMessage): Promise<unknown> } } };
}

export function nativeIpc(host: object = globalThis): ShellIpc {
  const page = host as NativeWindow;
  const injected = page.__TARVIK__;
  return {
    label: injected?.label ?? "main",
    async invoke(cmd, args = {}) {
      const handler = page.webkit?.messageHandlers?.tarvik;
      if (!handler || !injected) throw new IpcError("no native shell");
      try {
        return await handler.postMessage({ cmd, args, key: injected.key });
      } catch (failure) {
        const text = failure instanceof Error ? failure.message : String(failure);
        // Every failed command, for the verbose log; callers show or log those that matter.
        reportProblem(`command ${cmd} failed: ${text}`, "debug", page);
        throw new IpcError(text);
      }
    },
    onNativeEvent(sink) {
      page.__tarvik_event = sink;
    },
  };
}
