import { expect, it } from "vitest";
import { createStore } from "zustand/vanilla";
import type { ChatState } from "../chat/chat-model";
import { ManualClock } from "../shared/logic/manual-clock";
import { pacedView, streamingStep } from "./chat-pace";

const idle: ChatState = { lectureId: "l1", chatId: "c1", chats: [], draft: "", turns: [], busy: false };

it("an answer streaming in redraws at most every 250 ms; any other change redraws at once", () => {
  const clock = new ManualClock(1000);
  const store = createStore<ChatState>(() => idle);
  const shown: ChatState[] = [];
  const stop = pacedView(store, clock, streamingStep, (state) => shown.push(state));
  store.setState({ busy: true });
  expect(shown).toHaveLength(1);
  // Ten pieces over 500 ms: two redraws, each showing the newest piece at its time.
  for (let i = 0; i < 10; i++) {
    store.setState({ turns: [] });
    clock.advance(50);
  }
  expect(shown).toHaveLength(3);
  expect(shown.at(-1)!.turns).toBe(store.getState().turns);
  store.setState({ turns: [] });
  store.setState({ draft: "typed" });
  expect(shown).toHaveLength(4);
  expect(shown.at(-1)!.draft).toBe("typed");
  clock.advance(1000);
  expect(shown).toHaveLength(4);
  stop();
});
