import type { StoreApi } from "zustand/vanilla";
import type { ChatState } from "../chat/chat-model";
import type { Clock } from "../shared/logic/clock";

// While an answer streams in, the live page's chat redraws at most this often; other changes show at once.
export const CHAT_REDRAW_MS = 250;

export const streamingStep = (before: ChatState, next: ChatState) =>
  before.busy && next.busy && before.turns !== next.turns && before.draft === next.draft && before.chatId === next.chatId;

// Shows a store's states, holding back the changes `paced` picks out to one redraw per interval. Returns the stop.
export function pacedView<S>(store: StoreApi<S>, clock: Clock, paced: (before: S, next: S) => boolean, show: (state: S) => void): () => void {
  let shownAt = Number.NEGATIVE_INFINITY;
  let pending: (() => void) | null = null;
  const draw = () => {
    pending = null;
    shownAt = clock.now();
    show(store.getState());
  };
  const stop = store.subscribe((next, before) => {
    if (!paced(before, next)) {
      pending?.();
      draw();
    } else if (!pending) {
      const wait = shownAt + CHAT_REDRAW_MS - clock.now();
      if (wait <= 0) draw();
      else pending = clock.schedule(wait, draw);
    }
  });
  return () => {
    stop();
    pending?.();
  };
}
