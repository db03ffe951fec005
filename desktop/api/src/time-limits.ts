import { TimeoutError } from "./errors";

// Runs `action` after `delay_ms` and answers a function that cancels it; tests pass a clock they move by hand.
export type Schedule = (delay_ms: number, action: () => void) => () => void;

export const realSchedule: Schedule = (delay_ms, action) => {
  const timer = setTimeout(action, delay_ms);
  return () => clearTimeout(timer);
};

// How long one request may take before it counts as unanswered, which callers treat like an unreachable service.
export interface Bounds {
  // From sending until the status and headers arrive: connecting, the upload and the service's own work.
  answer_ms: number;
  // From the headers until the body has been read whole; for a stream, the longest pause between two pieces.
  read_ms: number;
}

// Reads and small changes. The service answers these well within a second; 10 s leaves room for a slow network or
// a service waking up and still ends a spinner before a student gives up on it. The largest record (a long
// lecture's transcript, a few MB) arrives within 20 s on a slow link.
export const RECORD_BOUNDS: Bounds = { answer_ms: 10_000, read_ms: 20_000 };
// A whole lecture, the largest record, which the service puts together from its parts. The review gives this read
// 20 s in all and then tries once more; this bound lies past that, for any other caller.
export const LECTURE_BOUNDS: Bounds = { answer_ms: 25_000, read_ms: 20_000 };
// Calls where the service works before answering: writing a lecture's notes, an export, a course-system import.
export const WORK_BOUNDS: Bounds = { answer_ms: 90_000, read_ms: 20_000 };
// A course file's text travels before the answer can start; a large one takes a while on a slow uplink.
export const UPLOAD_BOUNDS: Bounds = { answer_ms: 120_000, read_ms: 20_000 };
// A chat answer starts after the thinking and any web search (30 s at most), then streams for as long as pieces
// keep coming; a pause of 45 s means the stream has stalled.
export const CHAT_BOUNDS: Bounds = { answer_ms: 30_000, read_ms: 45_000 };

// One request's time limit, moved on as the request goes. When it passes, the request is aborted and `expired`
// rejects with a TimeoutError naming the path and the bound.
export class TimeLimit {
  readonly expired: Promise<never>;
  readonly signal: AbortSignal;
  private readonly abort = new AbortController();
  private cancel: () => void = () => undefined;
  private fail: (failure: TimeoutError) => void = () => undefined;
  private unlink: () => void = () => undefined;

  constructor(
    private readonly schedule: Schedule,
    private readonly path: string,
    given?: AbortSignal,
  ) {
    this.signal = this.abort.signal;
    this.expired = new Promise<never>((_, reject) => (this.fail = reject));
    // Nobody may be racing it when it passes; the request's own await reports it then.
    this.expired.catch(() => undefined);
    if (given?.aborted) this.abort.abort(given.reason);
    else if (given) {
      const pass = () => this.abort.abort(given.reason);
      given.addEventListener("abort", pass, { once: true });
      this.unlink = () => given.removeEventListener("abort", pass);
    }
  }

  set(bound_ms: number) {
    this.cancel();
    this.cancel = this.schedule(bound_ms, () => {
      this.fail(new TimeoutError(this.path, bound_ms));
      this.abort.abort();
    });
  }

  // The request is over: no bound applies any more.
  clear() {
    this.cancel();
    this.unlink();
  }

  // The work, or the limit's failure when it passes first.
  within<T>(work: Promise<T>): Promise<T> {
    return Promise.race([work, this.expired]);
  }
}

// A body that must keep coming: each piece within `piece_ms` of the one before.
export function piecesWithin(body: ReadableStream<Uint8Array>, limit: TimeLimit, piece_ms: number): ReadableStream<Uint8Array> {
  const reader = body.getReader();
  return new ReadableStream<Uint8Array>({
    async pull(controller) {
      limit.set(piece_ms);
      const { done, value } = await limit.within(reader.read());
      if (done) controller.close();
      else controller.enqueue(value);
    },
    cancel: (reason) => reader.cancel(reason),
  });
}

const NO_BODY = new Set([204, 205, 304]);

// A fetch whose answers are read whole within the bounds and handed on as buffered responses, for callers that read
// small JSON answers themselves (the sign-in service's calls).
export function fetchWithin(bounds: Bounds, schedule: Schedule = realSchedule, fetchImpl?: typeof fetch): typeof fetch {
  return async (input, init) => {
    const url = input instanceof Request ? input.url : String(input);
    const limit = new TimeLimit(schedule, new URL(url).pathname, init?.signal ?? undefined);
    const send = fetchImpl ?? globalThis.fetch.bind(globalThis);
    try {
      limit.set(bounds.answer_ms);
      const response = await limit.within(send(input, { ...init, signal: limit.signal }));
      limit.set(bounds.read_ms);
      const body = await limit.within(response.arrayBuffer());
      return new Response(NO_BODY.has(response.status) ? null : body, { status: response.status, statusText: response.statusText, headers: response.headers });
    } finally {
      limit.clear();
    }
  };
}
