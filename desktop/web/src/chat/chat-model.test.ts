import { describe, expect, it } from "vitest";
import { ApiClient } from "@tarvik/api/client";
import type { ChatEvent } from "@tarvik/api/records";
import type { ChatRequest } from "@tarvik/api/requests";
import { ChatModel, type ChatApi } from "./chat-model";

interface Asked {
  request: ChatRequest;
  send: (event: ChatEvent) => void;
  finish: () => void;
  fail: () => void;
  signal: AbortSignal | undefined;
}

// A chat service whose answers the test writes event by event.
function fakeApi() {
  const asked: Asked[] = [];
  const api: ChatApi = {
    chat: (request, onEvent, signal) =>
      new Promise<void>((resolve, reject) => {
        asked.push({ request, send: onEvent, finish: resolve, fail: () => reject(new TypeError("network")), signal });
      }),
    listChats: async () => ({ chats: [] }),
    getChat: async (id) => ({
      chat: {
        id,
        title: "Rank",
        updated_at: "2026-12-01T10:00:00Z",
        lecture_id: "lec-1",
        turns: [
          { role: "student", text: "What is rank?", citations_ms: [], invented_ms: [], sources: [] },
          { role: "assistant", text: "See the web.", citations_ms: [5000], invented_ms: [], sources: [{ url: "https://www.Example.org/r", title: "Rank" }] },
        ],
      },
    }),
  };
  return { api, asked };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
let ids = 0;
const model = (api: ChatApi) => {
  const chat = new ChatModel(api, () => `chat-${++ids}`);
  chat.open("lec-1");
  return chat;
};

describe("ChatModel", () => {
  it("streams an answer into the turn and sends the newest done turns as history", async () => {
    const { api, asked } = fakeApi();
    const chat = model(api);
    for (let i = 0; i < 6; i++) {
      void chat.ask(`question ${i}`);
      asked[i]!.send({ type: "delta", text: i === 2 ? "" : `**answer** ${i} ` });
      asked[i]!.send({ type: "delta", text: i === 2 ? "" : "[here](https://a.b)" });
      asked[i]!.send({ type: "done", citations_ms: [1000], invented_ms: [], sources: [], held_back: [] });
      asked[i]!.finish();
      await settle();
    }
    void chat.ask("last");
    const history = asked[6]!.request.history;
    expect(history).toHaveLength(8);
    expect(history.at(-1)).toEqual({ role: "assistant", content: "answer 5 here" });
    // The empty answer of question 2 is never sent.
    expect(history.map((turn) => turn.content)).not.toContain("");
    expect(chat.state.turns.at(-1)).toMatchObject({ id: "12", status: "streaming", text: "" });
    expect(chat.state.turns.at(-2)).toMatchObject({ id: "12q", text: "last" });
    expect(chat.state.busy).toBe(true);
  });

  it("cuts a long history turn without splitting a surrogate pair, and cleans and caps the question", async () => {
    const { api, asked } = fakeApi();
    const chat = model(api);
    void chat.ask("x".repeat(1999) + "😀 tail");
    expect(asked[0]!.request.message).toBe("x".repeat(1999));
    asked[0]!.send({ type: "delta", text: "y".repeat(7999) + "😀 and more" });
    asked[0]!.send({ type: "done", citations_ms: [], invented_ms: [], sources: [], held_back: [] });
    asked[0]!.finish();
    await settle();
    void chat.ask(" \u0000Explain slide 3 “" + "Ω".repeat(2500) + "\uD800” ");
    expect(asked[1]!.request.history[1]!.content).toBe("y".repeat(7999));
    const message = asked[1]!.request.message;
    expect(message.length).toBeLessThanOrEqual(2000);
    expect(message.startsWith("Explain slide 3")).toBe(true);
    expect(message.includes("\u0000")).toBe(false);
  });

  it("marks a broken-off answer failed, and Try again replaces the failed pair", async () => {
    const { api, asked } = fakeApi();
    const chat = model(api);
    chat.setDraft("What is a basis?");
    void chat.ask();
    expect(chat.state.draft).toBe("");
    asked[0]!.send({ type: "delta", text: "A basis" });
    asked[0]!.fail();
    await settle();
    expect(chat.state.turns.map((turn) => turn.status)).toEqual(["done", "failed"]);
    expect(chat.state.busy).toBe(false);
    chat.retry();
    expect(chat.state.turns.map((turn) => [turn.text, turn.status])).toEqual([
      ["What is a basis?", "done"],
      ["", "streaming"],
    ]);
    expect(asked[1]!.request.message).toBe("What is a basis?");
    asked[1]!.send({ type: "error", reason: "failed" });
    asked[1]!.finish();
    await settle();
    expect(chat.state.turns.at(-1)!.status).toBe("failed");
  });

  it("aborts the running answer when another chat opens, and marks web turns of a reopened chat", async () => {
    const { api, asked } = fakeApi();
    const chat = model(api);
    void chat.ask("first");
    await chat.openChat("chat-old");
    expect(asked[0]!.signal?.aborted).toBe(true);
    asked[0]!.send({ type: "delta", text: "late" });
    expect(chat.state.turns.map((turn) => [turn.id, turn.web, turn.status])).toEqual([
      ["chat-old:0", true, "done"],
      ["chat-old:1", true, "done"],
    ]);
    expect(chat.state.busy).toBe(false);
  });
});

describe("ChatModel over the REST client", () => {
  it("builds the answer from a stream cut inside a character, inside a field name and between CR and LF", async () => {
    const text =
      'data: {"type":"delta","text":"Rank 😀 "}\r\n\r\n' + 'data: {"type":"delta","text":"is **dim**."}\r\n\r\n' + 'data: {"type":"done","citations_ms":[4200],"invented_ms":[]}\r\n\r\n';
    const bytes = new TextEncoder().encode(text);
    const emoji = text.indexOf("😀");
    const cuts = [
      new TextEncoder().encode(text.slice(0, emoji)).length + 2, // inside the emoji's four bytes
      new TextEncoder().encode(text.slice(0, text.indexOf("citations_ms") + 4)).length, // inside a field name
      new TextEncoder().encode(text.slice(0, text.indexOf("\r\n") + 1)).length, // between CR and LF
    ].sort((a, b) => a - b);
    const pieces = [0, ...cuts].map((from, index, all) => bytes.slice(from, all[index + 1] ?? bytes.length));
    const body = new ReadableStream<Uint8Array>({
      start(controller) {
        for (const piece of pieces) controller.enqueue(piece);
        controller.close();
      },
    });
    const api = new ApiClient({ baseUrl: "http://service.test", getToken: async () => "token", fetch: async (url) =>
        String(url).endsWith("/chat") ? new Response(body) : Response.json({ chats: [] }),
    });
    const chat = new ChatModel(api, () => "chat-1");
    chat.open("lec-1");
    await chat.ask("What is rank?");
    expect(chat.state.turns.at(-1)).toMatchObject({ text: "Rank 😀 is **dim**.", status: "done", citationsMs: [4200] });
  });
});
