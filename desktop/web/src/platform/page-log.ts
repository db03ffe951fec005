// The program's log, for what a page finds wrong and cannot show the student. Reports travel over the shell's
// message channel as {key, log, level}; the native side writes them (cut short, with addresses, e-mail
// addresses and quoted text taken out). Uncaught exceptions and unhandled rejections need no call here: the
// script the shell starts every page with sends those. A report names what failed and the error's kind and
// message, never a token, an address or anything the student or the service wrote.

import type { z } from "zod";

export type ProblemLevel = "warning" | "debug";

interface LogHost {
  __TARVIK__?: { key: string };
  webkit?: { messageHandlers?: { tarvik?: { postMessage(message: { key: string; log: string; level: ProblemLevel }): Promise<unknown> } } };
}

export function reportProblem(text: string, level: ProblemLevel = "warning", host: object = globalThis): void {
  const page = host as LogHost;
  const handler = page.webkit?.messageHandlers?.tarvik;
  const key = page.__TARVIK__?.key;
  if (!handler || !key) {
    // A page without the program (development in a browser, unit tests) has only its console.
    if (level === "warning") console.warn(text);
    return;
  }
  // A report that cannot be sent has nowhere else to go.
  handler.postMessage({ key, log: text, level }).catch(() => undefined);
}

export function describeFailure(failure: unknown): string {
  return failure instanceof Error ? `${failure.name}: ${failure.message}` : `a ${typeof failure}`;
}

// A rejection handler for a promise whose failure the page cannot act on: `.catch(logFailure("show the main
// window"))` leaves "could not show the main window: IpcError: ..." in the log.
export function logFailure(doing: string, level: ProblemLevel = "warning", host: object = globalThis): (failure: unknown) => void {
  return (failure) => reportProblem(`could not ${doing}: ${describeFailure(failure)}`, level, host);
}

// Answers and messages that fail their schema, counted by kind: the first of a kind is reported, then each
// tenfold count, with where the first few issues lie (the schema's paths and codes, never the values).
const rejections = new Map<string, number>();

export interface SchemaIssue {
  readonly path: readonly PropertyKey[];
  readonly code: string;
}

export function reportRejection(kind: string, issues: readonly SchemaIssue[], host: object = globalThis): void {
  const count = (rejections.get(kind) ?? 0) + 1;
  rejections.set(kind, count);
  if (!/^10*$/.test(String(count))) return;
  const where = issues
    .slice(0, 3)
    .map((issue) => `${issue.path.map(String).join(".") || "(whole)"} ${issue.code}`)
    .join(", ");
  reportProblem(`${kind} rejected by its schema (${count} so far): ${where}`, "warning", host);
}

// A reader for records that must pass their schema: a record that fails reads as null and is counted under `kind`.
export function schemaReader<T>(schema: z.ZodType<T>, kind: string): (payload: unknown) => T | null {
  return (payload) => {
    const read = schema.safeParse(payload);
    if (read.success) return read.data;
    reportRejection(kind, read.error.issues);
    return null;
  };
}
