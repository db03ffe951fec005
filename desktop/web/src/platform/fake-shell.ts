import { nativeIpc, SHELL_COMMANDS, type IpcMessage, type NativeEventSink, type ShellIpc } from "./ipc";

// A stand-in for the native shell: one hub, several windows. Tests program answers, read the call log and fire
// native events. Vitest wires windows in-process (`ipc`); the browser tests wire each page through `attach`.

export type Answer = (args: Record<string, unknown>, label: string) => unknown;

export interface CallRecord {
  label: string;
  cmd: string;
  args: Record<string, unknown>;
}

interface FakeWindow {
  deliver: NativeEventSink;
  listens: Map<number, string>;
}

type PageReport = { key: string; log: string };

export const FAKE_SHELL_KEY = "fake-launch-key";

export class FakeShell {
  readonly calls: CallRecord[] = [];
  // What the pages reported for the program's log.
  readonly logged: string[] = [];
  // The keychain of the fake: secure_get, secure_set and secure_delete work on it.
  readonly secureItems = new Map<string, string>();
  private readonly answers = new Map<string, Answer>();
  private readonly gates = new Map<string, Promise<void>>();
  private readonly windows = new Map<string, FakeWindow>();

  answer(cmd: string, answer: Answer | unknown) {
    this.answers.set(cmd, typeof answer === "function" ? (answer as Answer) : () => answer);
  }

  fail(cmd: string, text: string) {
    this.answers.set(cmd, () => Promise.reject(new Error(text)));
  }

  // Holds every later call of `cmd` until the returned release runs.
  hold(cmd: string): () => void {
    let release!: () => void;
    this.gates.set(cmd, new Promise<void>((resolve) => (release = resolve)));
    return () => {
      this.gates.delete(cmd);
      release();
    };
  }

  callsOf(cmd: string, label?: string): CallRecord[] {
    return this.calls.filter((call) => call.cmd === cmd && (label === undefined || call.label === label));
  }

  listenerCount(event: string, label?: string): number {
    let count = 0;
    for (const [windowLabel, window] of this.windows) {
      if (label !== undefined && windowLabel !== label) continue;
      for (const name of window.listens.values()) if (name === event) count++;
    }
    return count;
  }

  // A native event, to every window that listens to it or to one window.
  fire(event: string, payload: unknown, label?: string) {
    for (const [windowLabel, window] of this.windows) {
      if (label !== undefined && windowLabel !== label) continue;
      if ([...window.listens.values()].includes(event)) window.deliver(event, payload);
    }
  }

  // Connects a window; returns what its page's message handler answers with.
  attach(label: string, deliver: NativeEventSink): (message: IpcMessage | PageReport) => Promise<unknown> {
    this.windows.set(label, { deliver, listens: new Map() });
    return (message) => this.handle(label, message);
  }

  // An in-process window: the real IPC adapter over a fake page host.
  ipc(label: string): ShellIpc {
    const host: Record<string, unknown> = { __TARVIK__: { key: FAKE_SHELL_KEY, label } };
    const post = this.attach(label, (event, payload) => (host.__tarvik_event as NativeEventSink | undefined)?.(event, payload));
    host.webkit = { messageHandlers: { tarvik: { postMessage: post } } };
    return nativeIpc(host);
  }

  private async handle(label: string, message: IpcMessage | PageReport): Promise<unknown> {
    if (message.key !== FAKE_SHELL_KEY) throw new Error("refused: wrong launch key");
    if ("log" in message) {
      this.logged.push(message.log);
      return null;
    }
    const args = message.args ?? {};
    this.calls.push({ label, cmd: message.cmd, args });
    await this.gates.get(message.cmd);
    const programmed = this.answers.get(message.cmd);
    if (programmed) return (await programmed(args, label)) ?? null;
    return this.builtIn(label, message.cmd, args);
  }

  private builtIn(label: string, cmd: string, args: Record<string, unknown>): unknown {
    const window = this.windows.get(label);
    switch (cmd) {
      case SHELL_COMMANDS.listen:
        window?.listens.set(Number(args.id), String(args.event));
        return null;
      case SHELL_COMMANDS.unlisten:
        window?.listens.delete(Number(args.id));
        return null;
      case SHELL_COMMANDS.emit:
        this.fire(String(args.event), args.payload);
        return null;
      case SHELL_COMMANDS.isVisible:
        return true;
      case "secure_get":
        return this.secureItems.get(String(args.key)) ?? null;
      case "secure_set":
        this.secureItems.set(String(args.key), String(args.value));
        return null;
      case "secure_delete":
        this.secureItems.delete(String(args.key));
        return null;
      default:
        return null;
    }
  }
}
