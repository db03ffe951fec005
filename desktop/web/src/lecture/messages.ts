import { z } from "zod";
import { reportRejection } from "../platform/page-log";

// The session service's messages as "session://message" delivers them: the native side validated each one and
// wrote it again, so times are whole numbers and enumerations plain strings. These schemas give the same verdict
// as the native validator (transport/protocol/validation.cpp) on every such message; the shared corpus in
// transport/protocol/tests/session-messages.txt holds both to it. Lengths are UTF-16 units, as on the native side.

const text = z.string();
const filled = (field: string) => z.string().min(1, `${field} must not be empty`);
// Whole milliseconds in the unsigned 64-bit range; a number past 2^53 arrives rounded but still whole.
const ms = z.number().refine((value) => Number.isInteger(value) && value >= 0, "a number of ms, not negative");
// zod's own length limits count code points; the protocol counts UTF-16 units, which is what `length` gives.
const atMost = (limit: number) => (value: string) => value.length <= limit;
const count = (max: number) => z.number().refine((value) => Number.isInteger(value) && value >= 0 && value <= max);
// Optional fields may be absent or null; nullable ones must be present.
const optional = <T extends z.ZodType>(schema: T) => schema.nullish();
const nullable = <T extends z.ZodType>(schema: T) => schema.nullable();

// Every white-space character the native check refuses is in JavaScript's \s, and nothing else is.
export const isHttpLink = (url: string) => /^https?:\/\/\S+$/i.test(url);
export const isPngDataUrl = (value: string) => /^data:image\/png;base64,[A-Za-z0-9+/]+=*$/.test(value);

const speakerRole = z.enum(["professor", "student", "video", "unknown"]);
const trigger = z.enum(["name", "question", "assist"]);
const emptyReason = z.enum(["nothing_heard", "no_answer"]);

const token = z.object({
  text,
  start_ms: ms,
  end_ms: ms,
  speaker: optional(text),
  is_final: z.boolean(),
  segment_id: optional(text),
  role: optional(speakerRole),
  name: optional(text),
});

const fragment = (field: string) => z.object({ text: filled(`${field}.text`), anchor_ms: ms });
const keyedFragment = (field: string) => fragment(field).extend({ key: optional(filled(`${field}.key`)) });

const also = z.object({
  at_ms: ms,
  context: filled("also[].context"),
  answer: filled("also[].answer"),
  key: optional(filled("also[].key")),
});

const source = z.object({
  url: z.string().refine(atMost(2000)).refine(isHttpLink, "source.url must be an http(s) link"),
  title: z.string().refine(atMost(300)),
  icon: optional(z.string().refine(atMost(16000)).refine(isPngDataUrl, "source.icon must be a PNG data URL")),
});

const card = z.object({
  type: z.literal("card"),
  trigger,
  at_ms: ms,
  concept: text,
  context: text,
  fragments: z.array(keyedFragment("fragments[]")),
  answer: optional(filled("answer")),
  key: optional(filled("key")),
  steps: optional(z.boolean()),
  name: optional(filled("name")),
  also: optional(z.array(also).min(1).max(2)),
  lookup: optional(z.enum(["searching", "not_found", "thinking"])),
  source: optional(source),
});

const windowMin = count(255).refine((value) => value === 2 || value === 5 || value === 10);

const catchUpResult = z
  .object({
    type: z.literal("catch_up_result"),
    window_min: windowMin,
    from_ms: ms,
    to_ms: ms,
    now: nullable(keyedFragment("now")),
    bullets: z.array(keyedFragment("bullets[]")),
    alerts: z.array(fragment("alerts[]")),
  })
  .refine((message) => message.now !== null || message.bullets.length > 0, "a catch-up needs a now line or a bullet");

const suggestion = z.object({
  text: filled("questions[].text"),
  anchor_ms: ms,
  key: optional(filled("questions[].key")),
  quote: optional(filled("questions[].quote")),
});

const deck = z.object({
  id: filled("decks[].id"),
  title: text,
  module: nullable(text),
  kind: z.enum(["slides", "pdf", "document", "page"]),
  pages: nullable(count(4294967295)),
  readable: z.boolean(),
  source: z.enum(["canvas", "blackboard", "own"]),
  url: nullable(text),
  week: optional(count(4294967295)),
  lecture: optional(count(4294967295)),
});

const point = z.object({
  id: filled("items[].id").refine(atMost(40)),
  text: filled("items[].text").refine(atMost(100)),
  say: filled("items[].say").refine(atMost(220)),
  kind: z.enum(["fact", "why", "link", "question"]),
  state: z.enum(["open", "said", "mine"]),
});

export const serverMessageSchema = z.discriminatedUnion("type", [
  z.object({ type: z.literal("state"), role: z.enum(["source", "listener"]), session_id: filled("session_id"), timeline_offset_ms: ms }),
  z.object({ type: z.literal("tokens"), tokens: z.array(token) }),
  z.object({
    type: z.literal("roster"),
    roster: z.record(z.string(), z.object({ role: speakerRole, name: nullable(text) })),
  }),
  card,
  z.object({ type: z.literal("card_withdrawn"), at_ms: ms }),
  z.object({ type: z.literal("notes"), outline: text }),
  z.object({ type: z.literal("wrap"), about: text, owe: z.array(fragment("owe[]")), gaps: z.array(text) }),
  catchUpResult,
  z.object({ type: z.literal("catch_up_empty"), window_min: windowMin, reason: emptyReason }),
  z.object({ type: z.literal("suggest_result"), from_ms: ms, to_ms: ms, questions: z.array(suggestion).min(1).max(3) }),
  z.object({ type: z.literal("suggest_empty"), reason: emptyReason }),
  z.object({ type: z.literal("assist_empty"), reason: z.enum(["nothing_heard", "no_card"]) }),
  z.object({ type: z.literal("class_over"), stops_at: ms }),
  z.object({ type: z.literal("kept_going") }),
  z.object({ type: z.literal("answer"), at_ms: ms, state: z.enum(["listening", "right", "other", "done"]), words: optional(text) }),
  z.object({
    type: z.literal("slides"),
    decks: z.array(deck),
    picked_by: nullable(z.enum(["guess", "heard", "student"])),
    switched_from: optional(z.array(filled("switched_from[]")).min(1)),
  }),
  z.object({ type: z.literal("slide_now"), deck_id: filled("deck_id"), n: count(4294967295).refine((n) => n >= 1), title: nullable(text) }),
  z.object({ type: z.literal("mode"), mode: z.enum(["lecture", "discussion"]), reason: z.enum(["class", "student"]) }),
  z.object({ type: z.literal("points"), topic: z.string().refine(atMost(60)), items: z.array(point).max(6), nudge: nullable(text), at_ms: ms }),
  z.object({ type: z.literal("ack"), at_ms: ms }),
  z.object({ type: z.literal("ended"), reason: z.enum(["stopped", "scheduled_end", "silence", "hard_cap", "error"]) }),
]);

export type ServerMessage = z.infer<typeof serverMessageSchema>;
export type MessageOf<T extends ServerMessage["type"]> = Extract<ServerMessage, { type: T }>;
export type CardMessage = MessageOf<"card">;
export type SttToken = z.infer<typeof token>;
export type KeyedFragment = z.infer<ReturnType<typeof keyedFragment>>;
export type Trigger = z.infer<typeof trigger>;
export type DiscussionPoint = z.infer<typeof point>;
export type SlideDeck = z.infer<typeof deck>;
export type Suggestion = z.infer<typeof suggestion>;
export type SpeakerRole = z.infer<typeof speakerRole>;

// A payload that fails the schemas is null, and counted in the program's log by its type.
export function readServerMessage(payload: unknown): ServerMessage | null {
  const read = serverMessageSchema.safeParse(payload);
  if (read.success) return read.data;
  reportRejection(`session message ${messageType(payload)}`, read.error.issues);
  return null;
}

// The type a payload names, when it looks like one; the service's other texts stay out of the log.
function messageType(payload: unknown): string {
  const type = typeof payload === "object" && payload !== null ? (payload as { type?: unknown }).type : undefined;
  return typeof type === "string" && /^[a-z_]{1,32}$/.test(type) ? type : "of no known type";
}
