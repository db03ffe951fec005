import { chatEvent, type ChatEvent } from "./records";
import { EventStreamReader } from "./event-stream";

export const CHAT_FAILED: ChatEvent = { type: "error", reason: "failed" };

// Delivers the chat events of a response body in order. The first event that is not a valid ChatEvent is
// delivered as a failure and ends the reading; the event name plays no part.
export async function readChatStream(
  body: ReadableStream<Uint8Array> | null,
  onEvent: (event: ChatEvent) => void,
): Promise<void> {
  if (!body) {
    onEvent(CHAT_FAILED);
    return;
  }
  const reader = body.getReader();
  const stream = new EventStreamReader();
  const deliver = (blocks: { data: string }[]): boolean => {
    for (const block of blocks) {
      const checked = chatEvent.safeParse(parseJsonOrNull(block.data));
      if (!checked.success) {
        onEvent(CHAT_FAILED);
        return false;
      }
      onEvent(checked.data);
    }
    return true;
  };
  for (;;) {
    const { done, value } = await reader.read();
    if (done) {
      deliver(stream.end());
      return;
    }
    if (!deliver(stream.push(value))) {
      await reader.cancel().catch(() => undefined);
      return;
    }
  }
}

function parseJsonOrNull(text: string): unknown {
  try {
    return JSON.parse(text);
  } catch {
    return null;
  }
}
