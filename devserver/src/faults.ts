// Fault injection per route, for tests and for trying the UI's failure paths by hand.

export interface Fault {
  // "METHOD /pattern" as the route table names it, e.g. "GET /v1/classes/:id".
  route: string;
  // Answer with this status and the body {"error": code}.
  status?: number;
  code?: string;
  // Answer 200 with this text instead of the real body (one that breaks the record's schema).
  body?: string;
  // Wait this long before answering.
  delay_ms?: number;
  // Close the connection without an answer.
  drop?: boolean;
  // Write the answer's bytes in pieces cut at these byte offsets.
  split?: number[];
  // Send the status and this many bytes of the answer, then close the connection.
  drop_after?: number;
  // Send the status and this many bytes of the answer, then nothing more: the connection stays open until the
  // client gives up or the server closes (an answer that never finishes).
  stall_after?: number;
  // Apply to this many requests, then lapse; absent: until cleared.
  times?: number;
}

export class FaultTable {
  private faults: Fault[] = [];

  add(fault: Fault) {
    this.faults.push(fault);
  }

  clear() {
    this.faults = [];
  }

  // The fault for one request of `route`, counted as used.
  take(route: string): Fault | null {
    const index = this.faults.findIndex((fault) => fault.route === route);
    if (index === -1) return null;
    const fault = this.faults[index]!;
    if (fault.times !== undefined && --fault.times <= 0) this.faults.splice(index, 1);
    return fault;
  }
}

export function isFault(value: unknown): value is Fault {
  if (typeof value !== "object" || value === null) return false;
  const fault = value as Record<string, unknown>;
  const optional = (key: string, test: (v: unknown) => boolean) => fault[key] === undefined || test(fault[key]);
  const whole = (v: unknown) => Number.isInteger(v) && (v as number) >= 0;
  return (
    typeof fault.route === "string" &&
    optional("status", (v) => Number.isInteger(v) && (v as number) >= 100 && (v as number) <= 599) &&
    optional("code", (v) => typeof v === "string") &&
    optional("body", (v) => typeof v === "string") &&
    optional("delay_ms", whole) &&
    optional("drop", (v) => typeof v === "boolean") &&
    optional("split", (v) => Array.isArray(v) && v.every(whole)) &&
    optional("drop_after", whole) &&
    optional("stall_after", whole) &&
    optional("times", (v) => whole(v) && (v as number) > 0)
  );
}

// Cuts bytes at the given offsets (out-of-range and repeated offsets are ignored).
export function cutAt(bytes: Buffer, offsets: number[]): Buffer[] {
  const cuts = [...new Set(offsets)].filter((offset) => offset > 0 && offset < bytes.length).sort((a, b) => a - b);
  const pieces: Buffer[] = [];
  let from = 0;
  for (const cut of cuts) {
    pieces.push(bytes.subarray(from, cut));
    from = cut;
  }
  pieces.push(bytes.subarray(from));
  return pieces;
}
