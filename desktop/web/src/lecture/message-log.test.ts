import { describe, expect, it, vi } from "vitest";
import { readServerMessage } from "./messages";

// A file of its own: the log counts rejections per type from the page's start.
describe("the program's log", () => {
  it("names a rejected session message by its type and never by what it said", () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    expect(readServerMessage({ type: "card", at_ms: -1, text: "my secret notes" })).toBeNull();
    expect(readServerMessage({ type: "ada@example.com" })).toBeNull();
    expect(warn.mock.calls.map(([text]) => String(text))).toEqual([
      expect.stringMatching(/^session message card rejected by its schema \(1 so far\): /),
      expect.stringMatching(/^session message of no known type rejected by its schema \(1 so far\): /),
    ]);
    expect(warn.mock.calls.join(" ")).not.toMatch(/secret|example/);
    warn.mockRestore();
  });
});
