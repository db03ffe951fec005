// Test page script: the UI's REST client and stream reader, and chromium's own EventSource, side by side.
import { ApiClient } from "@tarvik/api/client";
import { readChatStream } from "@tarvik/api/chat-stream";
import { EventStreamReader } from "@tarvik/api/event-stream";
import type { ChatEvent } from "@tarvik/api/records";

export interface Block {
  type: string;
  data: string;
}

export async function readerBlocks(url: string): Promise<Block[]> {
  const body = (await fetch(url)).body!.getReader();
  const reader = new EventStreamReader();
  const blocks: Block[] = [];
  for (;;) {
    const { done, value } = await body.read();
    const read = done ? reader.end() : reader.push(value);
    blocks.push(...read.map((block) => ({ type: block.event, data: block.data })));
    if (done) return blocks;
  }
}

// Everything the browser dispatches until the stream ends (its error event), under the given event names.
export function eventSourceBlocks(url: string, types: string[]): Promise<Block[]> {
  return new Promise((resolve) => {
    const source = new EventSource(url);
    const blocks: Block[] = [];
    for (const type of types) source.addEventListener(type, (event) => blocks.push({ type, data: (event as MessageEvent<string>).data }));
    source.onerror = () => {
      source.close();
      resolve(blocks);
    };
  });
}

export async function chatEvents(url: string): Promise<ChatEvent[]> {
  const events: ChatEvent[] = [];
  await readChatStream((await fetch(url)).body, (event) => events.push(event));
  return events;
}

export function client(base: string): ApiClient {
  return new ApiClient({ baseUrl: base, getToken: async () => "dev:phase-0-student" });
}
