import type { ChatRequest } from "@tarvik/api/requests";
import type { ChatEvent } from "@tarvik/api/records";
import { quotedAnswer } from "./lecture/answers.ts";
import type { StoredLecture } from "./seed.ts";

const event = (chatEvent: ChatEvent) => `data: ${JSON.stringify(chatEvent)}\n\n`;

// The answer quoted from the lecture's transcript as it stands (also while the lecture is live), streamed word by
// word and kept in the lecture's chat thread.
export function chatAnswer(entry: StoredLecture, question: Omit<ChatRequest, "mode" | "search"> & { message: string }): string[] {
  const segments = entry.lecture.segments;
  if (segments.length === 0) return [event({ type: "error", reason: "no_transcript" })];
  const answer = quotedAnswer(segments, question.message);
  const now = new Date().toISOString();
  let chat = entry.chats.find((c) => c.id === question.chat_id);
  if (!chat) {
    chat = { id: question.chat_id, title: question.message.slice(0, 200), updated_at: now, lecture_id: entry.lecture.id, turns: [] };
    entry.chats.push(chat);
  }
  chat.updated_at = now;
  chat.turns.push({ role: "student", text: question.message, citations_ms: [], invented_ms: [], sources: [] });
  chat.turns.push({ role: "assistant", text: answer.text, citations_ms: answer.citations_ms, invented_ms: [], sources: [] });
  return [
    ...answer.text.split(/(?<= )/).map((piece) => event({ type: "delta", text: piece })),
    event({ type: "done", citations_ms: answer.citations_ms, invented_ms: [], sources: [], held_back: [] }),
  ];
}
