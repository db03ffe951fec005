// The seven moods of the mascot figure and how the live lecture picks one.

export type Mood = "asleep" | "awake" | "listening" | "thinking" | "alert" | "marked" | "offline";

export const MOOD_LABELS: Record<Mood, string> = {
  asleep: "Tarvik is idle",
  awake: "Tarvik is ready",
  listening: "Tarvik is listening to the lecture",
  thinking: "Tarvik is thinking",
  alert: "Tarvik has something for you",
  marked: "Marked — it will be explained after class",
  offline: "Tarvik has lost its connection",
};

export const MARKED_MS = 900;
export const ALERT_MS = 2600;
export const ASLEEP_AFTER_MS = 45_000;

export interface MoodInputs {
  status: "idle" | "starting" | "recording" | "stopping" | "error";
  degraded: boolean;
  busy: boolean;
  alertAt: number | null;
  markedAt: number | null;
  lastActivity: number;
  now: number;
}

// First match wins.
export function moodOf({ status, degraded, busy, alertAt, markedAt, lastActivity, now }: MoodInputs): Mood {
  if (markedAt !== null && now - markedAt < MARKED_MS) return "marked";
  if (degraded) return "offline";
  if (alertAt !== null && now - alertAt < ALERT_MS) return "alert";
  if (busy || status === "starting" || status === "stopping") return "thinking";
  if (status === "recording") return "listening";
  if (now - lastActivity > ASLEEP_AFTER_MS) return "asleep";
  return "awake";
}
