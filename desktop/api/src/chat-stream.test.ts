import { describe, expect, it } from "vitest";
import { readChatStream } from "./chat-stream";
import type { ChatEvent } from "./records";

const encoder = new TextEncoder();

function streamOf(chunks: Uint8Array[]): ReadableStream<Uint8Array> {
  return new ReadableStream({
    start(controller) {
      for (const chunk of chunks) controller.enqueue(chunk);
      controller.close();
    },
  });
}

async function read(chunks: Uint8Array[]): Promise<ChatEvent[]> {
  const events: ChatEvent[] = [];
  await readChatStream(streamOf(chunks), (event) => events.push(event));
  return events;
}

// CR LF, lone CR and LF line ends, a comment, a named event, data fields of two lines, text in several scripts.
const STREAM =
  ': keep-alive\r\n\r\n' +
  'event: delta\r\ndata: {"type":"delta",\r\ndata: "text":"Grüße, "}\r\n\r\n' +
  'data:{"type":"delta",\rdata: "text":"ça va 😀"}\r\r' +
  'id: 7\ndata: {"type":"done","citations_ms":[1200],"invented_ms":[]}\n\n';
const EXPECTED: ChatEvent[] = [
  { type: "delta", text: "Grüße, " },
  { type: "delta", text: "ça va 😀" },
  { type: "done", citations_ms: [1200], invented_ms: [], sources: [], held_back: [] },
];

describe("chat stream", () => {
  it("reads a stream delivered whole", async () => {
    expect(await read([encoder.encode(STREAM)])).toEqual(EXPECTED);
  });

  it("delivers each event once and whole when the bytes are split at any position", async () => {
    const bytes = encoder.encode(STREAM);
    // Every byte position, which includes each CR LF split between its CR and its LF and each split inside a
    // multi-byte character.
    for (let cut = 1; cut < bytes.length; cut++) {
      expect(await read([bytes.slice(0, cut), bytes.slice(cut)]), `cut at ${cut}`).toEqual(EXPECTED);
    }
  });

  it("reads a stream delivered one byte at a time", async () => {
    const bytes = encoder.encode(STREAM);
    expect(await read([...bytes].map((byte) => Uint8Array.of(byte)))).toEqual(EXPECTED);
  });

  it.each([
    ["a data line with and without the space", 'data: {"type":"delta","text":"a"}\n\ndata:{"type":"delta","text":"a"}\n\n', [{ type: "delta", text: "a" }, { type: "delta", text: "a" }]],
    ["two data lines joined by a line feed", 'data: {"type":"delta",\ndata: "text":"a\\nb"}\n\n', [{ type: "delta", text: "a\nb" }]],
    ["a block without data", "event: delta\n\n", []],
    ["an unterminated last block", 'data: {"type":"delta","text":"a"}\n', []],
    ["a final blank line ended by a lone CR", 'data: {"type":"delta","text":"a"}\r\n\r', [{ type: "delta", text: "a" }]],
  ])("handles %s", async (_case, text, events) => {
    expect(await read([encoder.encode(text)])).toEqual(events);
  });

  it.each([
    ["an unknown event type", '{"type":"thinking"}'],
    ["data that is not JSON", "{nope"],
    ["a done event without its arrays", '{"type":"done"}'],
  ])("ends with a failure on %s", async (_case, data) => {
    const text = `data: {"type":"delta","text":"a"}\n\ndata: ${data}\n\ndata: {"type":"delta","text":"never"}\n\n`;
    expect(await read([encoder.encode(text)])).toEqual([
      { type: "delta", text: "a" },
      { type: "error", reason: "failed" },
    ]);
  });

  it("fails when the answer has no body", async () => {
    const events: ChatEvent[] = [];
    await readChatStream(null, (event) => events.push(event));
    expect(events).toEqual([{ type: "error", reason: "failed" }]);
  });
});
